/*
 * Pins down the textual IPC key and the key file around it: IsWellFormedKey accepts 32 lower-case
 * hex digits, KeyFromDigest makes such a key from a digest, and ParseKeyFile takes a serialised
 * record only when its key and process id are acceptable. Refusals are checked by their log lines
 * as well.
 */
#include "ime/ipc/ipc_key.h"

#include <gtest/gtest.h>

#include "ime/base/sha1.h"
#include "ime/base/tests/log_capture.h"

namespace sorq {
namespace {

// The row with both "g" and "Z" expects only "g" in the log, so the first bad character is the one
// named.
TEST(IpcKey, WellFormedKeysTable) {
  struct Case {
    std::string key;
    bool ok;
    const char* line;  // the ERROR line, when refused
  } cases[] = {
      {"0123456789abcdef0123456789abcdef", true, nullptr},
      {"0123456789abcdef0123456789abcdeF", false, "key name is invalid: F"},
      {"0123456789abcdef0123456789abcde", false, "IPCKey is invalid length"},
      {"0123456789abcdef0123456789abcdef0", false, "IPCKey is invalid length"},
      {"", false, "IPCKey is invalid length"},
      {"g123456789abcdef0123456789abcdeZ", false, "key name is invalid: g"},
      {"0123456789abcdef 123456789abcdef", false, "key name is invalid:  "},
  };
  for (const Case& c : cases) {
    testing::LogCapture log;
    EXPECT_EQ(IsWellFormedKey(c.key), c.ok) << c.key;
    if (c.line != nullptr) {
      EXPECT_TRUE(log.Has(std::string("LOG(ERROR) ") + c.line + "\n")) << log.All();
    } else {
      EXPECT_FALSE(log.Has("LOG(ERROR)"));
    }
  }
}

TEST(IpcKey, KeyFromDigestIsLowerHexOfTheFirstSixteenBytes) {
  const std::string sid = "S-1-5-21-0-0-0-1000";
  EXPECT_EQ(KeyFromDigest(Sha1Digest(sid.data(), sid.size())), "838180e977848124a1b2f9a7258c4e70");
  EXPECT_EQ(KeyFromDigest(Sha1Digest("", 0)), "da39a3ee5e6b4b0d3255bfef95601890");
  // Bytes of 0xff are negative where char is signed; each must still give exactly two digits, 16
  // bytes making 32.
  EXPECT_EQ(KeyFromDigest(std::string(20, '\xff')), std::string(32, 'f'));
  EXPECT_TRUE(IsWellFormedKey(KeyFromDigest(std::string(20, '\0'))));
}

TEST(IpcKey, KeyFileParsesOnlyWithAWellFormedKey) {
  ipc::IPCPathInfo written;
  written.set_key("0123456789abcdef0123456789abcdef");
  written.set_protocol_version(3);
  written.set_process_id(42);
  ipc::IPCPathInfo read;
  ASSERT_TRUE(ParseKeyFile(written.SerializeAsString(), &read));
  EXPECT_EQ(read.SerializeAsString(), written.SerializeAsString());

  // Copied before the key is spoilt below, so each of the two records has just one wrong field.
  ipc::IPCPathInfo no_process = written;
  no_process.set_process_id(0);
  written.set_key("0123456789ABCDEF0123456789abcdef");
  const std::string bad_key = written.SerializeAsString();
  // The third input announces a 32-byte field (0x20) and then stops; the fourth is an unfinished
  // varint.
  for (const std::string& bytes :
       {bad_key, no_process.SerializeAsString(), std::string("\x0a\x20", 2), std::string("\xff")}) {
    testing::LogCapture log;
    // Set beforehand so that has_key() being false proves that a refusal clears the output.
    read.set_key("x");
    EXPECT_FALSE(ParseKeyFile(bytes, &read));
    EXPECT_FALSE(read.has_key());
    EXPECT_TRUE(log.Has("LOG(ERROR)"));
  }
}

}  // namespace
}  // namespace sorq
