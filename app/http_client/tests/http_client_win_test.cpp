/*
 * Runs HttpClient's queued downloads and posts on Windows and follows each from doHttpDownload
 * through a worker to the response that the event hub delivers on the test thread. The hub's
 * request for a dispatch signals WaitablePort, Await wakes and dispatches, and Recorder copies the
 * response before the hub deletes it. Callbacks such as onStart, onData and onComplete write test
 * variables on a worker, so plain variables are read only after delivery or after Shutdown, and
 * counters read earlier are atomic. Transfer settings are shared by all requests, so a test
 * installs them before it queues the request they are meant for.
 */
#include "app/http_client/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/base/log_p.h"
#include "app/http_client/curl_http_client.h"
#include "app/http_client/tests/loopback_server.h"
#include "platform/win32.h"
#include "log/qlog.h"
#include "testing/test_support.h"
#include "testing/wait.h"

namespace pavoke::app {
namespace {

namespace fs = std::filesystem;
using pavoke::testing::ReadFile;
using pavoke::testing::TempDir;
using pavoke::testing::WinPath;
using pavoke::testing::WriteFile;

constexpr int32_t kEventId = kEventDictDownloaded;

// Byte i is i modulo 251, a period that no power-of-two block size divides: 4096 bytes further on
// the value differs by 80. Data written at an offset wrong by such a block therefore does not
// match.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// Widens each char on its own, which is right for ASCII only; the bytes of a longer UTF-8
// character would become separate units.
std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The hub's dispatch window, replaced by a signal the test thread waits for.
class WaitablePort : public EventPort {
 public:
  bool create() override { return true; }
  bool isWindow() override { return true; }
  // May run on a worker while the test thread waits. The post is counted under the lock, so one
  // that comes when nobody is waiting is kept and the next WaitForPost returns at once.
  bool postDispatch() override {
    std::lock_guard<std::mutex> lock(lock_);
    ++posts_;
    posted_.notify_all();
    return true;
  }
  bool setTimer(uint32_t) override { return true; }
  void killTimer() override {}
  uint64_t tickCount() override { return GetTickCount64(); }
  int64_t systemTime100ns() override { return 0; }
  uint32_t lastError() override { return 0; }

  // Waits until a dispatch has been asked for since the last call.
  bool WaitForPost(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(lock_);
    // The predicate handles both a post that came before the wait and a wake-up without one.
    // Setting the count to 0 afterwards merges several posts into one return, so the caller must
    // dispatch all that is pending, not one event.
    const bool posted = posted_.wait_for(lock, timeout, [this] { return posts_ > 0; });
    posts_ = 0;
    return posted;
  }

 private:
  std::mutex lock_;
  std::condition_variable posted_;
  int posts_ = 0;
};

// What a handler saw of one response; the hub deletes the response after delivery.
struct Seen {
  int32_t id;
  int64_t flag;
  bool ok;
  int32_t size;
  std::string data;
  std::u16string url, path, requestId, extractDir, name;
  int32_t itemIndex, localIndex;
  bool isNormal;
  bool completed;  // onComplete ran on this response before the post
};

class Recorder : public EventHandler {
 public:
  // Takes back the registrations held in regs, so that the hub keeps no pointer to a destroyed
  // handler.
  ~Recorder() override { unregEvents(regs); }
  void eventProc(int32_t id, int64_t flag, EventParam* param) override {
    // The cast relies on the registration: this handler is registered for kEventId alone, and the
    // events posted under it here carry a QVHttpResponse.
    auto* r = static_cast<QVHttpResponse*>(param);
    // Text and data are copied in full, because the record outlives the response. data is built
    // with its size, so NULs survive. retCode is kept only as a comparison with -7, the mark that
    // one test's onComplete writes.
    seen.push_back(Seen{
        id, flag, r->ok, r->size,
        std::string(static_cast<const char*>(r->data.data()), static_cast<size_t>(r->data.size())),
        r->url, r->path, r->requestId, r->extractDir, r->name, r->itemIndex, r->localIndex,
        r->isNormal, r->retCode == -7});
  }
  EventRegList regs;
  std::vector<Seen> seen;
};

// Records what the client hands the progress listener.
class ProgressListener : public IBindStatusCallback {
 public:
  struct Call {
    ULONG first, second, status;
    bool text_null;
  };
  // COM callers expect the out pointer to be null when an interface is refused.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constants because the listener lives on the test's stack: no Release may delete
  // it, and the test has to keep it alive until the response has come.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return E_NOTIMPL; }
  // Only whether text is null is recorded, since the pointer need not stay valid after the call.
  HRESULT STDMETHODCALLTYPE OnProgress(ULONG first, ULONG second, ULONG status,
                                       LPCWSTR text) override {
    calls.push_back(Call{first, second, status, text == nullptr});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return E_NOTIMPL; }

  std::vector<Call> calls;  // written on the worker, read after the response arrived
};

class HttpClientTest : public ::testing::Test {
 protected:
  // The order matters: the CA file comes from the running server, and the raw port pointer is
  // taken before the port's ownership moves to the hub. With the handler registered last, no
  // request can be queued before somebody listens.
  void SetUp() override {
    ASSERT_TRUE(server_.Start(dir_.path() / "server"));
    ASSERT_TRUE(CurlHttpClient::init());
    UseAuthority(server_.CaFile());
    auto port = std::make_unique<WaitablePort>();
    port_ = port.get();
    hub_ = std::make_unique<EventCenter>(std::move(port));
    hub_->init();
    hub_->regEventProc(recorder_.regs, kEventId, &recorder_);
  }
  void TearDown() override { HttpClient::ClearDownloadingList(); }

  // Replaces the settings as a whole, so limits that an earlier test changed return to their
  // defaults.
  void UseAuthority(const std::string& ca_file) {
    TransferSettings settings;
    settings.ca_file = ca_file;
    SetTransferSettings(settings);
  }

  // With toFile set, the body goes to the path as it arrives. Timeout class 2 allows 180000 ms by
  // default. Tests set what else they need on the returned request before queueing it.
  HttpRequest FileRequest(const std::string& url, const fs::path& file) {
    HttpRequest request;
    request.eventId = kEventId;
    request.url = U16(url);
    request.path = WinPath(file);
    request.toFile = true;
    request.timeoutClass = 2;
    return request;
  }

  // Dispatches on this (the UI) thread until `count` responses in all have arrived.
  const std::vector<Seen>& Await(size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (recorder_.seen.size() < count && std::chrono::steady_clock::now() < deadline) {
      port_->WaitForPost(std::chrono::milliseconds(200));
      hub_->dispatchAllEvent();
    }
    EXPECT_EQ(recorder_.seen.size(), count);
    return recorder_.seen;
  }

  TempDir dir_;
  testing::LoopbackServer server_;
  // Owned by hub_; valid only as long as the hub is.
  WaitablePort* port_ = nullptr;
  std::unique_ptr<EventCenter> hub_;
  // Declared after hub_ and so destroyed before it, which lets the destructor unregister from a
  // hub that still exists.
  Recorder recorder_;
};

TEST_F(HttpClientTest, SameUrlIsRefusedUntilItsTransferHasEnded) {
  const fs::path file = dir_.path() / "a.bin";
  const HttpRequest request = FileRequest(server_.Http("/chunks/64000"), file);
  ASSERT_TRUE(HttpClient::doHttpDownload(request));
  EXPECT_FALSE(HttpClient::doHttpDownload(request));

  // Another URL is not held up by the first one.
  HttpRequest other = FileRequest(server_.Http("/bytes/10"), dir_.path() / "b.bin");
  EXPECT_TRUE(HttpClient::doHttpDownload(other));
  // Two responses for three calls: the refused one posts nothing. Once they are in, the first
  // transfer has ended and its URL is accepted again.
  Await(2);

  ASSERT_TRUE(HttpClient::doHttpDownload(request));
  const auto& seen = Await(3);
  for (const Seen& s : seen) EXPECT_TRUE(s.ok);
  EXPECT_EQ(ReadFile(file), Pattern(64000));
}

TEST_F(HttpClientTest, EmptyUrlIsRefused) {
  HttpRequest request;
  request.eventId = kEventId;
  EXPECT_FALSE(HttpClient::doHttpDownload(request));
  // Dispatching here makes sure that a response posted for the refused request would have been
  // seen.
  hub_->dispatchAllEvent();
  EXPECT_TRUE(recorder_.seen.empty());
}

TEST_F(HttpClientTest, FileDownloadLeavesExactlyTheBodyOrNoFile) {
  constexpr int kPartialFile = 18;
  const struct {
    std::string url;
    bool ok;
    size_t size;
    int code;  // libcurl's, in the response
  } cases[] = {
      {server_.Http("/bytes/1000"), true, 1000, kCurlOk},
      {server_.Http("/redirect?to=" + server_.Https("/bytes/70000")), true, 70000, kCurlOk},
      {server_.Https("/status/404"), false, 0, kCurlHttpStatus},
      {server_.Http("/status/204"), false, 0, kCurlHttpStatus},
      {server_.Http("/short/9000"), false, 0, kPartialFile},
      {server_.Http("/bytes/0"), false, 0, kCurlGotNothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // The list starts empty for each case, so Await(1)[0] is this case's response and not an
    // earlier one.
    recorder_.seen.clear();
    const fs::path file = dir_.path() / "dict.zip";
    // An older, longer file of the same name.
    WriteFile(file, std::string(200000, 'o'));
    HttpRequest request = FileRequest(c.url, file);
    request.requestId = u"req";
    request.itemIndex = 4;
    request.localIndex = 9;
    request.extractDir = u"X:\\dir";
    request.name = u"dict";
    request.isNormal = true;
    int code = -1;  // written on the worker before the post, read after it
    // Runs before the response is posted. It notes libcurl's code and then changes retCode to -7;
    // the handler finding -7 shows that both saw the same object, in this order.
    request.onComplete = [&code](QVHttpResponse* response) {
      code = response->retCode;
      response->retCode = -7;
    };
    ASSERT_TRUE(HttpClient::doHttpDownload(request));
    const Seen s = Await(1)[0];
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(s.id, kEventId);
    EXPECT_EQ(s.ok, c.ok);
    // The flag mirrors ok the other way round: 0 for success, 1 for failure.
    EXPECT_EQ(s.flag, c.ok ? 0 : 1);
    // For a transfer to a file the response carries neither size nor data, also when 70000 bytes
    // were written.
    EXPECT_EQ(s.size, 0);
    EXPECT_EQ(s.data, "");
    // The URL comes back as requested, also after a redirect, so a receiver can match a response
    // to its request.
    EXPECT_EQ(s.url, request.url);
    EXPECT_EQ(s.path, request.path);
    EXPECT_EQ(s.requestId, u"req");
    EXPECT_EQ(s.itemIndex, 4);
    EXPECT_EQ(s.localIndex, 9);
    EXPECT_EQ(s.extractDir, u"X:\\dir");
    EXPECT_EQ(s.name, u"dict");
    EXPECT_TRUE(s.isNormal);
    EXPECT_TRUE(s.completed);
    if (c.ok) {
      EXPECT_EQ(ReadFile(file), Pattern(c.size));
    } else {
      EXPECT_FALSE(fs::exists(file));
    }
  }
}

// A body over the request's limit, however it comes, fails the request and leaves no file;
// the limit is the request's, under the settings' ceiling.
TEST_F(HttpClientTest, BodyOverTheRequestsLimitFailsAndLeavesNoFile) {
  const struct {
    std::string path;
    uint64_t max_bytes;
    uint64_t ceiling;
    bool ok;
  } cases[] = {
      {"/endless", 50000, uint64_t{1} << 30, false},
      {"/huge", 50000, uint64_t{1} << 30, false},
      {"/unsized", 50000, uint64_t{1} << 30, false},
      {"/chunks/50000", 50000, uint64_t{1} << 30, true},
      {"/chunks/50000", 0, 49999, false},  // no limit of its own: the ceiling
      {"/chunks/50000", 1 << 20, 49999, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.max_bytes) + " " + std::to_string(c.ceiling));
    TransferSettings settings;
    settings.ca_file = server_.CaFile();
    settings.max_get_bytes = c.ceiling;
    // Installed before the request is queued. The ceiling stays in force until the next
    // SetTransferSettings, which the next SetUp makes.
    SetTransferSettings(settings);
    recorder_.seen.clear();
    const fs::path file = dir_.path() / "dict.zip";
    HttpRequest request = FileRequest(server_.Https(c.path), file);
    request.maxBytes = c.max_bytes;
    int code = -1;
    request.onComplete = [&code](QVHttpResponse* response) { code = response->retCode; };
    ASSERT_TRUE(HttpClient::doHttpDownload(request));
    const Seen s = Await(1)[0];
    EXPECT_EQ(s.ok, c.ok);
    EXPECT_EQ(code, c.ok ? kCurlOk : kCurlTooLarge);
    EXPECT_EQ(fs::exists(file), c.ok);
  }
}

// At shut-down the running transfers end at once and the queued ones without a transfer;
// each fails as usual, so nothing it wrote stays.
TEST_F(HttpClientTest, ShutdownEndsRunningAndQueuedRequestsAndLeavesNoFile) {
  std::atomic<int> started{0};
  // Sized in advance: each callback writes its own element and the vector does not grow, so the
  // workers need no lock.
  std::vector<int> codes(4, -1);  // written on the workers, read after Shutdown
  for (int i = 0; i < 4; ++i) {
    const fs::path file = dir_.path() / ("part" + std::to_string(i));
    HttpRequest request =
        FileRequest(server_.Http(i < 2 ? "/endless?" : "/stall?") + std::to_string(i), file);
    // Counts the transfers that really begin; returning true lets them go on.
    request.onStart = [&started] {
      ++started;
      return true;
    };
    request.onComplete = [&codes, i](QVHttpResponse* response) { codes[i] = response->retCode; };
    ASSERT_TRUE(HttpClient::doHttpDownload(request));
  }
  // Both workers are busy with the first two, which write for as long as they run.
  ASSERT_TRUE(pavoke::testing::WaitFor("two transfers writing", std::chrono::seconds(20), [&] {
    return started.load() == 2 && fs::exists(dir_.path() / "part0") &&
           fs::exists(dir_.path() / "part1") && fs::file_size(dir_.path() / "part0") > 0;
  }));
  const auto begin = std::chrono::steady_clock::now();
  // True means the workers finished within the time given. Only then may codes be read, and it is
  // read before any response has been dispatched.
  EXPECT_TRUE(HttpClient::Shutdown(pavoke::testing::ScaledMs(10000)));
  RecordProperty("shutdown_ms",
                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - begin)
                                    .count()));
  EXPECT_EQ(started.load(), 2);  // the queued ones never started
  // The queued requests report kCurlAborted like the running ones, although their onStart was not
  // called.
  EXPECT_EQ(codes, (std::vector<int>{kCurlAborted, kCurlAborted, kCurlAborted, kCurlAborted}));
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(fs::exists(dir_.path() / ("part" + std::to_string(i))));
  // Shutdown does not swallow responses: all four still reach the handler, each as a failure.
  const auto& seen = Await(4);
  for (const Seen& s : seen) EXPECT_FALSE(s.ok);
}

// Background transfers hold both workers and more wait behind them: the user's own request
// still runs at once, and its response comes while they stall. Cancelled afterwards, the
// running ones end and the queued one fails without a transfer; none leaves a file.
TEST_F(HttpClientTest, TheUsersRequestPassesBackgroundTransfersAndCancelledOnesLeaveNoFile) {
  std::atomic<int> started{0};
  // Elements 0 to 2 belong to the background requests and 3 to the user's.
  std::vector<int> codes(4, -1);  // written on the workers, read after their responses
  std::vector<std::shared_ptr<std::atomic<bool>>> cancels;
  for (int i = 0; i < 3; ++i) {
    HttpRequest request =
        FileRequest(server_.Http(i < 2 ? "/stall?" : "/bytes/10?") + std::to_string(i),
                    dir_.path() / ("bg" + std::to_string(i)));
    request.requestId = u"bg";
    // Each request has its own flag, and the test keeps a share of it so that it can cancel long
    // after queueing.
    request.cancel = std::make_shared<std::atomic<bool>>(false);
    cancels.push_back(request.cancel);
    request.onStart = [&started] {
      ++started;
      return true;
    };
    request.onComplete = [&codes, i](QVHttpResponse* response) { codes[i] = response->retCode; };
    ASSERT_TRUE(HttpClient::doHttpDownload(request));
  }
  // With both workers held by silent transfers, a user request that had to wait in the same queue
  // could not finish.
  ASSERT_TRUE(pavoke::testing::WaitFor("both workers stalled", std::chrono::seconds(20), [&] {
    return started.load() == 2 && fs::exists(dir_.path() / "bg0") &&
           fs::exists(dir_.path() / "bg1");
  }));
  HttpRequest user = FileRequest(server_.Http("/bytes/5000"), dir_.path() / "setup.exe");
  user.requestId = u"user";
  user.userInitiated = true;
  user.onComplete = [&codes](QVHttpResponse* response) { codes[3] = response->retCode; };
  ASSERT_TRUE(HttpClient::doHttpDownload(user));
  const Seen first = Await(1)[0];
  EXPECT_EQ(first.requestId, u"user");
  EXPECT_TRUE(first.ok);
  EXPECT_EQ(ReadFile(dir_.path() / "setup.exe"), Pattern(5000));
  // The user's request has no onStart, so a count of still 2 means that the third background
  // request is waiting, not that it slipped past.
  EXPECT_EQ(started.load(), 2);

  for (auto& cancel : cancels) cancel->store(true);
  const auto& seen = Await(4);
  // Starts at 1 because entry 0 is the user's successful response.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_FALSE(seen[i].ok);
  EXPECT_EQ(codes, (std::vector<int>{kCurlAborted, kCurlAborted, kCurlAborted, kCurlOk}));
  EXPECT_EQ(started.load(), 2);  // the queued one never started
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(fs::exists(dir_.path() / ("bg" + std::to_string(i))));
}

// The body's check is asked at the first chunk and then once per 4 MiB, with the bytes so far;
// its refusal ends the transfer with the limit's code and leaves no file.
TEST_F(HttpClientTest, TheDataCheckSeesTheBodyAsItComesAndItsRefusalLeavesNoFile) {
  constexpr uint64_t kBody = 10u << 20;
  const struct {
    const char* what;
    uint64_t refuse_past;  // refuses once more than this arrived
    bool ok;
  } cases[] = {
      {"never refused", kBody, true},
      {"refused at the first chunk", 0, false},
      {"refused past 4 MiB", kDataCheckBytes, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    recorder_.seen.clear();
    const fs::path file = dir_.path() / "dict.bin";
    HttpRequest request = FileRequest(server_.Http("/bytes/") + std::to_string(kBody), file);
    std::vector<uint64_t> asked;  // on the worker, read after the response
    int code = -1;
    request.onData = [&asked, &c](uint64_t received) {
      asked.push_back(received);
      return received <= c.refuse_past;
    };
    request.onComplete = [&code](QVHttpResponse* response) { code = response->retCode; };
    ASSERT_TRUE(HttpClient::doHttpDownload(request));
    EXPECT_EQ(Await(1)[0].ok, c.ok);
    EXPECT_EQ(code, c.ok ? kCurlOk : kCurlTooLarge);
    EXPECT_EQ(fs::exists(file), c.ok);
    ASSERT_FALSE(asked.empty());
    EXPECT_LE(asked[0], uint64_t{1} << 20);  // the first chunk
    for (size_t i = 1; i < asked.size(); ++i) {
      // A question falls at the end of the chunk that completes the step, so the gap may exceed 4
      // MiB, but by less than one chunk of 1 MiB.
      EXPECT_GE(asked[i] - asked[i - 1], kDataCheckBytes);
      EXPECT_LT(asked[i] - asked[i - 1], kDataCheckBytes + (uint64_t{1} << 20));
    }
    // A fourth question would need more than 12 MiB.
    if (c.ok) EXPECT_EQ(asked.size(), 3u);  // 10 MiB: at the start, past 4 and past 8 MiB
    // The last count asked about is the refused one: nothing is asked after a refusal.
    if (!c.ok) EXPECT_GT(asked.back(), c.refuse_past);
  }
}

TEST_F(HttpClientTest, UnknownAuthorityFailsAndLeavesNoFile) {
  // The redirect begins on plain HTTP, so the unknown authority matters only at the second hop,
  // and the request must still fail as a whole.
  UseAuthority(server_.OtherCaFile());
  const fs::path file = dir_.path() / "setup.exe";
  ASSERT_TRUE(HttpClient::doHttpDownload(
      FileRequest(server_.Http("/redirect?to=" + server_.Https("/bytes/100")), file)));
  const Seen s = Await(1)[0];
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.flag, 1);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(HttpClientTest, MemoryDownloadCarriesTheBodyOrReplacesThePath) {
  // Neither path nor toFile is set, so the response itself has to carry the body.
  HttpRequest plain;
  plain.eventId = kEventId;
  plain.url = U16(server_.Https("/bytes/5000"));
  ASSERT_TRUE(HttpClient::doHttpDownload(plain));
  Seen s = Await(1)[0];
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.size, 5000);
  EXPECT_EQ(s.data, Pattern(5000));

  const fs::path file = dir_.path() / "list.json";
  WriteFile(file, std::string(9000, 'o'));
  // With a path but without toFile, the body replaces the file at the path. The response still
  // tells the size, 3000, but its data is empty.
  HttpRequest to_path = plain;
  to_path.url = U16(server_.Http("/bytes/3000"));
  to_path.path = WinPath(file);
  ASSERT_TRUE(HttpClient::doHttpDownload(to_path));
  s = Await(2)[1];
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.size, 3000);
  EXPECT_EQ(s.data, "");  // the body went to the file
  EXPECT_EQ(ReadFile(file), Pattern(3000));
  // The temporary name must be gone after success and, further down, after failure too.
  EXPECT_FALSE(fs::exists(dir_.path() / "list.json_HttpDLTemp"));

  // A failed download leaves the old file alone.
  to_path.url = U16(server_.Http("/status/500"));
  // Here the old file survives a failure, unlike with toFile, where a failed transfer leaves no
  // file.
  ASSERT_TRUE(HttpClient::doHttpDownload(to_path));
  s = Await(3)[2];
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(ReadFile(file), Pattern(3000));
  EXPECT_FALSE(fs::exists(dir_.path() / "list.json_HttpDLTemp"));
}

TEST_F(HttpClientTest, ProgressListenerGetsOrderedCountsEndingAtTheSize) {
  constexpr ULONG kSize = 1500000;
  ProgressListener listener;
  HttpRequest request =
      FileRequest(server_.Http("/bytes/" + std::to_string(kSize)), dir_.path() / "setup.exe");
  request.eventId = kEventId;
  request.progress = &listener;
  ASSERT_TRUE(HttpClient::doHttpDownload(request));
  // Waiting for the response comes first: calls is filled on the worker and has no lock.
  ASSERT_TRUE(Await(1)[0].ok);

  ASSERT_FALSE(listener.calls.empty());
  for (size_t i = 0; i < listener.calls.size(); ++i) {
    const auto& call = listener.calls[i];
    // The total comes first, then the bytes received.
    EXPECT_TRUE(call.first == 0 || call.first == kSize);
    EXPECT_LE(call.second, kSize);
    if (i > 0) {
      EXPECT_GE(call.second, listener.calls[i - 1].second);
    }
    EXPECT_EQ(call.status, 0u);
    EXPECT_TRUE(call.text_null);
  }
  EXPECT_EQ(listener.calls.back().first, kSize);
  EXPECT_EQ(listener.calls.back().second, kSize);
}

TEST_F(HttpClientTest, PostRunsOnThePoolAndCarriesTheReply) {
  HttpRequest request;
  request.eventId = kEventId;
  request.isPost = true;
  request.url = U16(server_.Https("/echo"));
  // The count 9 takes in the NUL and "more"; without it the body would end at "id=1".
  request.body = std::string("id=1\0more", 9);
  request.postHeaders = {{"Content-Type", "application/octet-stream"}};
  request.requestId = u"summary";
  ASSERT_TRUE(HttpClient::doHttpDownload(request));
  Seen s = Await(1)[0];
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.flag, 0);
  EXPECT_EQ(s.size, 9);
  EXPECT_EQ(s.data, request.body);
  EXPECT_EQ(s.requestId, u"summary");

  // The first transfer has ended, so the request object can be used again with another URL. A
  // failed POST brings no part of the server's answer: size is 0.
  request.url = U16(server_.Http("/status/503"));
  ASSERT_TRUE(HttpClient::doHttpDownload(request));
  s = Await(2)[1];
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.flag, 1);
  EXPECT_EQ(s.size, 0);
}

// Every line the logger is handed, from any thread.
class LogLines {
 public:
  // The marker is set last and cleared first, so while it is set both the capture and the Verbose
  // level are in place. The earlier output function is put back at the end; the level goes to
  // None.
  LogLines() {
    previous_output_ = kesk::qlog::logger_set_output(&Capture);
    kesk::qlog::logger_set_level(kesk::qlog::Verbose);
    detail::LogReadyMarker().store(this);
  }
  ~LogLines() {
    detail::LogReadyMarker().store(nullptr);
    kesk::qlog::logger_set_level(kesk::qlog::None);
    kesk::qlog::logger_set_output(previous_output_);
  }
  // Returns a copy made under the lock, since workers may still be logging while the caller reads.
  static std::vector<std::string> Taken() {
    std::lock_guard<std::mutex> guard(lock_);
    return lines_;
  }

 private:
  // Static because the logger takes a plain function pointer. The lines must then be static as
  // well, and they outlast a single LogLines object.
  static void Capture(const kesk::qlog::LogEntryInfo*, const char* text) {
    std::lock_guard<std::mutex> guard(lock_);
    lines_.emplace_back(text ? text : "");
  }
  static inline std::mutex lock_;
  static inline std::vector<std::string> lines_;
  kesk::qlog::LogAppenderFunc previous_output_ = nullptr;
};

TEST_F(HttpClientTest, LoggedUrlsAreMasked) {
  LogLines log;
  // The masked form keeps the last 20 characters: the padding, never the token.
  const std::string token = "token-5f1e2d3c4b";
  // The 20 'x' fill the kept tail completely, so each of these URLs masks to the same ending and a
  // single search string can count them all.
  const std::string pad = "?pad=xxxxxxxxxxxxxxxxxxxx";
  const std::string slow = server_.Http("/qvsns/" + token + "/chunks/64000" + pad);
  const std::string failing = server_.Http("/qvsns/" + token + "/status/404" + pad);
  HttpRequest request = FileRequest(slow, dir_.path() / "a.bin");
  ASSERT_TRUE(HttpClient::doHttpDownload(request));
  // Refused because the same URL is still running; it is called for the line it logs.
  EXPECT_FALSE(HttpClient::doHttpDownload(request));
  ASSERT_TRUE(HttpClient::doHttpDownload(FileRequest(failing, dir_.path() / "b.bin")));
  HttpRequest post;
  post.eventId = kEventId;
  post.isPost = true;
  post.url = U16(server_.Http("/qvsns/" + token + "/status/500" + pad));
  ASSERT_TRUE(HttpClient::doHttpDownload(post));
  Await(3);

  const std::vector<std::string> lines = LogLines::Taken();
  int masked = 0;
  for (const std::string& line : lines) {
    // Applies to each captured line, whoever wrote it, not only to those with a masked URL.
    EXPECT_EQ(line.find(token), std::string::npos) << line;
    if (line.find("/qvsns/*xxxxxxxxxxxxxxxxxxxx") != std::string::npos) ++masked;
  }
  // Four starts, the rejection, the GET failure, two download ends and the POST end.
  EXPECT_EQ(masked, 9);
}

}  // namespace
}  // namespace pavoke::app
