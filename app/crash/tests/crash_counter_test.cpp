/*
 * Checks how the next crash count follows from the previous text: leading blanks and a sign are
 * accepted, parsing stops at the first other character, no number counts as 0, and a huge value
 * stays at the int32_t maximum.
 */
#include "app/crash/crash_counter.h"

#include <gtest/gtest.h>

#include <string>

namespace pavoke::app {
namespace {

TEST(CrashCounter, NextCountFollowsTheLeadingNumber) {
  struct Case {
    const char* previous;  // null: no file
    int32_t next;
  } cases[] = {{nullptr, 1}, {"41", 42},    {"x", 1},
               {"", 1},      {" \t7", 8},   {"-3abc", -2},
               {"+5", 6},    {"12 34", 13}, {"99999999999", 2147483647}};
  for (const Case& c : cases) {
    const std::string text = c.previous ? c.previous : "";
    EXPECT_EQ(NextCrashCount(c.previous ? &text : nullptr), c.next) << text;
  }
}

}  // namespace
}  // namespace pavoke::app
