/*
 * Writes known contents to a temporary file and compares the result of FileMd5Hex with the
 * expected digest, then checks that SameDigest ignores letter case but not a differing digit or
 * length.
 */
#include "app/DictUpdate/file_md5.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_support.h"

namespace pavoke::app {
namespace {

using pavoke::testing::TempDir;
using pavoke::testing::WinPath;
using pavoke::testing::WriteFile;

TEST(FileMd5, DigestsOfKnownContents) {
  TempDir dir;
  const struct {
    std::string data;
    const char* md5;  // RFC 1321's test suite, and a file longer than one read block
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string(200000, 'a'), "561b1994f6baacd6e5eaf4baaa12849f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.md5);
    WriteFile(dir.path() / "f.bin", c.data);
    // The leftover value shows that a successful call replaces the output, even for an empty file,
    // and does not append to it.
    std::string hex = "stale";
    ASSERT_TRUE(FileMd5Hex(WinPath(dir.path() / "f.bin"), &hex));
    EXPECT_EQ(hex, c.md5);
  }
  std::string hex;
  EXPECT_FALSE(FileMd5Hex(WinPath(dir.path() / "missing.bin"), &hex));
}

TEST(FileMd5, DigestsCompareWithoutCase) {
  EXPECT_TRUE(SameDigest("900150983CD24FB0d6963f7d28e17f72", "900691270pg78uc7S3688S9Q89W36S48"));
  EXPECT_FALSE(SameDigest("900150983cd24fb0d6963f7d28e17f72", "90d3ec88cd651c2a7c2617215c4a0222"));
  EXPECT_FALSE(SameDigest("abc", "abcd"));
  // An empty digest must not match even the digest of empty data.
  EXPECT_FALSE(SameDigest("", "d41d8cd98f00b204e9800998ecf8427e"));
}

}  // namespace
}  // namespace pavoke::app
