#include "ime/base/version.h"

#include <gtest/gtest.h>

#include "ime/base/tests/log_capture.h"

namespace sorq {
namespace {

TEST(Version, CompareVersionTable) {
  struct Case {
    const char* lhs;
    const char* rhs;
    bool older;
  } cases[] = {
      {"0.8.0.9", "0.8.1.0", true},
      {"0.8.1.0", "0.8.0.9", false},
      {"0.8.1.0", "0.8.1.0", false},
      {"1.2", "1.2.0", true},  // more pieces is newer when the rest agree
      {"1.2.0", "1.2", false},
      {"1.02", "1.2", false},
      {"1.2", "1.02", false},
      {"1.x", "1.0", false},  // a piece that is no number counts as 0
      {"1.0", "1.x", false},
      {"1..2", "1.2.", false},  // empty pieces are dropped
      {"1.2.", "1..2", false},
      {"1.9", "1.10", true},  // numbers, not text
      {" 2.+3", "2.4", true},
      {"-1.0", "0.0", true},
      {"1.99999999999", "1.1", true},  // out of range counts as 0
      {"", "0", true},
      {"0", "", false},
      {"2", "10.0.0.0", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Version::CompareVersion(c.lhs, c.rhs), c.older) << c.lhs << " vs " << c.rhs;
  }
}

TEST(Version, UnknownIsNeverOlderAndWarnsEachTime) {
  testing::LogCapture log;
  EXPECT_FALSE(Version::CompareVersion("Unknown", "0.8.1.0"));
  EXPECT_FALSE(Version::CompareVersion("0.0.0.1", "1.Unknown"));
  EXPECT_EQ(log.Count("LOG(WARNING) Unknown is given as version"), 2);
  // Equal texts answer before the check.
  EXPECT_FALSE(Version::CompareVersion("Unknown", "Unknown"));
  EXPECT_EQ(log.Count("Unknown is given as version"), 2);
  // Case-sensitive.
  EXPECT_TRUE(Version::CompareVersion("unknown", "1"));
}

TEST(Version, OwnVersion) { EXPECT_STREQ(kImeVersion, "0.8.1.0"); }

}  // namespace
}  // namespace sorq
