#include "app/DictUpdate/dict_update_mgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <optional>
#include <set>

#include "app/base/qvkv_utils.h"
#include "app/event/tests/fake_event_port.h"
#include "app/http_client/http_client.h"
#include "platform/utf.h"

namespace pavoke::app {
namespace {

using pavoke::update::ImeDictItem;
using sorq::commands::DictItem;
using sorq::commands::Input;
using sorq::commands::Output;

constexpr int64_t kNow = 1700000000;

struct Installed {
  std::string name;
  int32_t version;
};

struct Listed {
  std::string name;
  int32_t version;
  bool archive = false;
  bool del = false;
  std::string url = "http://dl/x";
  std::optional<std::string> md5;  // default "new" + name
  std::string compression_md5 = "z";
};

// The last path component without its extension.
std::u16string Stem(const std::u16string& path) {
  const std::u16string file = path.substr(path.find_last_of(u'\\') + 1);
  return file.substr(0, file.find(u'.'));
}

// The updater on a fake converter server, business library, HTTP client and store.
class DictUpdateTest : public ::testing::Test {
 protected:
  DictUpdateTest() {
    auto owned = std::make_unique<FakeEventPort>();
    port = owned.get();
    hub = std::make_unique<EventCenter>(std::move(owned));
    hub->init();
    env.hub = hub.get();
    env.send_command = [this](const Input& in, Output* out) {
      commands.push_back(in);
      if (in.type() == Input::GET_DICT_INFO) {
        if (!server_up) return false;
        out->set_engine_version("3.1");
        out->set_cell_dict_version(7);
        for (const Installed& i : installed) {
          DictItem* item = out->add_dict_list();
          item->set_name(i.name);
          item->set_version(i.version);
          item->set_id(i.version * 10);
          item->set_md5("m" + i.name);
          item->set_update_time(1600000000);
        }
      }
      return server_up;
    };
    env.start_task = [this](int32_t sub, const std::string& req, uint64_t context) {
      tasks.push_back({sub, req, context});
    };
    env.download = [this](const HttpRequest& r) {
      if (refuse.count(r.url)) return false;
      downloads.push_back(r);
      return true;
    };
    env.extract = [this](const std::u16string& zip, const std::u16string&,
                         const std::function<bool(uint64_t)>& admit,
                         std::vector<std::u16string>* written) {
      extracted.push_back(zip);
      if (admit && !admit(unpacked_bytes)) return 0x900;
      if (extract_result == 0) *written = unpacked;
      return extract_result;
    };
    // Archives read as "Z", every other file as "NEW" + its stem: the listed digests in
    // another case.
    env.file_md5 = [this](const std::u16string& file, std::string* hex) {
      if (unreadable.count(file)) return false;
      const std::u16string stem = Stem(file);
      *hex = file.size() > 4 && file.substr(file.size() - 4) == u".zip"
                 ? "Z"
                 : "NEW" + std::string(stem.begin(), stem.end());
      return true;
    };
    env.remove_folder = [this](const std::u16string& folder, const std::u16string& root) {
      removed.push_back(folder);
      EXPECT_EQ(root, u"C:\\users\\u\\Veltrix\\Pavoke\\Dict\\");
    };
    env.get_due = [this](const std::string& key, uint64_t* v) {
      *v = store.count(key) ? store[key] : 0;
      return true;
    };
    env.set_due = [this](const std::string& key, uint64_t v) { store[key] = v; };
    env.now = [this] { return now; };
    env.profile_folder = [] { return std::u16string(u"C:\\users\\u\\Veltrix\\Pavoke"); };
    env.reset_folder = [this](const std::u16string& folder, const std::u16string& root) {
      folders.push_back(folder);
      EXPECT_EQ(root, u"C:\\users\\u\\Veltrix\\Pavoke\\Dict\\");
      return true;
    };
    env.delete_file = [this](const std::u16string& f) {
      deleted.push_back(f);
      return true;
    };
    env.min_retry_seconds = 300;
    env.dict_delete_delay_ms = 600000;
    env.max_download_bytes = 7777;
    Remake();
  }

  // A new updater on `env`.
  void Remake() {
    mgr.reset();
    mgr = std::make_unique<DictUpdateMgr>(env);
    mgr->RegisterEvents();
  }

  void Reply(int32_t event, const std::vector<Listed>& items, std::optional<uint32_t> interval) {
    auto* p = new GetDictInfoResp;
    for (const Listed& l : items) {
      ImeDictItem* item = p->rsp.add_dictitemlist();
      item->set_name(l.name);
      item->set_version(l.version);
      item->set_typeid_(l.version + 100);
      item->set_md5(l.md5.value_or("new" + l.name));
      item->set_del(l.del);
      if (!l.url.empty()) item->mutable_full()->set_cdnurl(l.url + l.name);
      if (l.archive) {
        item->mutable_full()->set_algorithm(pavoke::update::CompressionAlgorithmZlib);
        item->mutable_full()->set_compressionmd5(l.compression_md5);
      }
    }
    if (interval) p->rsp.set_interval(*interval);
    hub->postEvent({event, 1, p});
    hub->dispatchAllEvent();
  }

  // Runs the download of `index` (in issue order) to its end with `ok`, as the HTTP client
  // does: onStart when its turn comes, onComplete (on the worker), then event 12.
  void Finish(size_t index, bool ok) { End(index, Begin(index) && ok); }
  // The request's turn comes: false when it is given up without a transfer.
  bool Begin(size_t index) {
    const HttpRequest& r = downloads.at(index);
    return !r.onStart || r.onStart();
  }
  void End(size_t index, bool ok) {
    const HttpRequest& r = downloads.at(index);
    auto* resp = new QVHttpResponse;
    resp->ok = ok;
    resp->retCode = ok ? 0 : 22;
    resp->path = r.path;
    resp->extractDir = r.extractDir;
    resp->itemIndex = r.itemIndex;
    resp->localIndex = r.localIndex;
    resp->name = r.name;
    resp->isNormal = r.isNormal;
    resp->requestId = r.requestId;
    if (r.onComplete) r.onComplete(resp);
    hub->postEvent({kEventDictDownloaded, ok ? 0 : 1, resp});
    hub->dispatchAllEvent();
  }

  std::vector<Input> Sent(Input::CommandType type) {
    std::vector<Input> out;
    for (const Input& in : commands) {
      if (in.type() == type) out.push_back(in);
    }
    return out;
  }

  static std::vector<std::pair<std::string, int32_t>> Names(const Input& in) {
    std::vector<std::pair<std::string, int32_t>> out;
    for (const DictItem& d : in.dict_list()) out.emplace_back(d.name(), d.version());
    return out;
  }

  struct Task {
    int32_t sub;
    std::string request;
    uint64_t context;
  };

  FakeEventPort* port;
  std::unique_ptr<EventCenter> hub;
  DictUpdateMgr::Env env;
  std::unique_ptr<DictUpdateMgr> mgr;
  std::vector<Installed> installed;
  bool server_up = true;
  std::vector<Input> commands;
  std::vector<Task> tasks;
  std::vector<HttpRequest> downloads;
  std::set<std::u16string> refuse;
  std::vector<std::u16string> extracted, folders, deleted, removed;
  std::vector<std::u16string> unpacked = {u"readme.txt"};
  uint64_t unpacked_bytes = 0;
  std::set<std::u16string> unreadable;
  int extract_result = 0;
  std::map<std::string, uint64_t> store;
  int64_t now = kNow;
};

TEST_F(DictUpdateTest, RequestCarriesInstalledDictionaries) {
  installed = {{"a", 1}, {"b", 2}};
  mgr->RequestNormalDictConfig(false);
  mgr->RequestHotDictConfig(true);
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0].sub, 5);
  EXPECT_EQ(tasks[0].context, 0u);
  pavoke::update::GetImeDictListConfigReq req;
  ASSERT_TRUE(req.ParseFromString(tasks[0].request));
  EXPECT_EQ(req.expecteddevicetype(), pavoke::update::DeviceTypeWin);
  EXPECT_EQ(req.engineversion(), "3.1");
  EXPECT_EQ(req.celldictcompatibleversion(), 7);
  EXPECT_EQ(req.featureflags(), 103u);
  ASSERT_EQ(req.clientdicts_size(), 2);
  EXPECT_EQ(req.clientdicts(1).name(), "b");
  EXPECT_FALSE(req.clientdicts(1).has_clientdictfeature());
  EXPECT_FALSE(req.has_vid());

  EXPECT_EQ(tasks[1].sub, 6);
  EXPECT_EQ(tasks[1].context, 1u);
  pavoke::update::GetImeNewHotDictConfigReq hot;
  ASSERT_TRUE(hot.ParseFromString(tasks[1].request));
  EXPECT_EQ(hot.featureflags(), 175u);
  EXPECT_EQ(commands[1].update_type(), sorq::commands::UpdateTypeHot);
}

TEST_F(DictUpdateTest, CycleDownloadsNewerAndSendsMergedList) {
  installed = {{"a", 1}, {"b", 2}, {"c", 3}, {"f", 4}};
  mgr->RequestNormalDictConfig(false);
  Reply(kEventNormalDictList,
        {{"a", 1}, {"b", 1}, {"d", 5}, {"e", 2}, {"c", 9, false, true}, {"b2", 1, true}}, 3600);
  // a: same version kept; b: lower kept; c: deleted; d, e, b2: new downloads.
  ASSERT_EQ(downloads.size(), 3u);
  EXPECT_EQ(downloads[0].path, u"C:\\users\\u\\Veltrix\\Pavoke\\Dict\\d\\5\\d");
  EXPECT_TRUE(downloads[0].extractDir.empty());
  EXPECT_EQ(downloads[0].url, u"http://dl/xd");
  EXPECT_EQ(downloads[0].timeoutClass, 2);
  EXPECT_EQ(downloads[2].path, u"C:\\users\\u\\Veltrix\\Pavoke\\Dict\\b2\\1\\b2.zip");
  EXPECT_EQ(downloads[2].extractDir, u"C:\\users\\u\\Veltrix\\Pavoke\\Dict\\b2\\1\\");
  EXPECT_EQ(downloads[0].maxBytes, 7777u);
  EXPECT_EQ(store[kNormalDictNextUpdateTimeKey], static_cast<uint64_t>(kNow + 3600));

  // Each version folder is made when its transfer starts.
  EXPECT_TRUE(folders.empty());
  Finish(0, true);
  Finish(1, false);
  EXPECT_TRUE(Sent(Input::DICT_UPDATE).empty());
  Finish(2, true);
  EXPECT_EQ(folders.size(), 3u);
  EXPECT_EQ(extracted, std::vector<std::u16string>{downloads[2].path});
  EXPECT_EQ(deleted, std::vector<std::u16string>{downloads[2].path});

  const auto updates = Sent(Input::DICT_UPDATE);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].update_type(), sorq::commands::UpdateTypeGeneral);
  using N = std::vector<std::pair<std::string, int32_t>>;
  EXPECT_EQ(Names(updates[0]), (N{{"a", 1}, {"b", 2}, {"d", 5}, {"b2", 1}, {"c", 3}, {"f", 4}}));
  const DictItem& d = updates[0].dict_list(2);
  EXPECT_EQ(d.id(), 105);
  EXPECT_EQ(d.md5(), "newd");
  EXPECT_EQ(d.update_time(), kNow);
  EXPECT_FALSE(d.build_in());
  EXPECT_FALSE(d.has_del());
  EXPECT_EQ(updates[0].dict_list(0).id(), 10);  // installed entries unchanged

  // DICT_DEL ten minutes later.
  EXPECT_EQ(port->armed, 600000u);
  port->now += 600000;
  hub->onDelayTimer();
  hub->dispatchAllEvent();
  EXPECT_EQ(Sent(Input::DICT_DEL).size(), 1u);
}

TEST_F(DictUpdateTest, UpToDateOrEmptyReplySendsNothingButSchedules) {
  installed = {{"a", 3}};
  mgr->RequestNormalDictConfig(false);
  Reply(kEventNormalDictList, {{"a", 3}}, 7200);
  EXPECT_TRUE(downloads.empty());
  EXPECT_TRUE(Sent(Input::DICT_UPDATE).empty());
  EXPECT_EQ(port->armed, 7200u * 1000);
  Reply(kEventNormalDictList, {}, 7200);
  EXPECT_TRUE(Sent(Input::DICT_UPDATE).empty());
}

TEST_F(DictUpdateTest, ManualReplyLeavesScheduleAlone) {
  installed = {};
  mgr->RequestNormalDictConfig(true);
  Reply(kEventNormalDictListManual, {{"n", 1}}, 60);
  EXPECT_FALSE(store.count(kNormalDictNextUpdateTimeKey));
  EXPECT_FALSE(port->armed.has_value());
  Finish(0, true);
  EXPECT_EQ(Sent(Input::DICT_UPDATE).size(), 1u);
}

TEST_F(DictUpdateTest, ReplyWithoutIntervalRetriesAfterTheMinimum) {
  Reply(kEventNormalDictList, {}, std::nullopt);
  EXPECT_EQ(store[kNormalDictNextUpdateTimeKey], static_cast<uint64_t>(kNow + 300));
  EXPECT_EQ(port->armed, 300000u);
  Reply(kEventNormalDictList, {}, 0);
  EXPECT_EQ(store[kNormalDictNextUpdateTimeKey], static_cast<uint64_t>(kNow + 300));
}

TEST_F(DictUpdateTest, FailedServerQuestionStartsNoRoundAndRetries) {
  server_up = false;
  mgr->RequestNormalDictConfig(false);
  EXPECT_TRUE(tasks.empty());
  EXPECT_EQ(port->armed, 300000u);
  server_up = true;
  installed = {{"a", 1}};
  now += 300;
  port->now += 300000;
  hub->onDelayTimer();
  hub->dispatchAllEvent();
  EXPECT_EQ(tasks.size(), 1u);
}

TEST_F(DictUpdateTest, UnsafeNamesTouchNothingAndCountAsFailed) {
  installed = {{"good", 1}};
  mgr->RequestNormalDictConfig(false);
  Reply(kEventNormalDictList,
        {{"../../x", 2},
         {"a/b", 1},
         {"a\\b", 1},
         {"c:", 1},
         {".", 1},
         {"..", 1},
         {"", 1},
         {"x\n", 1},
         {"good", 2}},
        60);
  ASSERT_EQ(downloads.size(), 1u);
  Finish(0, false);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0], u"C:\\users\\u\\Veltrix\\Pavoke\\Dict\\good\\2\\");
  const auto updates = Sent(Input::DICT_UPDATE);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(Names(updates[0]), (std::vector<std::pair<std::string, int32_t>>{{"good", 1}}));
}

TEST_F(DictUpdateTest, RefusedDownloadCountsAtOnce) {
  installed = {{"a", 1}};
  refuse = {u"http://dl/xa", u""};
  mgr->RequestNormalDictConfig(false);
  Reply(kEventNormalDictList, {{"a", 2}, {"m", 1, false, false, ""}}, 60);
  EXPECT_TRUE(downloads.empty());
  const auto updates = Sent(Input::DICT_UPDATE);
  ASSERT_EQ(updates.size(), 1u);  // the round still completes, installed version kept
  EXPECT_EQ(Names(updates[0]), (std::vector<std::pair<std::string, int32_t>>{{"a", 1}}));
}

// Every way a download can fail its checks: the item fails, the installed version stays,
// the version folder goes, an archive is deleted and unpacked only after its digest matched.
TEST_F(DictUpdateTest, FailedChecksKeepTheInstalledVersionAndRemoveTheDownload) {
  const std::u16string folder = u"C:\\users\\u\\Veltrix\\Pavoke\\Dict\\z\\2\\";
  const struct Case {
    const char* what;
    Listed item;
    bool download_ok = true;
    int extract_result = 0;
    std::vector<std::u16string> unpacked = {u"z.dict"};
    std::u16string unreadable;
    bool unpacks = false;  // extract is reached
  } cases[] = {
      {"archive digest", {"z", 2, true, false, "http://dl/x", std::nullopt, "bad"}},
      {"archive unreadable", {"z", 2, true}, true, 0, {u"z.dict"}, folder + u"z.zip"},
      {"unpack fails", {"z", 2, true}, true, 0x900, {}, u"", true},
      {"dictionary file digest",
       {"z", 2, true, false, "http://dl/x", "bad"},
       true,
       0,
       {u"readme.txt", u"z.dict"},
       u"",
       true},
      {"plain file digest", {"z", 2, false, false, "http://dl/x", "bad"}},
      {"download failed", {"z", 2, true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    commands.clear();
    downloads.clear();
    extracted.clear();
    deleted.clear();
    removed.clear();
    installed = {{"z", 1}};
    extract_result = c.extract_result;
    unpacked = c.unpacked;
    unreadable = {c.unreadable};
    mgr->RequestNormalDictConfig(false);
    Reply(kEventNormalDictList, {c.item}, 60);
    Finish(0, c.download_ok);
    EXPECT_EQ(extracted.size(), c.unpacks ? 1u : 0u);
    EXPECT_EQ(deleted.size(), c.item.archive && c.download_ok ? 1u : 0u);
    EXPECT_EQ(removed, std::vector<std::u16string>{folder});
    const auto updates = Sent(Input::DICT_UPDATE);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(Names(updates[0]), (std::vector<std::pair<std::string, int32_t>>{{"z", 1}}));
  }
}

TEST_F(DictUpdateTest, MatchingDigestsInstallWithoutRemovingAnything) {
  installed = {{"z", 1}};
  unpacked = {u"sub\\z.dict", u"Z.DICT"};  // the top-level file named after it is checked
  mgr->RequestNormalDictConfig(false);
  Reply(kEventNormalDictList, {{"z", 2, true}, {"p", 1}, {"q", 1, false, false, "u", ""}}, 60);
  unreadable = {u"C:\\users\\u\\Veltrix\\Pavoke\\Dict\\z\\2\\sub\\z.dict"};
  for (size_t i = 0; i < 3; ++i) Finish(i, true);
  EXPECT_TRUE(removed.empty());
  const auto updates = Sent(Input::DICT_UPDATE);
  ASSERT_EQ(updates.size(), 1u);
  using N = std::vector<std::pair<std::string, int32_t>>;
  EXPECT_EQ(Names(updates[0]), (N{{"z", 2}, {"p", 1}, {"q", 1}}));  // q: no md5 listed
}

// Names that Windows resolves to an installed dictionary's folder, or to a device.
TEST_F(DictUpdateTest, NamesAliasingInstalledFoldersChangeNothing) {
  installed = {{"sys_phrase", 3}, {"cell_city", 2}};
  mgr->RequestNormalDictConfig(false);
  Reply(kEventNormalDictList,
        {{"SYS_PHRASE", 3},
         {"cell_city.", 2},
         {"sys_phrase ", 9},
         {"CON.dict", 1},
         {"Nul", 1},
         {"CELL_CITY", 1}},
        60);
  EXPECT_TRUE(downloads.empty());
  EXPECT_TRUE(folders.empty());
  EXPECT_TRUE(removed.empty());
  const auto updates = Sent(Input::DICT_UPDATE);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(Names(updates[0]),
            (std::vector<std::pair<std::string, int32_t>>{{"sys_phrase", 3}, {"cell_city", 2}}));
}

TEST_F(DictUpdateTest, NewerVersionInAnotherCaseReplacesTheInstalledEntry) {
  installed = {{"sys_phrase", 3}};
  mgr->RequestNormalDictConfig(false);
  // The installed entry, kept for one item and for the failed other, is reported once.
  Reply(kEventNormalDictList, {{"SYS_PHRASE", 4}, {"sys_phrase", 3}}, 60);
  ASSERT_EQ(downloads.size(), 1u);
  EXPECT_EQ(downloads[0].localIndex, 0);
  Finish(0, false);
  auto updates = Sent(Input::DICT_UPDATE);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(Names(updates[0]), (std::vector<std::pair<std::string, int32_t>>{{"sys_phrase", 3}}));

  commands.clear();
  mgr->RequestNormalDictConfig(false);
  Reply(kEventNormalDictList, {{"SYS_PHRASE", 4}}, 60);
  Finish(1, true);
  updates = Sent(Input::DICT_UPDATE);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(Names(updates[0]), (std::vector<std::pair<std::string, int32_t>>{{"SYS_PHRASE", 4}}));
}

TEST_F(DictUpdateTest, RepeatedItemsDownloadOnceAndCompleteTheRound) {
  mgr->RequestNormalDictConfig(false);
  Reply(kEventNormalDictList,
        {{"a", 2}, {"a", 2, false, false, "http://other/"}, {"A", 2}, {"a", 2}, {"b", 1}}, 60);
  ASSERT_EQ(downloads.size(), 2u);
  EXPECT_EQ(downloads[0].url, u"http://dl/xa");
  Finish(0, true);
  Finish(1, true);
  const auto updates = Sent(Input::DICT_UPDATE);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(Names(updates[0]), (std::vector<std::pair<std::string, int32_t>>{{"a", 2}, {"b", 1}}));
}

// A small volume and long lists at the byte cap: the cycle stops at its byte budget or at the
// volume's reserve, whichever comes first, and the rest waits for a later cycle. The installed
// dictionary is kept, and of every download that was cut nothing stays on the volume.
TEST_F(DictUpdateTest, ACycleStopsAtItsBudgetOrTheVolumesReserve) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  constexpr uint64_t kCap = 512 * kMiB;
  struct Case {
    const char* what;
    uint64_t volume;      // free at the start
    uint64_t cycle_max;   // 0: none
    uint64_t reserve;     // 0: none
    uint64_t unpacks_to;  // 0: plain files
    int items;
    size_t started;    // transfers that began
    size_t installed;  // of them, installed
  };
  const Case cases[] = {
      // The third transfer meets the reserve at its first chunk.
      {"9,999 items on a volume of 1.5 GiB", 1536 * kMiB, 0, kCap, 0, 9999, 3, 2},
      // Two items spend it exactly: the third never starts.
      {"the cycle's budget before the volume's reserve", 8192 * kMiB, 1024 * kMiB, kCap, 0, 50, 2,
       2},
      {"the budget one byte past an item", 8192 * kMiB, kCap + 1, kCap, 0, 50, 2, 1},
      // The second archive would unpack past the reserve: refused before it is written.
      {"archives that unpack past the reserve", 1228 * kMiB, 0, kCap, 511 * kMiB, 30, 2, 1},
  };
  std::atomic<uint64_t> free_bytes{0};
  // What an admitted archive unpacks takes its room.
  env.extract = [&, unpack = env.extract](const std::u16string& zip, const std::u16string& folder,
                                          const std::function<bool(uint64_t)>& admit,
                                          std::vector<std::u16string>* written) {
    const int code = unpack(zip, folder, admit, written);
    if (code == 0) free_bytes -= unpacked_bytes;
    return code;
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    commands.clear();
    downloads.clear();
    removed.clear();
    free_bytes = k.volume;
    env.free_space = [&](const std::u16string& folder, uint64_t* out) {
      EXPECT_EQ(folder, u"C:\\users\\u\\Veltrix\\Pavoke");
      *out = free_bytes.load();
      return true;
    };
    env.cycle_max_bytes = k.cycle_max;
    env.free_space_reserve_bytes = k.reserve;
    env.max_download_bytes = kCap;
    unpacked_bytes = k.unpacks_to;
    Remake();
    installed = {{"base", 1}};
    std::vector<Listed> items;
    for (int i = 0; i < k.items; ++i)
      items.push_back({"d" + std::to_string(i), 1, k.unpacks_to > 0});
    items.push_back({"base", 1});
    mgr->RequestNormalDictConfig(false);
    Reply(kEventNormalDictList, items, 60);
    while (hub->queuedCount() > 0) hub->dispatchAllEvent();
    ASSERT_EQ(downloads.size(), static_cast<size_t>(k.items));
    // Each transfer writes its body in 4 MiB chunks, asking after each; a transfer that is cut
    // deletes what it wrote. An archive is deleted once unpacked.
    size_t started = 0;
    size_t completed = 0;
    uint64_t lowest = free_bytes.load();
    for (size_t i = 0; i < downloads.size(); ++i) {
      if (!Begin(i)) {
        End(i, false);
        continue;
      }
      ++started;
      const uint64_t packed = k.unpacks_to > 0 ? 5 * kMiB : kCap;
      uint64_t written = 0;
      bool ok = true;
      while (ok && written < packed) {
        written += 4 * kMiB;
        free_bytes -= 4 * kMiB;
        lowest = std::min(lowest, free_bytes.load());
        ok = downloads[i].onData(written);
      }
      // A cut transfer's file is deleted, and so is an archive once it is unpacked.
      if (!ok || k.unpacks_to > 0) free_bytes += written;
      End(i, ok);
      completed += ok ? 1 : 0;
    }
    EXPECT_EQ(started, k.started);
    EXPECT_EQ(completed, k.unpacks_to > 0 ? k.started : k.installed);
    EXPECT_GE(lowest + 4 * kMiB, k.reserve);
    EXPECT_GE(free_bytes.load(), k.reserve);
    const auto updates = Sent(Input::DICT_UPDATE);
    ASSERT_EQ(updates.size(), 1u);
    size_t announced = 0;
    bool base = false;
    for (const DictItem& d : updates[0].dict_list()) {
      base = base || d.name() == "base";
      announced += d.name() != "base" ? 1 : 0;
    }
    EXPECT_TRUE(base);
    // An archive is unpacked only when admitted; the download that completed without its
    // archive fitting is removed like any failed check.
    EXPECT_EQ(announced, k.installed);
    EXPECT_EQ(removed.size(), started - k.installed);

    // A later cycle starts afresh.
    mgr->RequestNormalDictConfig(false);
    Reply(kEventNormalDictList, items, 60);
    ASSERT_GT(downloads.size(), static_cast<size_t>(k.items));
    EXPECT_TRUE(Begin(k.items));
  }
}

// A run that ends while its cycle still waits for a download stores what it installed; the next
// run asks at once, and once the converter server has said what it has, announces it, removes
// it (something newer is installed by now), or forgets it (it is installed after all).
TEST_F(DictUpdateTest, WhatARunInstalledButNeverAnnouncedIsSettledAtTheNextStart) {
  using N = std::vector<std::pair<std::string, int32_t>>;
  std::map<std::string, std::string> bytes;
  env.get_bytes = [&](const std::string& key) { return bytes.count(key) ? bytes[key] : ""; };
  env.set_bytes = [&](const std::string& key, const std::string& value) { bytes[key] = value; };
  const struct {
    const char* what;
    std::vector<Installed> at_restart;
    N announced;  // empty: no DICT_UPDATE
    bool removed;
  } cases[] = {
      {"the converter server still has the old version", {{"a", 1}}, {{"a", 2}}, false},
      {"it has a newer one by now", {{"a", 3}}, {}, true},
      {"it has this one", {{"a", 2}}, {}, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    bytes.clear();
    commands.clear();
    downloads.clear();
    removed.clear();
    tasks.clear();
    installed = {{"a", 1}};
    Remake();
    mgr->RequestNormalDictConfig(false);
    Reply(kEventNormalDictList, {{"a", 2}, {"b", 1}}, 3600);
    Finish(0, true);  // b is still on its way when the run ends
    EXPECT_TRUE(bytes[kNormalDictUnannouncedKey].empty());
    port->now += 2000;  // stored a moment later, once for every download of that moment
    hub->onDelayTimer();
    hub->dispatchAllEvent();
    ASSERT_FALSE(bytes[kNormalDictUnannouncedKey].empty());
    ASSERT_TRUE(Sent(Input::DICT_UPDATE).empty());

    installed = k.at_restart;
    Remake();
    tasks.clear();
    mgr->Start();  // the normal list is not due for an hour
    ASSERT_FALSE(tasks.empty());
    EXPECT_EQ(tasks[0].sub, 5);
    const auto updates = Sent(Input::DICT_UPDATE);
    if (k.announced.empty()) {
      EXPECT_TRUE(updates.empty());
    } else {
      ASSERT_EQ(updates.size(), 1u);
      EXPECT_EQ(Names(updates[0]), k.announced);
    }
    const std::u16string folder = u"C:\\users\\u\\Veltrix\\Pavoke\\Dict\\a\\2\\";
    EXPECT_EQ(std::count(removed.begin(), removed.end(), folder), k.removed ? 1 : 0);
    EXPECT_TRUE(bytes[kNormalDictUnannouncedKey].empty());
    // The reply that follows does not download it again.
    const size_t before = downloads.size();
    Reply(kEventNormalDictList, {{"a", 2}}, 3600);
    EXPECT_EQ(downloads.size(), before);
  }
}

// A new cycle that lists another version drops the queued download of the old one; what the
// old cycle still installs is announced at the end of the new one.
TEST_F(DictUpdateTest, DownloadsOfAnEarlierCycleAreAnnouncedOrDropped) {
  installed = {{"a", 1}};
  mgr->RequestNormalDictConfig(false);
  Reply(kEventNormalDictList, {{"a", 2}, {"b", 1}}, 60);
  ASSERT_EQ(downloads.size(), 2u);
  Reply(kEventNormalDictList, {{"a", 3}}, 60);
  ASSERT_EQ(downloads.size(), 3u);
  Finish(0, true);  // a v2 of the old cycle: still queued, so dropped without a transfer
  Finish(1, true);  // b v1 of the old cycle
  EXPECT_EQ(folders.size(), 1u);
  EXPECT_TRUE(Sent(Input::DICT_UPDATE).empty());
  Finish(2, true);
  const auto updates = Sent(Input::DICT_UPDATE);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(Names(updates[0]), (std::vector<std::pair<std::string, int32_t>>{{"a", 3}, {"b", 1}}));
  EXPECT_TRUE(removed.empty());
}

// A version passed by a newer reply and then listed again runs when its turn comes; the one
// that passed it is dropped in its turn.
TEST_F(DictUpdateTest, AVersionListedAgainAfterBeingPassedStillRuns) {
  installed = {{"a", 1}};
  mgr->RequestNormalDictConfig(false);
  Reply(kEventNormalDictList, {{"a", 2}}, 60);
  Reply(kEventNormalDictList, {{"a", 3}}, 60);
  Reply(kEventNormalDictList, {{"a", 2}}, 60);
  ASSERT_EQ(downloads.size(), 2u);
  EXPECT_TRUE(Begin(0));
  End(0, true);
  EXPECT_FALSE(Begin(1));
  End(1, false);
  EXPECT_EQ(folders, std::vector<std::u16string>{u"C:\\users\\u\\Veltrix\\Pavoke\\Dict\\a\\2\\"});
  const auto updates = Sent(Input::DICT_UPDATE);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(Names(updates[0]), (std::vector<std::pair<std::string, int32_t>>{{"a", 2}}));
}

// A reply that comes while the downloads of the previous one run (the business library ready
// twice, a manual request, a download outlasting the interval) takes them over.
TEST_F(DictUpdateTest, ASecondReplyTakesOverTheRunningDownloads) {
  installed = {{"a", 1}};
  mgr->RequestNormalDictConfig(false);
  Reply(kEventNormalDictList, {{"a", 2}, {"b", 1}}, 60);
  ASSERT_EQ(downloads.size(), 2u);
  Finish(0, true);  // a v2 ends before the second reply; the converter server still has v1
  mgr->RequestNormalDictConfig(true);
  Reply(kEventNormalDictListManual, {{"c", 1}, {"b", 1}, {"a", 2}}, 60);
  // The reply ended the first cycle, which announced the a v2 it installed.
  using N = std::vector<std::pair<std::string, int32_t>>;
  ASSERT_EQ(Sent(Input::DICT_UPDATE).size(), 1u);
  EXPECT_EQ(Names(Sent(Input::DICT_UPDATE)[0]), (N{{"a", 2}}));
  // c is new, b is on its way, and a v2 is installed already: its folder is left alone.
  ASSERT_EQ(downloads.size(), 3u);
  EXPECT_EQ(downloads[2].url, u"http://dl/xc");
  EXPECT_EQ(folders.size(), 1u);  // b's folder stays as its transfer made it
  Finish(2, true);
  EXPECT_EQ(Sent(Input::DICT_UPDATE).size(), 1u);
  Finish(1, true);  // b of the first reply counts for this one, at its new index
  EXPECT_EQ(folders.size(), 3u);
  EXPECT_TRUE(removed.empty());
  const auto updates = Sent(Input::DICT_UPDATE);
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(Names(updates[1]), (N{{"a", 2}, {"c", 1}, {"b", 1}}));
}

// The download ends after the next list request went out and before its reply: the reply,
// made from the installed list of before, names the version again. It is taken as done; its
// folder is never made again or removed, and it is announced once.
TEST_F(DictUpdateTest, ADownloadThatEndsBetweenRequestAndReplyIsKeptAndAnnouncedOnce) {
  installed = {{"sys_phrase", 3}};
  mgr->RequestNormalDictConfig(false);
  Reply(kEventNormalDictList, {{"sys_phrase", 4}}, 60);
  ASSERT_EQ(downloads.size(), 1u);
  mgr->RequestNormalDictConfig(false);  // the converter server still has version 3
  Finish(0, true);
  using N = std::vector<std::pair<std::string, int32_t>>;
  ASSERT_EQ(Sent(Input::DICT_UPDATE).size(), 1u);
  EXPECT_EQ(Names(Sent(Input::DICT_UPDATE)[0]), (N{{"sys_phrase", 4}}));
  Reply(kEventNormalDictList, {{"sys_phrase", 4}}, 60);
  EXPECT_EQ(downloads.size(), 1u);
  EXPECT_EQ(folders.size(), 1u);
  EXPECT_TRUE(removed.empty());
  EXPECT_EQ(Sent(Input::DICT_UPDATE).size(), 1u);

  // Once the converter server lists it, the next cycles compare with that as before; a newer
  // version that fails leaves version 4 alone.
  installed = {{"sys_phrase", 4}};
  mgr->RequestNormalDictConfig(false);
  Reply(kEventNormalDictList, {{"sys_phrase", 5}}, 60);
  ASSERT_EQ(downloads.size(), 2u);
  Finish(1, false);
  ASSERT_EQ(Sent(Input::DICT_UPDATE).size(), 2u);
  EXPECT_EQ(Names(Sent(Input::DICT_UPDATE)[1]), (N{{"sys_phrase", 4}}));
  EXPECT_EQ(removed,
            std::vector<std::u16string>{u"C:\\users\\u\\Veltrix\\Pavoke\\Dict\\sys_phrase\\5\\"});
}

// A reply naming a newer version every second for 30 s, on one worker whose transfers take
// 2.5 s: each reply ends the cycle before it and announces what finished, the versions passed
// while queued are dropped without a transfer, every announced list names one version, and
// nothing that finished is left unannounced on disk.
TEST_F(DictUpdateTest, AReplyThatKeepsChangingStillAnnouncesWhatFinished) {
  installed = {{"sys_phrase", 1}};
  std::deque<size_t> queue;
  std::optional<size_t> running;
  int ends = 0;
  std::vector<int32_t> installed_here;
  size_t dropped = 0;
  const auto work = [&](int tick) {
    if (running && tick >= ends) {
      End(*running, true);
      installed_here.push_back(2 + static_cast<int32_t>(*running));
      running.reset();
    }
    while (!running && !queue.empty()) {
      const size_t next = queue.front();
      queue.pop_front();
      if (Begin(next)) {
        running = next;
        ends = tick + 5;
      } else {
        End(next, false);
        ++dropped;
      }
    }
  };
  for (int tick = 0; tick < 60; ++tick) {  // half seconds
    if (tick % 2 == 0) {
      mgr->RequestNormalDictConfig(false);
      Reply(kEventNormalDictList, {{"sys_phrase", 2 + tick / 2}}, 60);
      ASSERT_EQ(downloads.size(), static_cast<size_t>(tick / 2 + 1));
      queue.push_back(downloads.size() - 1);
    }
    work(tick);
  }
  ASSERT_GE(installed_here.size(), 10u);
  EXPECT_GE(dropped, 10u);
  const auto updates = Sent(Input::DICT_UPDATE);
  ASSERT_GE(updates.size(), 10u);
  std::set<int32_t> announced;
  for (const Input& update : updates) {
    ASSERT_EQ(update.dict_list_size(), 1);
    EXPECT_GE(update.dict_list(0).version(), announced.empty() ? 2 : *announced.rbegin());
    announced.insert(update.dict_list(0).version());
  }
  // The list stops changing: its last version finishes and is announced.
  for (int tick = 60; running || !queue.empty(); ++tick) work(tick);
  ASSERT_EQ(Sent(Input::DICT_UPDATE).size(), updates.size() + 1);
  EXPECT_EQ(Names(Sent(Input::DICT_UPDATE).back()),
            (std::vector<std::pair<std::string, int32_t>>{{"sys_phrase", 31}}));
  // Each version installed here was announced, or removed once a newer one was.
  for (int32_t v : installed_here) {
    const std::u16string folder = u"C:\\users\\u\\Veltrix\\Pavoke\\Dict\\sys_phrase\\" +
                                  platform::Utf8ToUtf16(std::to_string(v)) + u"\\";
    EXPECT_TRUE(announced.count(v) || v == 31 ||
                std::find(removed.begin(), removed.end(), folder) != removed.end())
        << v;
  }
}

// The reply's items are handled a slice per event, so that the hub's other messages come in
// between; a reply over the limit is refused whole, also when its items are large.
TEST_F(DictUpdateTest, LongRepliesGoInSlicesAndTooLongOnesAreRefused) {
  env.max_list_items = 300;
  env.items_per_slice = 64;
  Remake();
  const auto many = [](size_t count, size_t name_size) {
    std::vector<Listed> items;
    for (size_t i = 0; i < count; ++i) {
      std::string name = "d" + std::to_string(i);
      name.resize(std::max(name.size(), name_size), 'x');
      items.push_back({name, 1});
    }
    return items;
  };
  mgr->RequestNormalDictConfig(false);
  Reply(kEventNormalDictList, many(300, 1), 60);
  size_t passes = 1;
  std::vector<size_t> seen = {downloads.size()};
  while (hub->queuedCount() > 0) {
    hub->dispatchAllEvent();
    seen.push_back(downloads.size());
    ++passes;
  }
  EXPECT_EQ(seen, (std::vector<size_t>{64, 128, 192, 256, 300}));
  for (size_t i = 0; i < 300; ++i) Finish(i, i % 2 == 0);
  const auto updates = Sent(Input::DICT_UPDATE);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].dict_list_size(), 150);

  const struct {
    size_t count;
    size_t name_size;
    bool refused;
  } cases[] = {{301, 1, true}, {301, 240, true}, {1000, 1, true}, {300, 240, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " items");
    downloads.clear();
    store.clear();
    mgr->RequestNormalDictConfig(false);
    Reply(kEventNormalDictList, many(c.count, c.name_size), 60);
    while (hub->queuedCount() > 0) hub->dispatchAllEvent();
    EXPECT_EQ(downloads.size(), c.refused ? 0u : c.count);
    // Refused like a reply that did not parse: asked again after the shortest wait.
    EXPECT_EQ(store[kNormalDictNextUpdateTimeKey],
              static_cast<uint64_t>(kNow + (c.refused ? 300 : 60)));
  }
}

// Counted without parsing: over the limit by one item, small or large, or the other list's
// message; other fields and broken tails do not count.
TEST(DictListReply, ItemsAreCountedUpToTheLimit) {
  const auto normal = [](int items, size_t name_size) {
    pavoke::update::GetImeDictListConfigResp reply;
    for (int i = 0; i < items; ++i) reply.add_dictitemlist()->set_name(std::string(name_size, 'n'));
    reply.set_interval(60);
    return reply.SerializeAsString();
  };
  pavoke::update::GetImeNewHotDictConfigResp hot;
  for (int i = 0; i < 11; ++i) hot.add_dictitem()->set_version(i);
  const std::string hot_bytes = hot.SerializeAsString();
  const std::string broken = normal(10, 4) + std::string("\x0a\xff\xff", 3);
  const struct {
    std::string bytes;
    bool fits;
  } cases[] = {
      {"", true},
      {normal(0, 1), true},
      {normal(9, 1), true},
      {normal(10, 1), true},
      {normal(11, 1), false},
      {normal(11, 100000), false},
      {normal(10, 100000), true},
      {hot_bytes, false},
      {broken, true},
      {std::string(64, '\xff'), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        DictUpdateMgr::ListReplyFits(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), 10),
        c.fits)
        << c.bytes.size() << " bytes";
  }
  EXPECT_TRUE(DictUpdateMgr::ListReplyFits(nullptr, 5, 0));
}

TEST_F(DictUpdateTest, StartRequestsDueListsAndWaitsForOthersWithoutFiringEarly) {
  store[kNormalDictNextUpdateTimeKey] = kNow - 1;
  store[kHotDictNextUpdateTimeKey] = kNow + 60 * 86400;  // longer than one timer can wait
  mgr->Start();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].sub, 5);
  // The hot check fires early (the wait was capped), finds its list not due and re-arms.
  while (port->armed && tasks.size() == 1 && now < kNow + 60 * 86400) {
    const uint32_t step = *port->armed;
    port->now = port->armed_at + step;
    now += step / 1000;
    hub->onDelayTimer();
    hub->dispatchAllEvent();
  }
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[1].sub, 6);
  EXPECT_GE(now, kNow + 60 * 86400);
}

TEST_F(DictUpdateTest, HotCycleUsesHotTypeAndEvents) {
  installed = {};
  mgr->RequestHotDictConfig(false);
  auto* p = new GetHotDictInfoResp;
  auto* item = p->rsp.add_dictitem();
  item->set_name("h");
  item->set_version(1);
  item->mutable_full()->set_cdnurl("http://dl/h");
  p->rsp.set_interval(10);
  hub->postEvent({kEventHotDictList, 0, p});
  hub->dispatchAllEvent();
  EXPECT_EQ(store[kHotDictNextUpdateTimeKey], static_cast<uint64_t>(kNow + 10));
  ASSERT_EQ(downloads.size(), 1u);
  EXPECT_FALSE(downloads[0].isNormal);
  Finish(0, true);
  const auto updates = Sent(Input::DICT_UPDATE);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].update_type(), sorq::commands::UpdateTypeHot);
}

TEST_F(DictUpdateTest, RegisteringTwiceDoesNotDoubleEvents) {
  mgr->RegisterEvents();
  hub->postEvent({kEventDictDelete, 0, nullptr});
  hub->dispatchAllEvent();
  EXPECT_EQ(Sent(Input::DICT_DEL).size(), 1u);
}

TEST(DictName, SafeNames) {
  for (const char* ok : {"cell", "词库", "a.b", "..a", "a b", "COM0", "COM10", "CONSOLE", "auxx.d",
                         "nul_words", ".con"}) {
    EXPECT_TRUE(IsSafeDictName(ok)) << ok;
  }
  for (const char* bad : {"",         ".",        "..",         "a/b",         "a\\b",  "c:",
                          "x\x01",    "\x7f",     "cell_city.", "sys_phrase ", "a. ",   "CON",
                          "con",      "CON.dict", "Nul.tar.gz", "aux",         "PRN.x", "COM1",
                          "lpt9.txt", "CON .txt", "CONIN$",     "conout$.a"}) {
    EXPECT_FALSE(IsSafeDictName(bad)) << bad;
  }
}

TEST(DictName, KeysIgnoreCaseAsWindowsDoes) {
  EXPECT_EQ(DictNameKey("sys_Phrase"), DictNameKey("SYS_PHRASE"));
  EXPECT_EQ(DictNameKey("\xC3\xA9t\xC3\xA9"), DictNameKey("\xC3\x89T\xC3\x89"));  // été, ÉTÉ
  EXPECT_EQ(DictNameKey("词库"), u"词库");
  EXPECT_NE(DictNameKey("cell_city"), DictNameKey("cell_city."));
  EXPECT_NE(DictNameKey("a1"), DictNameKey("a2"));
}

}  // namespace
}  // namespace pavoke::app
