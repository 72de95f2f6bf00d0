// A scratch directory for runs of the built eco program: run/, where it runs
// and makes its files, and aside/, for its output and the files handed to it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "test_files.hpp"

namespace velk::test_files {

class EcoRunDirs : public ::testing::Test {
 protected:
  explicit EcoRunDirs(const char* stem) : stem_(stem) {}
  void SetUp() override {
    root_ = MakeScratchDir(stem_);
    ASSERT_FALSE(root_.empty());
    std::filesystem::create_directory(run_ = root_ / "run");
    std::filesystem::create_directory(aside_ = root_ / "aside");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  const char* stem_;
  std::filesystem::path root_, run_, aside_;
};

}  // namespace velk::test_files
