#include <gtest/gtest.h>

#include "velk.hpp"
