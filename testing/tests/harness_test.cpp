#include <gtest/gtest.h>

#include "testing/test_support.h"

TEST(Harness, TempDirIsFreshAndWritable) {
  pavoke::testing::TempDir dir;
  pavoke::testing::WriteFile(dir.path() / "a.txt", "abc");
  EXPECT_EQ(pavoke::testing::ReadFile(dir.path() / "a.txt"), "abc");
}
