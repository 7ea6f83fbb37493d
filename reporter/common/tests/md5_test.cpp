/*
 * Checks the MD5 wrapper against known digests, both in one call through Md5Of and in pieces
 * through an Md5 object, whose Finish returns the digest and makes it ready for a new message.
 */
#include "reporter/common/md5.h"

#include <gtest/gtest.h>

#include <string>

#include "reporter/common/text_helpers.h"

namespace pavoke::reporter {
namespace {

std::u16string Hex(const Md5Digest& d) { return BytesToHex(d.data(), d.size(), false); }

// RFC 1321, appendix A.5: the same vectors for the system's provider and for OpenSSL.
TEST(Md5, GivesTheReferenceDigests) {
  struct Case {
    std::string input;
    const char16_t* digest;
  } cases[] = {
      {"", u"D41D8CD98F00B204E9800998ECF8427E"},
      {"a", u"0CC175B9C0F1B6A831C399E269772661"},
      {"abc", u"900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", u"F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", u"C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       u"D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       u"57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(Md5Of(c.input.data(), c.input.size())), c.digest) << c.input;
  }
}

TEST(Md5, FeedsInPiecesAndStartsAgainAfterFinish) {
  const std::string text =
      "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
  Md5 md5;
  // Eleven pieces of 7 bytes and a last one of 3. The piece starting at 63 crosses the 64-byte
  // block boundary, which tests the buffering.
  for (size_t at = 0; at < text.size(); at += 7) {
    md5.Update(text.data() + at, std::min<size_t>(7, text.size() - at));
  }
  EXPECT_EQ(Hex(md5.Finish()), u"57EDF4A22BE3C955AC49DA2E2107B67A");
  md5.Update("abc", 3);
  EXPECT_EQ(Hex(md5.Finish()), u"900150983CD24FB0D6963F7D28E17F72");
  // Nothing was added since the last Finish, so the digest is that of an empty message.
  EXPECT_EQ(Hex(md5.Finish()), u"D41D8CD98F00B204E9800998ECF8427E");
}

}  // namespace
}  // namespace pavoke::reporter
