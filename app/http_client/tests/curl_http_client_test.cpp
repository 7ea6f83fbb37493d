/*
 * Drives CurlHttpClient against a loopback HTTP and HTTPS server and compares result codes,
 * bodies, target files and progress calls with exact expectations; one test instead hands it
 * libraries that cannot serve as libcurl. The fixture starts a server for each test and takes the
 * CA file from it, so a test that wants other settings edits settings_ first and builds its client
 * afterwards. TestFile stands in for the download target and counts opens, writes and closes,
 * which tells a transfer refused before its first byte from one cut midway. Received bodies are
 * compared with Pattern, the sequence the server has to send.
 */
#include "app/http_client/curl_http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/http_client/detail/curl_library.h"
#include "app/http_client/tests/loopback_server.h"
#include "testing/test_support.h"
#include "testing/wait.h"

namespace pavoke::app {
namespace {

namespace fs = std::filesystem;
using pavoke::testing::ReadFile;
using pavoke::testing::TempDir;
using pavoke::testing::WriteFile;

// libcurl's codes the cases expect.
constexpr int kUnsupportedProtocol = 1;
constexpr int kPartialFile = 18;
constexpr int kTimedOut = 28;
constexpr int kTooManyRedirects = 47;
constexpr int kPeerFailedVerification = 60;

// Byte i is i modulo 251. As 251 is a prime below 256, blocks of a power-of-two size do not line
// up with the period: byte 251 is 0 again but byte 256 is 5. A neighbouring block that is repeated
// or swapped therefore breaks the comparison. NUL and values above 127 occur too, so text handling
// would show.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// A plain file, as the Windows target behaves: emptied on open, removed unless kept. It can
// refuse its Nth write.
class TestFile : public DownloadTarget {
 public:
  // fail_write counts from 1, because writes is raised before it is compared; the default 0
  // matches no write.
  explicit TestFile(fs::path path, int fail_write = 0)
      : path_(std::move(path)), fail_write_(fail_write) {}
  // Covers a target that was opened but not closed by the client. Such a file stays on disk and
  // leaves no entry in closes.
  ~TestFile() override {
    if (file_ != nullptr) std::fclose(file_);
  }
  // Mode "wb" drops the old content at once, so a transfer that fails later cannot bring it back.
  // With a missing parent folder fopen gives null and the open is refused.
  bool Open() override {
    ++opens;
    file_ = std::fopen(path_.c_str(), "wb");
    return file_ != nullptr;
  }
  // A refused write is still counted in writes. The offset must equal the bytes taken so far, so a
  // gap, a repeat or a step back is refused too and shows up as a failed transfer.
  bool Write(const void* data, size_t size, uint64_t offset) override {
    if (++writes == fail_write_) return false;
    if (offset != written) return false;
    written += size;
    return std::fwrite(data, 1, size, file_) == size;
  }
  // Needs the handle of a successful Open, and may run once per Open. The stream is closed before
  // the file is removed, and the null handle keeps the destructor from closing it again.
  void Close(bool keep) override {
    std::fclose(file_);
    file_ = nullptr;
    closes.push_back(keep);
    if (!keep) fs::remove(path_);
  }
  std::string Name() const override { return path_.string(); }

  int opens = 0;
  int writes = 0;
  uint64_t written = 0;
  // One entry per Close, holding its keep flag. Comparing with {false} thus checks two things:
  // closed exactly once, and not kept.
  std::vector<bool> closes;

 private:
  fs::path path_;
  int fail_write_;
  std::FILE* file_ = nullptr;
};

class CurlHttpClientTest : public ::testing::Test {
 protected:
  // Runs once, ahead of the suite's first test, so the clients are made after init.
  static void SetUpTestSuite() { ASSERT_TRUE(CurlHttpClient::init()); }
  void SetUp() override {
    // The server gets a subfolder, apart from the target files that tests put straight into dir_.
    // CaFile is asked for only once the server has started.
    ASSERT_TRUE(server_.Start(dir_.path() / "server"));
    settings_.ca_file = server_.CaFile();
  }

  // Makes a new client per call, so a change to settings_ between two calls takes effect and
  // nothing carries over from the call before. The 2 is the timeout class, 180000 ms by default,
  // and {} means no progress callback.
  int Get(const std::string& url, std::string* body, const std::string& header = "") {
    CurlHttpClient client(settings_);
    return client.Get(url, header, 2, {}, body);
  }

  // Declared before server_ and so destroyed after it: the folder outlives the server that works
  // inside it.
  TempDir dir_;
  testing::LoopbackServer server_;
  TransferSettings settings_;
};

TEST_F(CurlHttpClientTest, GetReturnsTheBodyOverHttpAndHttps) {
  const struct {
    std::string url;
    size_t size;
  } cases[] = {
      {server_.Http("/bytes/0"), 0},
      {server_.Http("/bytes/1"), 1},
      {server_.Http("/bytes/300000"), 300000},
      {server_.Https("/bytes/300000"), 300000},
      {server_.Https("/chunks/70001"), 70001},
      {server_.Http("/redirect?to=" + server_.Https("/bytes/5000")), 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // The old text must be gone afterwards: Get replaces the string rather than appending to it.
    // The zero-byte case shows this best, since the result has to be empty.
    std::string body = "stale";
    EXPECT_EQ(Get(c.url, &body), kCurlOk);
    EXPECT_EQ(body, Pattern(c.size));
  }
}

// Success is narrower than "no error status": 204 and 304 end in kCurlHttpStatus just like 404 and
// 500. The ftp and file URLs, given directly or reached by a redirect, end on the scheme itself,
// so nothing has to listen for FTP.
TEST_F(CurlHttpClientTest, OnlyACompleteStatus200Succeeds) {
  const struct {
    std::string url;
    int code;
  } cases[] = {
      {server_.Http("/status/204"), kCurlHttpStatus},
      {server_.Http("/status/404"), kCurlHttpStatus},
      {server_.Https("/status/500"), kCurlHttpStatus},
      {server_.Http("/status/304"), kCurlHttpStatus},
      {server_.Http("/short/4000"), kPartialFile},
      {server_.Http("/loop/0"), kTooManyRedirects},
      {server_.Http("/redirect?to=ftp://127.0.0.1/x"), kUnsupportedProtocol},
      {server_.Http("/redirect?to=file:///etc/hostname"), kUnsupportedProtocol},
      {"ftp://127.0.0.1/x", kUnsupportedProtocol},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    std::string body = "stale";
    EXPECT_EQ(Get(c.url, &body), c.code);
    EXPECT_EQ(body, "");

    const fs::path file = dir_.path() / "target.bin";
    // The file exists beforehand, so its absence at the end shows that a failed transfer removes
    // the target. This holds for a bad scheme as well: the target is opened, closed with keep
    // false and gone.
    WriteFile(file, "old content");
    TestFile target(file);
    CurlHttpClient client(settings_);
    EXPECT_EQ(client.GetToFile(c.url, &target, "", 2, {}), c.code);
    EXPECT_EQ(target.closes, std::vector<bool>{false});
    EXPECT_FALSE(fs::exists(file));
  }
}

// The certificate check must also hold on the second hop. The redirect starts on plain HTTP, where
// there is no certificate, and with the other CA it fails only when it reaches the HTTPS address.
TEST_F(CurlHttpClientTest, VerifiesTheServerAlsoAfterARedirect) {
  const std::string redirect = server_.Http("/redirect?to=" + server_.Https("/bytes/10"));
  const struct {
    std::string url;
    std::string ca;
    int code;
  } cases[] = {
      {server_.Https("/bytes/10"), server_.CaFile(), kCurlOk},
      {redirect, server_.CaFile(), kCurlOk},
      {server_.Https("/bytes/10"), server_.OtherCaFile(), kPeerFailedVerification},
      {redirect, server_.OtherCaFile(), kPeerFailedVerification},
      // The certificate names "localhost" only.
      {server_.HttpsByAddress("/bytes/10"), server_.CaFile(), kPeerFailedVerification},
  };
  for (const auto& c : cases) {
    // The CA belongs in the trace because the same URL appears with both authorities and different
    // results.
    SCOPED_TRACE(c.url + " " + c.ca);
    settings_.ca_file = c.ca;
    std::string body;
    EXPECT_EQ(Get(c.url, &body), c.code);
  }
}

TEST_F(CurlHttpClientTest, HeaderLineGoesWithHttpsUrlsOnly) {
  const std::string https = server_.Https("/headers");
  std::string upper = https;
  // Replaces the five letters of "https" and leaves the rest of the URL alone.
  upper.replace(0, 5, "HTTPS");
  const struct {
    std::string url;
    bool sent;
  } cases[] = {
      {https, true},
      {upper, true},  // the scheme is read without case
      {server_.Http("/headers"), false},
      {server_.Http("/headers?next=https://localhost/"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    std::string body;
    ASSERT_EQ(Get(c.url, &body, "X-Pavoke-Probe: 7"), kCurlOk);
    // The server answers /headers with the request headers it got, so the body tells whether the
    // line travelled. The request itself succeeds either way.
    EXPECT_EQ(body.find("X-Pavoke-Probe: 7") != std::string::npos, c.sent) << body;
  }
}

TEST_F(CurlHttpClientTest, GetToFileLeavesExactlyTheBody) {
  const struct {
    std::string url;
    std::string old_content;
    size_t size;
  } cases[] = {
      {server_.Http("/bytes/1000"), std::string(5000, 'x'), 1000},
      {server_.Https("/chunks/200000"), "short", 200000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const fs::path file = dir_.path() / "target.bin";
    WriteFile(file, c.old_content);
    TestFile target(file);
    CurlHttpClient client(settings_);
    EXPECT_EQ(client.GetToFile(c.url, &target, "", 2, {}), kCurlOk);
    EXPECT_EQ(target.opens, 1);
    EXPECT_EQ(target.closes, std::vector<bool>{true});
    EXPECT_EQ(ReadFile(file), Pattern(c.size));
    EXPECT_EQ(client.bytesWritten(), c.size);
  }

  // Nothing fetched into a file may be empty: an empty 200 fails and leaves no file.
  const fs::path file = dir_.path() / "empty.bin";
  WriteFile(file, "old");
  TestFile empty(file);
  CurlHttpClient client(settings_);
  // Get answers the same URL with kCurlOk and an empty string; only the file form turns an empty
  // body into kCurlGotNothing.
  EXPECT_EQ(client.GetToFile(server_.Http("/bytes/0"), &empty, "", 2, {}), kCurlGotNothing);
  EXPECT_EQ(empty.closes, std::vector<bool>{false});
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(CurlHttpClientTest, RefusedOpenOrWriteFailsTheTransfer) {
  const fs::path file = dir_.path() / "target.bin";
  TestFile unopenable(dir_.path() / "missing-folder" / "target.bin");
  CurlHttpClient first(settings_);
  EXPECT_EQ(first.GetToFile(server_.Http("/bytes/10"), &unopenable, "", 2, {}), kCurlFailedInit);
  // A target whose Open was refused must not be closed. TestFile::Close would hand a null stream
  // to fclose.
  EXPECT_TRUE(unopenable.closes.empty());

  TestFile failing(file, /*fail_write=*/3);
  CurlHttpClient second(settings_);
  EXPECT_EQ(second.GetToFile(server_.Http("/chunks/100000"), &failing, "", 2, {}), kCurlWriteError);
  // Two writes were taken and the third refused; a count of 3 shows that no further write is tried
  // after the refusal. The two parts already on disk go away with Close(false).
  EXPECT_EQ(failing.writes, 3);
  EXPECT_EQ(failing.closes, std::vector<bool>{false});
  EXPECT_FALSE(fs::exists(file));
}

// The largest body, declared or sent: the transfer fails at the limit, before the body when
// its length says so, and leaves no file.
TEST_F(CurlHttpClientTest, BodiesOverTheLimitFailAtTheLimitAndLeaveNoFile) {
  // The limit is inclusive: 100000 bytes pass and 100001 fail. With /bytes the excess is known
  // from the declared length, while /chunks declares none and has to be counted as it arrives.
  constexpr uint64_t kLimit = 100000;
  const struct {
    std::string url;
    int code;
    bool declared;  // refused on its length, before any byte
  } cases[] = {
      {server_.Http("/bytes/100000"), kCurlOk, false},
      {server_.Http("/bytes/100001"), kCurlTooLarge, true},
      {server_.Http("/chunks/100000"), kCurlOk, false},
      {server_.Http("/chunks/100001"), kCurlTooLarge, false},
      {server_.Http("/endless"), kCurlTooLarge, false},
      {server_.Https("/endless"), kCurlTooLarge, false},
      {server_.Http("/huge"), kCurlTooLarge, true},
      {server_.Http("/unsized"), kCurlTooLarge, false},
      {server_.Http("/redirect?to=" + server_.Https("/endless")), kCurlTooLarge, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    CurlHttpClient memory(settings_);
    memory.setMaxBytes(kLimit);
    std::string body = "stale";
    EXPECT_EQ(memory.Get(c.url, "", 2, {}, &body), c.code);
    // After a failure the string is empty, even when up to 100000 bytes had arrived before the
    // cut.
    EXPECT_EQ(body.size(), c.code == kCurlOk ? kLimit : 0u);

    const fs::path file = dir_.path() / "target.bin";
    WriteFile(file, "old content");
    TestFile target(file);
    CurlHttpClient client(settings_);
    client.setMaxBytes(kLimit);
    EXPECT_EQ(client.GetToFile(c.url, &target, "", 2, {}), c.code);
    EXPECT_LE(client.bytesWritten(), kLimit);
    if (c.declared) {
      // The target is already open when the length is judged, so a declared excess gives no write
      // but still one Close(false).
      EXPECT_EQ(target.writes, 0);
    }
    EXPECT_EQ(target.closes, std::vector<bool>{c.code == kCurlOk});
    EXPECT_EQ(fs::exists(file), c.code == kCurlOk);
  }
}

TEST_F(CurlHttpClientTest, TheSettingsCeilingBoundsEveryLimit) {
  settings_.max_get_bytes = 5000;
  const struct {
    uint64_t asked;
    uint64_t limit;
  } cases[] = {{0, 5000}, {4999, 4999}, {5000, 5000}, {5001, 5000}, {~uint64_t{0}, 5000}};
  for (const auto& c : cases) {
    CurlHttpClient client(settings_);
    client.setMaxBytes(c.asked);
    EXPECT_EQ(client.maxBytes(), c.limit) << c.asked;
  }
  CurlHttpClient client(settings_);
  // 1048576 is cut to 5000, so the transfers below show that the cut value is the one enforced:
  // 5000 bytes pass and 5001 fail. Both use one client, so the limit lasts from one transfer to
  // the next.
  client.setMaxBytes(1 << 20);
  std::string body;
  EXPECT_EQ(client.Get(server_.Http("/bytes/5000"), "", 2, {}, &body), kCurlOk);
  EXPECT_EQ(client.Get(server_.Http("/chunks/5001"), "", 2, {}, &body), kCurlTooLarge);
  EXPECT_EQ(TransferSettings{}.max_get_bytes, uint64_t{1} << 30);
}

TEST_F(CurlHttpClientTest, ProgressRunsInOrderAndEndsAtTheSize) {
  const struct {
    std::string url;
    uint32_t size;
    // /chunks declares no length, so its last call carries 0 as the total while the received count
    // still reaches the full size.
    bool size_announced;
  } cases[] = {
      {server_.Http("/bytes/2000000"), 2000000, true},
      {server_.Https("/chunks/160000"), 160000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    CurlHttpClient client(settings_);
    std::string body;
    ASSERT_EQ(
        client.Get(
            c.url, "", 2,
            [&](uint32_t total, uint32_t received) { calls.emplace_back(total, received); }, &body),
        kCurlOk);
    ASSERT_FALSE(calls.empty());
    // Equal neighbours are allowed, as a callback may come without new bytes; a count that falls
    // is not.
    for (size_t i = 1; i < calls.size(); ++i) EXPECT_GE(calls[i].second, calls[i - 1].second);
    EXPECT_EQ(calls.back().second, c.size);
    EXPECT_EQ(calls.back().first, c.size_announced ? c.size : 0u);
    for (const auto& [total, received] : calls) EXPECT_LE(received, c.size);
  }
}

// A GET given up from another thread ends at its next callback, whether the server sends or
// is silent, over HTTP and HTTPS; one given up before it began opens nothing. No file stays.
TEST_F(CurlHttpClientTest, ACancelledGetEndsAtItsNextCallbackAndLeavesNoFile) {
  const struct {
    std::string url;
    bool before;  // cancelled before the transfer
  } cases[] = {
      {server_.Http("/stall"), false},
      {server_.Http("/endless"), false},
      {server_.Https("/endless"), false},
      {server_.Http("/bytes/10"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const fs::path file = dir_.path() / "setup.exe";
    TestFile target(file);
    // Declared ahead of the client, which is given its address, so the flag is destroyed after the
    // client.
    std::atomic<bool> cancel{c.before};
    CurlHttpClient client(settings_);
    client.setCancel(&cancel);
    // The progress callback comes at least once a second, also from a silent server.
    const ProgressFn progress = [&cancel](uint32_t, uint32_t) { cancel = true; };
    EXPECT_EQ(client.GetToFile(c.url, &target, "", 2, progress), kCurlAborted);
    EXPECT_EQ(target.opens, c.before ? 0 : 1);
    EXPECT_EQ(target.closes, c.before ? std::vector<bool>{} : std::vector<bool>{false});
    EXPECT_FALSE(fs::exists(file));
  }
}

TEST_F(CurlHttpClientTest, StalledServerHitsTheTimeLimit) {
  // Timeout class 0 has no limit of its own and falls under other_class_ms, 10000 by default. The
  // GET below passes 0 for that reason, and the POST is bounded by post_total_ms.
  settings_.other_class_ms = 400;
  settings_.post_total_ms = 400;
  const auto start = std::chrono::steady_clock::now();
  std::string body;
  CurlHttpClient get(settings_);
  EXPECT_EQ(get.Get(server_.Http("/stall"), "", 0, {}, &body), kTimedOut);
  CurlHttpClient post(settings_);
  EXPECT_EQ(post.HttpsPost(server_.Https("/stall"), "x", {}, &body), kTimedOut);
  EXPECT_EQ(body, "");
  // Only a fence against a limit that never cuts (the stall outlasts the test): stretched by
  // the scale, and printed.
  const auto took = std::chrono::steady_clock::now() - start;
  std::printf(
      "both cut after %lld ms\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  EXPECT_LT(took, pavoke::testing::Scaled(std::chrono::seconds(20)));
}

TEST_F(CurlHttpClientTest, PostSendsTheWholeBodyAndItsHeaders) {
  // The length 6 is needed: built from the literal alone, the string would end after "a". The NULs
  // in the middle show that the body goes by length in both directions.
  const std::string body("a\0b\0\0c", 6);
  for (const std::string& url : {server_.Http("/echo"), server_.Https("/echo")}) {
    SCOPED_TRACE(url);
    CurlHttpClient client(settings_);
    std::string received;
    // The scheme picks the method: HttpsPost for the https URL, HttpPost for the http one.
    const int rc = CurlHttpClient::IsHttpsUrl(url) ? client.HttpsPost(url, body, {}, &received)
                                                   : client.HttpPost(url, body, {}, &received);
    EXPECT_EQ(rc, kCurlOk);
    EXPECT_EQ(received, body);
  }
  CurlHttpClient client(settings_);
  std::string headers;
  ASSERT_EQ(client.HttpPost(server_.Http("/headers"), "x", {"X-One:1", "X-Two:two"}, &headers),
            kCurlOk);
  EXPECT_NE(headers.find("X-One: 1"), std::string::npos) << headers;
  EXPECT_NE(headers.find("X-Two: two"), std::string::npos) << headers;
  EXPECT_NE(headers.find("Content-Length: 1"), std::string::npos) << headers;

  std::string refused = "stale";
  EXPECT_EQ(client.HttpPost(server_.Http("/status/404"), "x", {}, &refused), kCurlHttpStatus);
  // 202 fails like 404: a POST, too, counts as done only with status 200. The string must be empty
  // after these failures, not "stale".
  EXPECT_EQ(client.HttpPost(server_.Http("/status/202"), "x", {}, &refused), kCurlHttpStatus);
  EXPECT_EQ(refused, "");
}

// A libcurl that cannot be loaded, or lacks a function, is reported as such, and every
// transfer then fails without touching its target file.
TEST(CurlHttpClientWithoutLibcurl, TransfersFailAndTheReasonNamesTheLibrary) {
  TempDir dir;
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      {"libpavoke-absent-curl.so.4", "cannot load libpavoke-absent-curl.so.4"},
      {"libz.so.1", "libz.so.1 has no curl_global_init"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    detail::CurlLibrary library(c.file);
    EXPECT_EQ(library.Get(), nullptr);
    // Asked twice on purpose: a failed load must give null again on the second call.
    EXPECT_EQ(library.Get(), nullptr);
    EXPECT_NE(library.failure().find(c.reason), std::string::npos) << library.failure();
    CurlHttpClient client(TransferSettings{}, library);
    // Nothing has to listen on this port, as each call ends in kCurlFailedInit without a
    // connection.
    const std::string url = "http://127.0.0.1:9/";
    std::string body = "stale";
    EXPECT_EQ(client.Get(url, "", 2, {}, &body), kCurlFailedInit);
    EXPECT_EQ(body, "");
    TestFile file(dir.path() / "target");
    EXPECT_EQ(client.GetToFile(url, &file, "", 2, {}), kCurlFailedInit);
    EXPECT_EQ(file.opens, 0);
    EXPECT_FALSE(fs::exists(dir.path() / "target"));
    body = "stale";
    EXPECT_EQ(client.HttpPost(url, "x", {"A: b"}, &body), kCurlFailedInit);
    EXPECT_EQ(body, "");
    EXPECT_EQ(client.HttpsPost("https://127.0.0.1:9/", "x", {}, &body), kCurlFailedInit);
    // Cleanup is also called for a library that gave no functions, and has to return normally.
    library.Cleanup();
  }
}

TEST(TransferSettings, DefaultsAreTheProductLimits) {
  const TransferSettings defaults;
  const struct {
    int32_t timeout_class;
    // Classes 1, 2 and 3 have their own limits; every other value tried, -1 included, gets the
    // shared 10000 ms.
    int64_t ms;
  } cases[] = {{1, 60000}, {2, 180000}, {3, 35000}, {0, 10000}, {4, 10000}, {-1, 10000}};
  for (const auto& c : cases) EXPECT_EQ(defaults.GetTimeoutMs(c.timeout_class), c.ms);
  EXPECT_EQ(defaults.get_connect_ms, 10000);
  EXPECT_EQ(defaults.post_total_ms, 10000);
  EXPECT_EQ(defaults.post_connect_ms, 3000);
  EXPECT_EQ(defaults.ca_file, "");
}

TEST(CurlHttpClient, SchemeIsAPrefixInAnyCase) {
  const struct {
    const char* url;
    bool https;
  } cases[] = {
      {"https://a/", true},   {"HTTPS://a/", true}, {"hTtPs://a", true},
      {"https://", true},     {"https:/a", false},  {"http://a/?u=https://b", false},
      {" https://a/", false}, {"", false},          {"http://a/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CurlHttpClient::IsHttpsUrl(c.url), c.https) << c.url;
}

}  // namespace
}  // namespace pavoke::app
