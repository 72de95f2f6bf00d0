#include <gtest/gtest.h>
#include "executive/real48.hpp"
TEST(Real48, Placeholder) { EXPECT_EQ(velk::Round48(1.0), 1.0); }
