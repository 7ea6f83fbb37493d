/*
 * Checks the test helpers themselves: a file written to a new folder reads back unchanged, and a
 * wait ends on success or reports its subject.
 */
#include <gtest/gtest.h>

#include "testing/test_support.h"
#include "testing/wait.h"

TEST(Harness, TempDirIsFreshAndWritable) {
  pavoke::testing::TempDir dir;
  pavoke::testing::WriteFile(dir.path() / "a.txt", "abc");
  EXPECT_EQ(pavoke::testing::ReadFile(dir.path() / "a.txt"), "abc");
}

TEST(Harness, WaitForEndsWithTheEventOrNamesWhatItWaitedFor) {
  int calls = 0;
  // Exactly three calls show that the wait stops at the first true result and does not ask again.
  EXPECT_TRUE(pavoke::testing::WaitFor("the third call", std::chrono::seconds(10),
                                       [&] { return ++calls == 3; }));
  EXPECT_EQ(calls, 3);
  const ::testing::AssertionResult late = pavoke::testing::WaitFor(
      "a thing that never comes", std::chrono::milliseconds(20), [] { return false; });
  ASSERT_FALSE(late);
  EXPECT_NE(std::string(late.message()).find("for a thing that never comes"), std::string::npos)
      << late.message();
}
