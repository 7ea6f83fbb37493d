// The Wine environment every test runs in (scripts/with-wine.sh).
#include <gtest/gtest.h>

#include <sys/personality.h>

namespace pavoke::testing {
namespace {

// With a randomized program break, Wine's loader now and then finds its shared user data
// (0x7ffe0000) taken and the process ends with 1 before its first line. The setting passes
// from with-wine.sh to every program started under it, this one and Wine's children.
TEST(WineEnvironment, ProgramsRunWithoutAddressRandomization) {
  EXPECT_NE(personality(0xffffffff) & ADDR_NO_RANDOMIZE, 0)
      << "run the tests through scripts/with-wine.sh";
}

}  // namespace
}  // namespace pavoke::testing
