/*
 * Keeps the normal and the hot dictionary list up to date: requests a list, downloads what is
 * newer than the installed versions and reports the result to the converter server. Each list has
 * a Cycle that OnReply restarts, HandleItems works through in slices and OnDownloaded advances,
 * until `done` reaches `expected` and Announce sends DICT_UPDATE. Replies, slices, finished
 * downloads and timers come in through eventProc. Folder work runs in the request's callbacks,
 * which hand their result back in a shared InstallOutcome. Installed but unannounced versions are
 * saved, so that a later run can announce them.
 */
#include "app/DictUpdate/dict_update_mgr.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <map>
#include <set>

#include "app/DictUpdate/dict_install.h"
#include "app/base/log.h"
#include "app/base/qvkv_utils.h"
#include "app/http_client/http_client.h"
#include "ime/base/string_conv.h"
#include "ime/base/wide_string.h"
#include "platform/utf.h"

namespace pavoke::app {

namespace {

using pavoke::update::ImeDictItem;
using sorq::commands::DictItem;
using sorq::commands::Input;
using sorq::commands::Output;

constexpr char kModule[] = "DictUpdate";
constexpr char kEventProc[] = "DictUpdateMgr::eventProc";
constexpr int32_t kNormalFeatureFlags = 103;
constexpr int32_t kHotFeatureFlags = 175;
constexpr int32_t kSubNormal = 5;
constexpr int32_t kSubHot = 6;
// Longest wait one delayed event carries; a longer one is re-checked and re-armed.
constexpr uint64_t kMaxDelayMs = 0xFFFFFFFFull;
// Event 13's flag that stores the unannounced versions (1 and 0 check the lists).
constexpr int64_t kSaveNormalFlag = 2;
constexpr int64_t kSaveHotFlag = 3;
constexpr uint32_t kSaveDelayMs = 2000;

// Zero or a negative value stands for no time and gives an empty string.
std::string LocalTime(int64_t seconds) {
  if (seconds <= 0) return "";
  const time_t t = static_cast<time_t>(seconds);
  struct tm local {};
  localtime_r(&t, &local);
  char text[32];
  strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

LocalDictInfo FromInstalled(const DictItem& item) {
  return LocalDictInfo{item.name(),      item.version(), item.id(),         item.build_in(),
                       item.dict_type(), item.md5(),     item.update_time()};
}

void ToDictItem(const LocalDictInfo& info, DictItem* item) {
  item->set_name(info.name);
  item->set_version(info.version);
  item->set_id(info.id);
  item->set_build_in(info.build_in);
  item->set_dict_type(static_cast<sorq::commands::DictType>(info.dict_type));
  item->set_md5(info.md5);
  item->set_update_time(info.update_time);
}

// Both list requests have the same setters, so one body serves them; only the message type and the
// feature flags differ.
template <typename Request>
std::string BuildListRequest(const Output& installed, int32_t feature_flags) {
  Request req;
  req.set_expecteddevicetype(pavoke::update::DeviceTypeWin);
  req.set_engineversion(installed.engine_version());
  req.set_celldictcompatibleversion(installed.cell_dict_version());
  req.set_featureflags(feature_flags);
  for (const DictItem& item : installed.dict_list()) {
    auto* client = req.add_clientdicts();
    client->set_name(item.name());
    client->set_version(item.version());
  }
  return req.SerializeAsString();
}

}  // namespace

DictUpdateMgr::DictUpdateMgr(Env env) : env_(std::move(env)) {}

// Once the events are unregistered, the timer of a delayed save can no longer reach this object,
// so a save that is still due is written here at once.
DictUpdateMgr::~DictUpdateMgr() {
  unregEvents(regs_);
  if (normal_save_due_) SaveUnannounced(List::kNormal, false);
  if (hot_save_due_) SaveUnannounced(List::kHot, false);
}

// Covers the whole id range between the two constants; an event handled in eventProc has to lie
// inside it to be delivered.
void DictUpdateMgr::RegisterEvents() {
  for (int32_t id = kEventNormalDictList; id <= kEventDictDelete; ++id) {
    env_.hub->regEventProc(regs_, id, this);
  }
}

void DictUpdateMgr::Start() {
  const uint64_t now = static_cast<uint64_t>(env_.now());
  for (List list : {List::kNormal, List::kHot}) {
    // Without a stored time this stays 0, which is before now, so the list is requested at once.
    uint64_t due = 0;
    env_.get_due(list == List::kNormal ? kNormalDictNextUpdateTimeKey : kHotDictNextUpdateTimeKey,
                 &due);
    // Loaded before the test below, because leftovers from an earlier run cause a request even
    // when the list is not due yet, and Request is what announces them.
    LoadUnannounced(list);
    if (due < now || HasUnannounced(cycle(list))) {
      Request(list, false);
    } else {
      ScheduleCheck(list, due);
    }
  }
}

void DictUpdateMgr::RequestNormalDictConfig(bool manual) { Request(List::kNormal, manual); }
void DictUpdateMgr::RequestHotDictConfig(bool manual) { Request(List::kHot, manual); }

void DictUpdateMgr::ScheduleCheck(List list, uint64_t due) {
  const uint64_t now = static_cast<uint64_t>(env_.now());
  // A time already past gives a delay of 0. A wait of 60 days would be 5184000000 ms and is cut to
  // 4294967295 ms, about 49.7 days; OnCheckDue then arms a timer for the rest.
  const uint64_t delay_ms = due > now ? std::min((due - now) * 1000, kMaxDelayMs) : 0;
  env_.hub->delayPostEvent(static_cast<uint32_t>(delay_ms), kEventDictCheckDue,
                           list == List::kNormal ? 1 : 0, nullptr);
}

void DictUpdateMgr::OnCheckDue(List list) {
  // A check can fire before its list is due (a wait longer than one delay can carry, or a
  // schedule replaced by a later reply): it re-arms for the rest.
  uint64_t due = 0;
  if (env_.get_due(list == List::kNormal ? kNormalDictNextUpdateTimeKey : kHotDictNextUpdateTimeKey,
                   &due) &&
      due > static_cast<uint64_t>(env_.now())) {
    ScheduleCheck(list, due);
    return;
  }
  Request(list, false);
}

// Refreshes the installed entries, drops remembered installs that the converter server already
// lists, announces leftovers and then asks for the new list. The order matters: pruning and
// Announce both compare against the fresh `c.local`.
void DictUpdateMgr::Request(List list, bool manual) {
  const bool normal = list == List::kNormal;
  Cycle& c = cycle(list);
  c.results.clear();

  Input input;
  input.set_type(Input::GET_DICT_INFO);
  input.set_update_type(normal ? sorq::commands::UpdateTypeGeneral : sorq::commands::UpdateTypeHot);
  Output installed;
  if (!env_.send_command(input, &installed)) {
    // Without the installed list every dictionary would look new and the installed ones
    // would drop out of the next DICT_UPDATE: try again later instead.
    PV_LOG(kLogError, kModule, "DictUpdateMgr::RequestDictConfig",
           "GET_DICT_INFO failed, {} list retried in {} s", normal ? "normal" : "hot",
           env_.min_retry_seconds);
    // A manual request arms no timer when it fails; the automatic schedule goes on by itself.
    if (!manual) {
      ScheduleCheck(list, static_cast<uint64_t>(env_.now()) + env_.min_retry_seconds);
    }
    return;
  }

  std::vector<LocalDictInfo> local;
  local.reserve(installed.dict_list_size());
  for (const DictItem& item : installed.dict_list()) local.push_back(FromInstalled(item));
  SetLocal(c, std::move(local));
  // What the converter server now lists needs no memory of its own; a version this process
  // installed that something newer replaced before it was announced is removed.
  bool pruned = false;
  for (auto it = c.finished.begin(); it != c.finished.end();) {
    const int32_t at = FindInstalled(c, it->second.info.name);
    const int32_t listed = at >= 0 ? c.local[at].version : -1;
    // With version 5 remembered: if 4 or nothing is listed, the entry stays; if 5 is listed, it is
    // forgotten and its folder kept; if 7 is listed, it is forgotten, and folder 5 is removed
    // unless it had been announced.
    if (listed < it->first.second) {
      ++it;
      continue;
    }
    if (!it->second.announced && listed > it->first.second) {
      env_.remove_folder(DictRoot() + platform::Utf8ToUtf16(it->second.info.name) + u"\\" +
                             platform::Utf8ToUtf16(std::to_string(it->first.second)) + u"\\",
                         DictRoot());
    }
    // The saved record holds unannounced entries only, so erasing an announced one needs no new
    // save.
    pruned = pruned || !it->second.announced;
    it = c.finished.erase(it);
  }
  if (pruned) SaveUnannounced(list, false);
  // Between cycles (an earlier run's, or one that ended before its last downloads did), what
  // is still unannounced goes out now.
  if ((c.expected < 0 || c.completed) && HasUnannounced(c)) Announce(list);
  // Built from the list fetched above, so a version announced just now is not in it. If the reply
  // offers that version again, HandleItem finds it in `finished` and does not download it twice.
  const std::string request = normal ? BuildListRequest<pavoke::update::GetImeDictListConfigReq>(
                                           installed, kNormalFeatureFlags)
                                     : BuildListRequest<pavoke::update::GetImeNewHotDictConfigReq>(
                                           installed, kHotFeatureFlags);
  PV_LOG(kLogInfo, kModule, "DictUpdateMgr::RequestDictConfig",
         "request {} dict list, {} installed, manual={}", normal ? "normal" : "hot", c.local.size(),
         manual);
  env_.start_task(normal ? kSubNormal : kSubHot, request, manual ? 1 : 0);
}

void DictUpdateMgr::eventProc(int32_t id, int64_t flag, EventParam* param) {
  switch (id) {
    case kEventNormalDictList:
    case kEventNormalDictListManual:
      // The same event id carries either a complete reply or a slice that continues one; the
      // parameter's type tells them apart.
      if (auto* reply = dynamic_cast<GetDictInfoResp*>(param)) {
        OnReply(List::kNormal, id == kEventNormalDictListManual, reply->rsp.mutable_dictitemlist(),
                reply->rsp.has_interval(), reply->rsp.interval());
      } else if (auto* slice = dynamic_cast<ReplySlice*>(param)) {
        // A slice posted for an earlier reply is dropped, because the newer reply has started its
        // items from the beginning.
        if (slice->cycle == normal_.number) HandleItems(List::kNormal);
      }
      break;
    case kEventHotDictList:
    case kEventHotDictListManual:
      if (auto* reply = dynamic_cast<GetHotDictInfoResp*>(param)) {
        OnReply(List::kHot, id == kEventHotDictListManual, reply->rsp.mutable_dictitem(),
                reply->rsp.has_interval(), reply->rsp.interval());
      } else if (auto* slice = dynamic_cast<ReplySlice*>(param)) {
        if (slice->cycle == hot_.number) HandleItems(List::kHot);
      }
      break;
    case kEventDictDownloaded:
      if (auto* response = dynamic_cast<QVHttpResponse*>(param)) OnDownloaded(*response);
      break;
    case kEventDictCheckDue:
      if (flag == 1) OnCheckDue(List::kNormal);
      if (flag == 0) OnCheckDue(List::kHot);
      // An immediate save clears the due mark, so a timer event still queued behind it does
      // nothing.
      if (flag == kSaveNormalFlag && normal_save_due_) SaveUnannounced(List::kNormal, false);
      if (flag == kSaveHotFlag && hot_save_due_) SaveUnannounced(List::kHot, false);
      break;
    case kEventDictDelete: {
      Input input;
      input.set_type(Input::DICT_DEL);
      Output output;
      env_.send_command(input, &output);
      break;
    }
    default:
      break;
  }
}

void DictUpdateMgr::OnReply(List list, bool manual,
                            google::protobuf::RepeatedPtrField<ImeDictItem>* items,
                            bool has_interval, uint32_t interval) {
  const bool normal = list == List::kNormal;
  Cycle& c = cycle(list);
  if (items->size() > static_cast<int>(env_.max_list_items)) {
    // Refused whole, as a reply that does not parse: no items, no interval.
    PV_LOG(kLogError, kModule, kEventProc, "{} dict list refused: {} items, more than {}",
           normal ? "normal" : "hot", items->size(), env_.max_list_items);
    // The emptied reply runs on as a list of zero items: the cycle completes at once, and an
    // automatic check comes back after the minimum retry time.
    items->Clear();
    has_interval = false;
  }
  // A reply that replaces a cycle still under way ends it: what finished is announced now, so
  // that a list that keeps changing still installs what it got.
  if (c.expected >= 0 && HasUnannounced(c)) Announce(list);
  // Taken over rather than copied: a long reply is not copied on the UI thread.
  c.server.Clear();
  c.server.Swap(items);
  // Slices and pending downloads carry this number, which is how those of an earlier reply are
  // recognised later.
  ++c.number;
  c.expected = static_cast<int32_t>(c.server.size());
  c.done = 0;
  c.download_outcomes = 0;
  c.next_item = 0;
  c.completed = false;
  c.listed.clear();
  // A new object rather than a reset: callbacks of downloads still running hold the earlier budget
  // and go on charging that one.
  c.budget = std::make_shared<DictBudget>(env_.cycle_max_bytes, env_.free_space_reserve_bytes,
                                          env_.free_space, env_.profile_folder());
  PV_LOG(kLogInfo, kModule, kEventProc, "{} dict list: {} items, interval {}",
         normal ? "normal" : "hot", c.expected, interval);

  // A manual reply leaves the stored due time and its timer as they are.
  if (!manual) {
    // No interval (or a reply that did not parse) must not turn into a request loop.
    const uint32_t wait = has_interval && interval > 0 ? interval : env_.min_retry_seconds;
    const uint64_t due = static_cast<uint64_t>(env_.now()) + wait;
    env_.set_due(normal ? kNormalDictNextUpdateTimeKey : kHotDictNextUpdateTimeKey, due);
    ScheduleCheck(list, due);
  }
  HandleItems(list);
}

void DictUpdateMgr::HandleItems(List list) {
  Cycle& c = cycle(list);
  // Handles at least one item per call, so a slice size of 0 still makes progress, and adds in 64
  // bits so the sum cannot overflow. With 250 items and slices of 100, the calls cover 0 to 99,
  // 100 to 199 and 200 to 249.
  const int32_t end = static_cast<int32_t>(
      std::min<int64_t>(c.expected, int64_t{c.next_item} + std::max(env_.items_per_slice, 1u)));
  while (c.next_item < end) HandleItem(list, c.next_item++);
  if (c.next_item < c.expected) {
    auto* slice = new ReplySlice;
    slice->cycle = c.number;
    env_.hub->postEvent(
        {list == List::kNormal ? kEventNormalDictList : kEventHotDictList, 1, slice});
    return;
  }
  // Needed for a list that is empty or whose items were all settled without a transfer, as no
  // download would arrive to end the cycle.
  CompleteIfDone(list);
}

// Each item must be counted in `done` exactly once: here when it is settled on the spot, in
// DownloadDict when the download cannot begin, or in OnDownloaded. A missed or doubled count would
// keep `done` from matching `expected` at the end, and the cycle would not complete properly.
void DictUpdateMgr::HandleItem(List list, int32_t i) {
  Cycle& c = cycle(list);
  const ImeDictItem& item = c.server[i];
  if (item.del()) {
    ++c.done;
    return;
  }
  // One folder per (name, version), and names that differ only in case share it.
  const DictKey key{DictNameKey(item.name()), item.version()};
  if (!c.listed.insert(key).second) {
    PV_LOG(kLogError, kModule, kEventProc, "dict {} {} listed again, item {} ignored", item.name(),
           item.version(), i);
    ++c.done;
    return;
  }
  const int32_t installed = FindInstalled(c, item.name());
  if (installed >= 0 && item.version() <= c.local[installed].version) {
    // Never downgraded.
    c.results.push_back(c.local[installed]);
    ++c.done;
    return;
  }
  auto finished = c.finished.find(key);
  if (finished != c.finished.end()) {
    // This process installed it already (between the list request and its reply, or in a
    // cycle that a newer reply ended): done, and its folder is left alone.
    PV_LOG(kLogInfo, kModule, kEventProc, "dict {} {} already installed here", item.name(),
           item.version());
    c.results.push_back(finished->second.info);
    ++c.done;
    return;
  }
  // Reached only by a version newer than the installed one and not yet installed here, so an
  // outdated item cannot displace a download that is on its way.
  Supersede(c, key);
  auto running = c.pending.find(key);
  if (running != c.pending.end()) {
    // Still on its way from an earlier reply: it counts in this cycle, for this item, and its
    // folder is left alone.
    PV_LOG(kLogInfo, kModule, kEventProc, "dict {} {} already downloading, taken over", item.name(),
           item.version());
    running->second.item_index = i;
    running->second.local_index = installed;
    // With the current number the download counts for this cycle when it arrives, so `done` is not
    // raised here.
    running->second.cycle = c.number;
    // Listed again after a reply passed it: it runs when its turn comes, unless that came.
    running->second.outcome->superseded = false;
    return;
  }
  DownloadDict(list, item, i, installed);
}

void DictUpdateMgr::DownloadDict(List list, const ImeDictItem& item, int32_t item_index,
                                 int32_t local_index) {
  Cycle& c = cycle(list);
  // Settles the item as a failure: the installed version, if there is one, is reported again.
  // Completion is not tested here, because HandleItems does so after its last slice.
  const auto failed = [&](const char* why) {
    PV_LOG(kLogError, kModule, "DictUpdateMgr::DownloadDict", "dict {} not downloaded: {}",
           item.name(), why);
    KeepInstalled(c, local_index);
    ++c.download_outcomes;
    ++c.done;
  };
  const std::u16string profile = env_.profile_folder();
  // Checked before a path is built from the name, since the name becomes a folder and a file name
  // below.
  if (!IsSafeDictName(item.name())) return failed("unsafe name");
  if (profile.empty()) return failed("no profile folder");

  const std::u16string name = platform::Utf8ToUtf16(item.name());
  const std::u16string root = DictRoot();
  const std::string version = std::to_string(item.version());
  // With the profile folder C:\P, name "abc" and version 3 this gives C:\P\Dict\abc\3\, and an
  // archive is stored in it as abc.zip.
  const std::u16string folder = root + name + u"\\" + platform::Utf8ToUtf16(version) + u"\\";
  if (!ime::WideString(folder.c_str()).IsSafePath()) return failed("unsafe path");

  // Unpacking requires the archive's own digest as well as the algorithm; when either is missing,
  // the download is treated as the dictionary file itself.
  const bool archive = item.full().algorithm() == pavoke::update::CompressionAlgorithmZlib &&
                       !item.full().compressionmd5().empty();
  DictDownload download;
  download.name = item.name();
  download.version = item.version();
  download.md5 = item.md5();
  download.compression_md5 = archive ? item.full().compressionmd5() : "";
  download.folder = folder;
  download.archive = archive;
  download.path = folder + name + (archive ? u".zip" : u"");

  HttpRequest request;
  request.eventId = kEventDictDownloaded;
  // The version travels as the request id; OnDownloaded parses it back and joins it with the name
  // to find the pending entry.
  request.requestId = platform::Utf8ToUtf16(version);
  request.url = item.has_full() ? platform::Utf8ToUtf16(item.full().cdnurl()) : u"";
  request.toFile = true;
  request.timeoutClass = 2;
  request.maxBytes = env_.max_download_bytes;
  request.itemIndex = item_index;
  request.localIndex = local_index;
  request.isNormal = list == List::kNormal;
  request.name = name;
  request.path = download.path;
  if (archive) request.extractDir = folder;

  DictInstallOps ops;
  ops.file_md5 = env_.file_md5;
  ops.extract = env_.extract;
  ops.delete_file = env_.delete_file;
  ops.remove_folder = [remove = env_.remove_folder, root](const std::u16string& f) {
    remove(f, root);
  };
  std::shared_ptr<DictBudget> budget = c.budget;
  // Unpacked bytes are not on disk yet, so they count against the budget and against the free
  // space. With 500 bytes free and a reserve of 200, an archive that unpacks to 400 is refused, as
  // only 300 may be used.
  ops.admit = [budget](uint64_t more) { return budget->Take(more, more, "an archive"); };
  auto outcome = std::make_shared<InstallOutcome>();
  // The folder is made when the transfer starts, not while it waits in the queue: a long
  // list, or a program that ends first, leaves no empty folders behind.
  request.onStart = [reset = env_.reset_folder, folder, root, outcome, budget] {
    // Read only when the transfer's turn comes: until then HandleItem can withdraw the mark, and a
    // transfer already running is not stopped by it. Tested before the budget, so a superseded
    // download does not count as a refusal.
    if (outcome->superseded.load()) return false;
    if (!budget->Start("a download")) return false;
    // Remembered so that a failed response removes the folder only if this transfer had prepared
    // it.
    outcome->started = reset(folder, root);
    return outcome->started;
  };
  // Each chunk is on disk already: the volume keeps its reserve after it.
  request.onData = [budget, charged = uint64_t{0}](uint64_t received) mutable {
    const uint64_t more = received - std::min(received, charged);
    charged = received;
    return budget->Take(more, 0, "a download");
  };
  // Checked and unpacked on the worker, before the response reaches the UI thread.
  request.onComplete = [download, ops, outcome](QVHttpResponse* response) {
    if (response->ok) {
      outcome->installed = InstallDownloadedDict(download, ops);
    } else if (outcome->started) {
      DiscardFailedDownload(download, ops);
    }
    // Set last: OnDownloaded uses `installed` only when this is true, and otherwise treats the
    // download as not installed.
    outcome->checked = true;
  };
  const DictKey key{DictNameKey(item.name()), item.version()};
  // Entered before the download is requested, so that a response finds its entry however soon it
  // comes; a refusal takes it out again.
  c.pending[key] = Pending{item_index, local_index, c.number, outcome,
                           LocalDictInfo{item.name(), item.version(), item.typeid_(), false,
                                         item.dicttype(), item.md5(), 0}};
  if (!env_.download(request)) {
    c.pending.erase(key);
    failed("download refused");
  }
}

void DictUpdateMgr::OnDownloaded(const QVHttpResponse& response) {
  const List list = response.isNormal ? List::kNormal : List::kHot;
  Cycle& c = cycle(list);
  const std::string name = platform::Utf16ToUtf8(response.name);
  const int32_t version = static_cast<int32_t>(
      std::strtol(platform::Utf16ToUtf8(response.requestId).c_str(), nullptr, 10));
  const DictKey key{DictNameKey(name), version};
  auto pending = c.pending.find(key);
  // An entry is used up by its first response, so a second one for the same name and version ends
  // here.
  if (pending == c.pending.end()) {
    PV_LOG(kLogInfo, kModule, kEventProc, "ignore download not asked for : {} {}", name, version);
    return;
  }
  // Copied because the erase below destroys the entry.
  const Pending done = pending->second;
  c.pending.erase(pending);

  bool added = false;
  if (!response.ok) {
    PV_LOG(kLogError, kModule, kEventProc, "DownLoadDict False : {}, retCode:{}",
           platform::Utf16ToUtf8(response.path), response.retCode);
  } else if (!done.outcome->checked) {
    PV_LOG(kLogError, kModule, kEventProc, "download of {} {} was not checked", name, version);
  } else {
    added = done.outcome->installed;
  }
  LocalDictInfo info = done.info;
  info.update_time = env_.now();
  if (added) {
    // Recorded before the cycle is compared, so that an install from an earlier cycle is also
    // announced and saved.
    c.finished[key] = Finished{info, false};
    SaveUnannounced(list, true);
  }
  if (done.cycle != c.number) {
    // A download of an earlier cycle that the current reply did not list again: what it
    // installed is announced at the end of this cycle, or now when that has passed and no
    // other such download is left.
    PV_LOG(kLogInfo, kModule, kEventProc, "download of an earlier cycle : {} {}, installed={}",
           name, version, added);
    if (added && c.completed && c.pending.empty()) Announce(list);
    return;
  }
  if (added) {
    c.results.push_back(info);
  } else {
    // A failed download still reports the version that was installed before and counts as done, so
    // it does not hold up the cycle.
    KeepInstalled(c, done.local_index);
  }
  ++c.download_outcomes;
  ++c.done;
  CompleteIfDone(list);
}

// Looks the name up by its key, so case does not matter; -1 means not installed, a value
// KeepInstalled accepts and ignores.
int32_t DictUpdateMgr::FindInstalled(const Cycle& c, const std::string& name) {
  auto found = c.local_by_name.find(DictNameKey(name));
  return found == c.local_by_name.end() ? -1 : found->second;
}

void DictUpdateMgr::SetLocal(Cycle& c, std::vector<LocalDictInfo> local) {
  c.local = std::move(local);
  c.local_by_name.clear();
  for (size_t j = 0; j < c.local.size(); ++j) {
    // `emplace` keeps the first entry when two installed names differ only in case, so later
    // lookups find that one.
    c.local_by_name.emplace(DictNameKey(c.local[j].name), static_cast<int32_t>(j));
  }
}

void DictUpdateMgr::KeepInstalled(Cycle& c, int32_t local_index) {
  if (local_index >= 0 && local_index < static_cast<int32_t>(c.local.size())) {
    c.results.push_back(c.local[local_index]);
  }
}

void DictUpdateMgr::CompleteIfDone(List list) {
  Cycle& c = cycle(list);
  // Without a reply there is nothing to complete, and the `completed` flag keeps a cycle from
  // being announced here twice.
  if (c.completed || c.expected < 0 || c.done != c.expected) return;
  c.completed = true;
  // A cycle in which nothing was downloaded changes nothing on the server.
  if (c.download_outcomes > 0 || HasUnannounced(c)) Announce(list);
}

bool DictUpdateMgr::HasUnannounced(const Cycle& c) const {
  return std::any_of(c.finished.begin(), c.finished.end(),
                     [](const auto& entry) { return !entry.second.announced; });
}

// Pending entries are sorted by name key and then version, so the walk starts at the name's lowest
// version and stops at the next name. With A 3, A 5 and B 1 pending from earlier cycles, a new A 6
// marks A 3 and A 5. Entries of the current cycle are passed over, because its count still depends
// on them. A marked entry stays pending until its response arrives.
void DictUpdateMgr::Supersede(Cycle& c, const DictKey& key) {
  for (auto it = c.pending.lower_bound({key.first, std::numeric_limits<int32_t>::min()});
       it != c.pending.end() && it->first.first == key.first; ++it) {
    if (it->first.second == key.second || it->second.cycle == c.number) continue;
    if (!it->second.outcome->superseded.exchange(true)) {
      PV_LOG(kLogInfo, kModule, kEventProc, "dict {} {} superseded by {}, dropped unless running",
             it->second.info.name, it->first.second, key.second);
    }
  }
}

// With `soon`, starts one timer per list, and further calls join it while it is due: 40 downloads
// that finish within two seconds cause one write. Otherwise it writes at once and clears the due
// mark. The complete set of unannounced entries is written each time, so no earlier record has to
// be merged.
void DictUpdateMgr::SaveUnannounced(List list, bool soon) {
  if (!env_.set_bytes) return;
  bool& due = list == List::kNormal ? normal_save_due_ : hot_save_due_;
  if (soon) {
    if (!due) {
      env_.hub->delayPostEvent(kSaveDelayMs, kEventDictCheckDue,
                               list == List::kNormal ? kSaveNormalFlag : kSaveHotFlag, nullptr);
    }
    due = true;
    return;
  }
  due = false;
  Output saved;
  for (const auto& [key, f] : cycle(list).finished) {
    if (!f.announced) ToDictItem(f.info, saved.add_dict_list());
  }
  // With nothing left to announce, an empty record replaces the old one, and LoadUnannounced reads
  // that as no entries.
  env_.set_bytes(list == List::kNormal ? kNormalDictUnannouncedKey : kHotDictUnannouncedKey,
                 saved.dict_list_size() > 0 ? saved.SerializeAsString() : std::string());
}

void DictUpdateMgr::LoadUnannounced(List list) {
  if (!env_.get_bytes) return;
  const std::string bytes =
      env_.get_bytes(list == List::kNormal ? kNormalDictUnannouncedKey : kHotDictUnannouncedKey);
  Output saved;
  // A record that does not parse is ignored; those versions are then simply not remembered.
  if (bytes.empty() || !saved.ParseFromString(bytes)) return;
  Cycle& c = cycle(list);
  for (const DictItem& item : saved.dict_list()) {
    // Only names that could have been downloaded: the folder is derived from them.
    if (!IsSafeDictName(item.name())) continue;
    c.finished.emplace(DictKey{DictNameKey(item.name()), item.version()},
                       Finished{FromInstalled(item), false});
  }
  PV_LOG(kLogInfo, kModule, "DictUpdateMgr::Start", "{} {} dictionaries installed, not announced",
         c.finished.size(), list == List::kNormal ? "normal" : "hot");
}

std::u16string DictUpdateMgr::DictRoot() const { return env_.profile_folder() + u"\\Dict\\"; }

// Builds the complete list for DICT_UPDATE from the cycle's results, then the unannounced
// installs, then the remaining installed entries. With A 3 and B 1 installed, A 3 in the results,
// and A 5 and C 2 unannounced, it sends A 5, C 2 and B 1. Afterwards it settles what becomes of
// each remembered install and its folder.
void DictUpdateMgr::Announce(List list) {
  Cycle& c = cycle(list);
  Input input;
  input.set_type(Input::DICT_UPDATE);
  input.set_update_type(list == List::kNormal ? sorq::commands::UpdateTypeGeneral
                                              : sorq::commands::UpdateTypeHot);
  // The newest version per name that this process installed and has not announced.
  std::map<std::u16string, const Finished*> newest;
  for (const auto& [key, f] : c.finished) {
    if (f.announced) continue;
    // A reference into the map: a name seen for the first time starts as null and takes the first
    // version found.
    const Finished*& best = newest[key.first];
    if (best == nullptr || f.info.version > best->info.version) best = &f;
  }
  // An installed entry kept for two items of its name is reported once.
  std::set<DictKey> added;
  std::map<std::u16string, int32_t> reported;  // the highest version per name
  const auto add = [&](const LocalDictInfo& info) {
    const std::u16string name = DictNameKey(info.name);
    if (!added.insert({name, info.version}).second) return;
    ToDictItem(info, input.add_dict_list());
    auto [at, fresh] = reported.emplace(name, info.version);
    if (!fresh) at->second = std::max(at->second, info.version);
  };
  for (const LocalDictInfo& info : c.results) {
    auto found = newest.find(DictNameKey(info.name));
    // A result recorded with an older version gives way to a newer install of the same name, for
    // example one that an earlier cycle's download brought in.
    add(found != newest.end() && found->second->info.version > info.version ? found->second->info
                                                                            : info);
  }
  for (const auto& [name, f] : newest) {
    if (reported.count(name)) continue;
    const int32_t at = FindInstalled(c, f->info.name);
    // An install that is not newer than the version the converter server lists is not sent, so the
    // list never takes a dictionary back.
    if (at < 0 || c.local[at].version < f->info.version) add(f->info);
  }
  for (const LocalDictInfo& info : c.local) {
    // Dictionaries the cycle did not touch are sent too; left out, they would drop from the
    // server's list.
    if (!reported.count(DictNameKey(info.name))) ToDictItem(info, input.add_dict_list());
  }
  // What was not announced is kept only when it is what the converter server has; anything
  // older than what it now lists goes.
  for (auto it = c.finished.begin(); it != c.finished.end();) {
    Finished& f = it->second;
    if (f.announced || added.count(it->first)) {
      f.announced = true;
      ++it;
      continue;
    }
    const int32_t at = FindInstalled(c, f.info.name);
    auto named = reported.find(it->first.first);
    // The highest version known to remain under this name, or -1 for none. If A 4 and A 5 were
    // both unannounced, A 5 was sent, so `kept` is 5 for A 4 and folder 4 is removed.
    const int32_t kept =
        std::max(named != reported.end() ? named->second : -1, at >= 0 ? c.local[at].version : -1);
    if (kept <= it->first.second) {
      f.announced = true;
      ++it;
      continue;
    }
    PV_LOG(kLogInfo, kModule, kEventProc, "dict {} {} installed but passed by {}, removed",
           f.info.name, it->first.second, kept);
    env_.remove_folder(DictRoot() + platform::Utf8ToUtf16(f.info.name) + u"\\" +
                           platform::Utf8ToUtf16(std::to_string(it->first.second)) + u"\\",
                       DictRoot());
    it = c.finished.erase(it);
  }
  // Comes after the marks are set, so the saved record no longer contains what this call
  // announces.
  SaveUnannounced(list, false);
  // There is no budget before the first reply, when Request announces the leftovers of an earlier
  // run.
  if (c.budget != nullptr && c.budget->cuts() > 0) {
    PV_LOG(kLogWarning, kModule, kEventProc, "{} downloads or archives wait for a later cycle",
           c.budget->cuts());
  }
  PV_LOG(kLogInfo, kModule, kEventProc, "DICT_UPDATE {} list with {} dicts",
         list == List::kNormal ? "normal" : "hot", input.dict_list_size());
  Output output;
  env_.send_command(input, &output);
  // DICT_DEL follows only after this delay, through eventProc.
  env_.hub->delayPostEvent(env_.dict_delete_delay_ms, kEventDictDelete, 0, nullptr);
}

// Counts the entries of field 1 on the raw bytes without building any message, so an oversized
// list can be turned down before it is parsed. With `max_items` 2, the third entry returns false.
// Empty data fits.
bool DictUpdateMgr::ListReplyFits(const char* data, int32_t length, uint32_t max_items) {
  using google::protobuf::internal::WireFormatLite;
  if (data == nullptr || length <= 0) return true;
  google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(data), length);
  uint64_t items = 0;
  // A reply that stops making sense is left to the parser, which keeps what it can.
  for (uint32_t tag = in.ReadTag(); tag != 0; tag = in.ReadTag()) {
    // Skipped before it is counted, so an entry cut off at the end of the data does not count.
    if (!WireFormatLite::SkipField(&in, tag)) break;
    if (tag == WireFormatLite::MakeTag(1, WireFormatLite::WIRETYPE_LENGTH_DELIMITED) &&
        ++items > max_items) {
      return false;
    }
  }
  return true;
}

std::string DictUpdateMgr::DumpNextUpdateTime() {
  uint64_t normal = 0;
  uint64_t hot = 0;
  // A time that is not stored stays 0 and is printed as an empty string.
  env_.get_due(kNormalDictNextUpdateTimeKey, &normal);
  env_.get_due(kHotDictNextUpdateTimeKey, &hot);
  return "normal dict next update time = " + LocalTime(static_cast<int64_t>(normal)) + "\n" +
         "hot dict next update time = " + LocalTime(static_cast<int64_t>(hot)) + "\n" + "\n";
}

std::string DictUpdateMgr::DumpDictInfo(int32_t update_type, const char* label,
                                        const char* time_label) {
  Input input;
  input.set_type(Input::GET_DICT_INFO);
  input.set_update_type(static_cast<sorq::commands::UpdateType>(update_type));
  Output output;
  env_.send_command(input, &output);
  std::vector<std::string> lines;
  for (const DictItem& item : output.dict_list()) {
    lines.push_back(item.name() + " version = " + std::to_string(item.version()) + " id = " +
                    std::to_string(item.id()) + " dict_type = " + std::to_string(item.dict_type()) +
                    " buildin = " + (item.build_in() ? "true" : "false") + " md5 = " + item.md5() +
                    time_label + LocalTime(item.update_time()) + "\n\n");
  }
  // Each line begins with the dictionary's name, so sorting makes the text independent of the
  // order in which the entries came.
  std::sort(lines.begin(), lines.end());
  std::string text;
  // Without a label the two version lines are left out, as DumpBuildInDictInfo does.
  if (label) {
    text = std::string(label) + std::to_string(output.cell_dict_version()) + "\n" +
           "engine version = " + output.engine_version() + "\n";
  }
  for (const std::string& line : lines) text += line;
  return text;
}

std::string DictUpdateMgr::DumpCellDictInfo() {
  return DumpDictInfo(sorq::commands::UpdateTypeGeneral, "cell dict version = ", " update time = ");
}

std::string DictUpdateMgr::DumpHotDictInfo() {
  return DumpDictInfo(sorq::commands::UpdateTypeHot, "hot dict version = ", " update time = ");
}

std::string DictUpdateMgr::DumpBuildInDictInfo() {
  return DumpDictInfo(sorq::commands::UpdateTypeBuildIn, nullptr, " dict time = ");
}

}  // namespace pavoke::app
