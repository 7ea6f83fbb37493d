// Keeps the input method's downloadable dictionaries current: two lists (normal and hot),
// each checked on its own schedule. A cycle asks the converter server what is installed,
// asks the back end for the list, downloads what is newer, and tells the converter server to
// load the merged list; ten minutes later it asks it to delete outdated dictionaries.
// A cycle may write so much in all (downloads and unpacked archives) and leaves a reserve free
// on the profile's volume; what does not fit waits for a later one. A reply that comes before a
// cycle ended ends it: what had finished is announced then. A version this process installed
// is never downloaded again, and one it never announced is remembered across runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/DictUpdate/dict_budget.h"
#include "app/DictUpdate/dict_name.h"
#include "app/event/event_center.h"
#include "protocol/commands.pb.h"
#include "protocol/update.pb.h"

namespace pavoke::app {

struct HttpRequest;
struct QVHttpResponse;

struct LocalDictInfo {
  std::string name;
  int32_t version = 0;
  int32_t id = 0;
  bool build_in = false;
  int32_t dict_type = 0;
  std::string md5;
  int64_t update_time = 0;
};

// Events 8 and 9.
struct GetDictInfoResp : EventParam {
  pavoke::update::GetImeDictListConfigResp rsp;
};
// Events 10 and 11.
struct GetHotDictInfoResp : EventParam {
  pavoke::update::GetImeNewHotDictConfigResp rsp;
};

// Keys of the dictionary store: the versions this process installed and has not announced yet,
// a serialised sorq::commands::Output whose dict_list holds them, per list.
inline constexpr char kNormalDictUnannouncedKey[] = "NormalDictUnannounced";
inline constexpr char kHotDictUnannouncedKey[] = "HotDictUnannounced";

class DictUpdateMgr : public EventHandler {
 public:
  struct Env {
    EventCenter* hub = nullptr;
    // Converter-server command; false when the exchange failed.
    std::function<bool(const sorq::commands::Input&, sorq::commands::Output*)> send_command;
    // Business task 4814 with sub-command 5 (normal) or 6 (hot); `context` 1 for a manual
    // request. The reply comes back as event 8/9 (normal) or 10/11 (hot).
    std::function<void(int32_t sub_command, const std::string& request, uint64_t context)>
        start_task;
    // Queues a download; false when the HTTP client refuses it (no event 12 follows). The
    // request's onComplete must run with the response before event 12 is posted.
    std::function<bool(const HttpRequest&)> download;
    // The next five run on the download's worker (any thread).
    // Unpacks an archive into a folder within the archive limits; 0 on success, when `written`
    // lists the files unpacked. `admit` is asked with the unpacked total before anything is
    // written and with 0 as the writing goes on; its false refuses the archive. A failure
    // leaves nothing of the archive behind.
    std::function<int(const std::u16string& zip, const std::u16string& folder,
                      const std::function<bool(uint64_t more_bytes)>& admit,
                      std::vector<std::u16string>* written)>
        extract;
    // Free bytes for this user on the volume of `folder`; false when unknown.
    std::function<bool(const std::u16string& folder, uint64_t* free_bytes)> free_space;
    // MD5 of a file as hexadecimal digits; false when it cannot be read.
    std::function<bool(const std::u16string& file, std::string* hex)> file_md5;
    // Removes a version folder with everything in it; acts only strictly inside `dict_root`.
    std::function<void(const std::u16string& folder, const std::u16string& dict_root)>
        remove_folder;
    // Due times in the dictionary store; get returns false when there is no store.
    std::function<bool(const std::string& key, uint64_t* value)> get_due;
    std::function<void(const std::string& key, uint64_t value)> set_due;
    // Bytes of the dictionary store (empty when absent or without a store), and storing them
    // (an empty value: the key holds nothing any more).
    std::function<std::string(const std::string& key)> get_bytes;
    std::function<void(const std::string& key, const std::string& value)> set_bytes;
    std::function<int64_t()> now;  // Unix seconds
    // The input method's profile folder (no trailing "\"); empty when unknown.
    std::function<std::u16string()> profile_folder;
    // Empties and re-creates a version folder; acts only strictly inside `dict_root`. Runs on
    // the download's worker when the transfer is about to start.
    std::function<bool(const std::u16string& folder, const std::u16string& dict_root)> reset_folder;
    std::function<bool(const std::u16string& file)> delete_file;
    // After a reply without an interval, or a failed question to the converter server.
    uint32_t min_retry_seconds = 60;
    uint32_t dict_delete_delay_ms = 600000;
    // Largest body of one dictionary download (0: the HTTP client's ceiling).
    uint64_t max_download_bytes = 0;
    // What one cycle of a list may download and unpack in all (0: no bound), and the free
    // space its transfers and unpacking leave on the profile's volume (0: none kept). What
    // does not fit fails for this cycle and is tried again in a later one.
    uint64_t cycle_max_bytes = 0;
    uint64_t free_space_reserve_bytes = 0;
    // Most items of one list reply; a longer one is refused like a reply that does not parse.
    uint32_t max_list_items = 10000;
    // Items of a reply handled in one go on the UI thread; the rest follow in later events, so
    // that the hub answers its messages in between.
    uint32_t items_per_slice = 32;
  };

  // The process's updater (UI thread), wired to the converter server, the business library,
  // the HTTP client and the dictionary store.
  static DictUpdateMgr* getInstance();

  explicit DictUpdateMgr(Env env);
  ~DictUpdateMgr() override;

  // Registers for events 8 to 14; registering again adds nothing.
  void RegisterEvents();
  // Asks for each list that is due. What an earlier run installed and never announced is
  // announced (or, when something newer passed it, removed) once the converter server has
  // said what it has: that list is asked for at once.
  void Start();
  void RequestNormalDictConfig(bool manual);
  void RequestHotDictConfig(bool manual);
  void eventProc(int32_t id, int64_t flag, EventParam* param) override;

  // False when the serialised list reply (either list's: their items are field 1) carries more
  // than `max_items` items; counted without parsing them, so that a reply that is refused
  // costs no more than reading its bytes once.
  static bool ListReplyFits(const char* data, int32_t length, uint32_t max_items);

  std::string DumpNextUpdateTime();
  std::string DumpCellDictInfo();
  std::string DumpHotDictInfo();
  std::string DumpBuildInDictInfo();

 private:
  enum class List { kNormal, kHot };
  using DictKey = std::pair<std::u16string, int32_t>;  // name key, version
  // Written on the download's worker before event 12 is posted, read on the UI thread after.
  struct InstallOutcome {
    bool started = false;  // its version folder was made
    bool checked = false;
    bool installed = false;
    // Set on the UI thread when a later reply lists another version of the name: a transfer
    // that has not started yet is then dropped.
    std::atomic<bool> superseded{false};
  };
  struct Pending {
    int32_t item_index;
    int32_t local_index;  // the installed entry it replaces, or -1
    uint64_t cycle;       // the cycle its result counts in
    std::shared_ptr<InstallOutcome> outcome;
    LocalDictInfo info;  // what it installs, as its reply listed it
  };
  // A version this process installed: announced in a DICT_UPDATE, or still to be. Kept until
  // the converter server lists it (or a newer one), so that no later reply downloads it again
  // and resets its folder.
  struct Finished {
    LocalDictInfo info;
    bool announced = false;
  };
  struct Cycle {
    uint64_t number = 0;  // of the last reply
    int32_t expected = -1;
    int32_t done = -1;
    int32_t download_outcomes = 0;
    int32_t next_item = 0;  // the first item of the reply not yet handled
    bool completed = false;
    std::vector<LocalDictInfo> results;
    google::protobuf::RepeatedPtrField<pavoke::update::ImeDictItem> server;
    std::vector<LocalDictInfo> local;
    // The first entry of `local` per name key.
    std::unordered_map<std::u16string, int32_t> local_by_name;
    // (name key, version) of the reply's items handled so far.
    std::set<DictKey> listed;
    // Downloads queued or running, of this cycle or an earlier one; a later reply that lists
    // the same name and version takes one over instead of starting it again.
    std::map<DictKey, Pending> pending;
    std::map<DictKey, Finished> finished;
    // What this cycle's transfers and archives may still write.
    std::shared_ptr<DictBudget> budget;
  };
  // Event 8 or 10 carrying this goes on with the reply of that cycle.
  struct ReplySlice : EventParam {
    uint64_t cycle = 0;
  };

  Cycle& cycle(List list) { return list == List::kNormal ? normal_ : hot_; }
  void Request(List list, bool manual);
  void ScheduleCheck(List list, uint64_t due);
  void OnCheckDue(List list);
  void OnReply(List list, bool manual,
               google::protobuf::RepeatedPtrField<pavoke::update::ImeDictItem>* items,
               bool has_interval, uint32_t interval);
  // Handles the next slice of the reply's items, and posts the rest.
  void HandleItems(List list);
  void HandleItem(List list, int32_t index);
  void DownloadDict(List list, const pavoke::update::ImeDictItem& item, int32_t item_index,
                    int32_t local_index);
  void OnDownloaded(const QVHttpResponse& response);
  void KeepInstalled(Cycle& c, int32_t local_index);
  // The installed entry of that name (compared as Windows compares file names), or -1.
  static int32_t FindInstalled(const Cycle& c, const std::string& name);
  static void SetLocal(Cycle& c, std::vector<LocalDictInfo> local);
  void CompleteIfDone(List list);
  // Sends DICT_UPDATE with this cycle's results, what finished and was not announced yet, and
  // the installed entries of every other name; finished versions that something newer passed
  // are removed.
  void Announce(List list);
  bool HasUnannounced(const Cycle& c) const;
  // Stores the list's unannounced versions now, or (`soon`) within a few seconds, so that a
  // long cycle writes the store a few times rather than once per download.
  void SaveUnannounced(List list, bool soon);
  void LoadUnannounced(List list);
  // Drops the queued downloads of earlier cycles for other versions of `key`'s name.
  void Supersede(Cycle& c, const DictKey& key);
  std::u16string DictRoot() const;
  std::string DumpDictInfo(int32_t update_type, const char* label, const char* time_label);

  Env env_;
  Cycle normal_;
  Cycle hot_;
  bool normal_save_due_ = false;
  bool hot_save_due_ = false;
  EventRegList regs_;
};

}  // namespace pavoke::app
