/*
 * Binds the dictionary updater to the running input method by filling its Env with functions over
 * the event hub, the business library, the HTTP client, the unzipper, the dictionary store and
 * Win32. A list request leaves through start_task, and its reply returns through OnListReply,
 * which turns it into an event for the updater. The store functions all work on the one store
 * kUpdateDictStore and look it up anew at each call. The folder functions share a rule: they work
 * below the dictionary root they are given.
 */
#include "app/DictUpdate/dict_update_mgr.h"

#include <cstdlib>
#include <ctime>

#include "app/base/log.h"
#include "app/base/qv_singleton.h"
#include "app/base/qvkv_utils.h"
#include "app/business/business_api.h"
#include "app/business/business_setup.h"
#include "app/DictUpdate/file_md5.h"
#include "app/http_client/http_client.h"
#include "app/zip/zip_utils.h"
#include "generated/settings.h"
#include "ime/base/system_util.h"
#include "ime/base/util.h"
#include "ime/base/wide_string.h"
#include "platform/win32.h"

namespace pavoke::app {

namespace {

// Business-library threads: only parse and hand the reply to the UI thread.
template <typename Param, int32_t kAutomatic, int32_t kManual>
void PV_BUSINESS_CALL OnListReply(uint64_t context, int32_t, int32_t, const char* data,
                                  int32_t length) {
  // Posted in every case: a refused, empty or unparsable reply reaches the updater as an empty or
  // partial message, so the cycle still hears that its request was answered.
  auto* param = new Param;
  if (!DictUpdateMgr::ListReplyFits(data, length, settings::kDictListMaxItems)) {
    // Refused unread, as a reply that does not parse: the list is asked for again later.
    PV_LOG(kLogError, "DictUpdate", "DictUpdateMgr::OnListReply",
           "dict list reply of {} bytes refused: more than {} items", length,
           settings::kDictListMaxItems);
  } else if (data != nullptr && length > 0) {
    // A reply that does not parse keeps what did.
    param->rsp.ParsePartialFromArray(data, length);
  }
  // The context given to start_task picks the event: for the normal list, 0 posts event 8 and 1
  // posts event 9.
  EventCenter::getInstance()->postEvent({context != 0 ? kManual : kAutomatic, 1, param});
}

// The time DICT_DEL waits after DICT_UPDATE; builds with test hooks let the environment
// shorten it.
uint32_t DictDeleteDelayMs() {
#if PAVOKE_TEST_HOOKS
  if (const char* text = std::getenv("PAVOKE_TEST_DICT_DEL_DELAY_MS")) {
    // Text that is no number parses as 0 and, like a negative one, falls through to the normal
    // delay; "2500" gives 2500 ms.
    const long ms = std::strtol(text, nullptr, 10);
    if (ms > 0) return static_cast<uint32_t>(ms);
  }
#endif
  return 600000;
}

// Creates `folder` and the folders between it and `root` with plain CreateDirectoryW: the
// shell's SHCreateDirectoryExW announces each folder it makes, which under Wine held the UI
// thread for tens of milliseconds per dictionary of a list.
bool CreateBelow(const std::u16string& root, const std::u16string& folder) {
  ime::WideString top(root.c_str());
  if (GetFileAttributesW(top.c_str()) == INVALID_FILE_ATTRIBUTES && !top.CreateDirectories()) {
    return false;
  }
  for (size_t at = folder.find(u'\\', root.size()); at != std::u16string::npos;
       at = folder.find(u'\\', at + 1)) {
    const std::u16string step = folder.substr(0, at);
    if (!CreateDirectoryW(step.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return false;
    }
  }
  return true;
}

// The store holds no empty value: an emptied one is this byte.
const std::string kForgotten(1, '\0');

DictUpdateMgr::Env ProcessEnv() {
  DictUpdateMgr::Env env;
  env.hub = EventCenter::getInstance();
  env.send_command = [](const sorq::commands::Input& in, sorq::commands::Output* out) {
    return EventCenter::getInstance()->sendCommand(&in, out);
  };
  env.start_task = [](int32_t sub_command, const std::string& request, uint64_t context) {
    // Any sub-command other than the normal list's is answered as the hot list.
    BusinessTaskCallback reply =
        sub_command == kBusinessSubDictList
            ? OnListReply<GetDictInfoResp, kEventNormalDictList, kEventNormalDictListManual>
            : OnListReply<GetHotDictInfoResp, kEventHotDictList, kEventHotDictListManual>;
    business_net_start_task(kBusinessNetCommand, sub_command, request.data(),
                            static_cast<uint32_t>(request.size()), context, reply);
  };
  env.download = [](const HttpRequest& request) { return HttpClient::doHttpDownload(request); };
  env.extract = [](const std::u16string& zip, const std::u16string& folder,
                   const std::function<bool(uint64_t)>& admit,
                   std::vector<std::u16string>* written) {
    // Keeps the default archive limits and adds only the caller's budget check.
    ZipLimits limits = ZipUtils::DefaultLimits();
    limits.admit = admit;
    return ZipUtils::ExtractZipToDir(ime::WideString(zip.c_str()), ime::WideString(folder.c_str()),
                                     limits, written);
  };
  env.free_space = [](const std::u16string& folder, uint64_t* free_bytes) {
    ULARGE_INTEGER available{};
    // The first result is what this user may still use, quotas included, not the volume's total
    // free space.
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return false;
    *free_bytes = available.QuadPart;
    return true;
  };
  env.file_md5 = &FileMd5Hex;
  env.remove_folder = [](const std::u16string& folder, const std::u16string& root) {
    ime::WideString path(folder.c_str());
    path.RemoveProductDirectory(ime::WideString(), ime::WideString(root.c_str()));
    // The dictionary's own folder goes too when nothing else is in it.
    std::u16string parent = folder;
    while (!parent.empty() && parent.back() == u'\\') parent.pop_back();
    const size_t cut = parent.find_last_of(u'\\');
    if (cut != std::u16string::npos && cut > root.size()) {
      parent.resize(cut);
      RemoveDirectoryW(parent.c_str());
    }
  };
  env.get_due = [](const std::string& key, uint64_t* value) {
    qvkv::QVKV* store = QVKVUtils::GetSafeQVKV(kUpdateDictStore);
    // False means no store; a key never written gives true with the value 0.
    if (store == nullptr) return false;
    *value = store->getUInt64(key, 0);
    return true;
  };
  env.set_due = [](const std::string& key, uint64_t value) {
    if (qvkv::QVKV* store = QVKVUtils::GetSafeQVKV(kUpdateDictStore)) store->setUInt64(value, key);
  };
  env.get_bytes = [](const std::string& key) {
    qvkv::QVKV* store = QVKVUtils::GetSafeQVKV(kUpdateDictStore);
    if (store == nullptr) return std::string();
    const qvkv::KVBuffer value = store->lookupValue(key);
    // Built with an explicit length because serialised messages may contain zero bytes.
    std::string bytes(reinterpret_cast<const char*>(value.data()), value.length());
    return bytes == kForgotten ? std::string() : bytes;
  };
  env.set_bytes = [](const std::string& key, const std::string& value) {
    // Undone by get_bytes, which reads the single zero byte as empty. No serialised message can be
    // mistaken for it, since a protobuf field never starts with a zero tag.
    const std::string& stored = value.empty() ? kForgotten : value;
    if (qvkv::QVKV* store = QVKVUtils::GetSafeQVKV(kUpdateDictStore)) {
      store->storeValue(qvkv::KVBuffer(stored.data(), stored.size(), qvkv::KVBuffer::Mode::kCopy),
                        key);
    }
  };
  env.now = [] { return static_cast<int64_t>(std::time(nullptr)); };
  env.profile_folder = [] { return sorq::Util::Utf8ToWide(sorq::SystemUtil::GetProfileFolder()); };
  env.reset_folder = [](const std::u16string& folder, const std::u16string& root) {
    ime::WideString path(folder.c_str());
    // Removal comes first so that files left by an earlier attempt at this version cannot mix with
    // the new ones.
    path.RemoveProductDirectory(ime::WideString(), ime::WideString(root.c_str()));
    return CreateBelow(root, folder);
  };
  env.delete_file = [](const std::u16string& file) {
    return ime::WideString(file.c_str()).RemoveFile();
  };
  env.min_retry_seconds = settings::kDictMinRetrySeconds;
  env.max_download_bytes = settings::kDictDownloadMaxBytes;
  env.cycle_max_bytes = settings::kDictCycleMaxBytes;
  env.free_space_reserve_bytes = settings::kDictFreeSpaceReserveBytes;
  // The same limit OnListReply applies before parsing; keep the two equal.
  env.max_list_items = settings::kDictListMaxItems;
  env.dict_delete_delay_ms = DictDeleteDelayMs();
  return env;
}

// Supplies the constructor without arguments that the singleton needs, as DictUpdateMgr itself
// must be given an Env.
class ProcessDictUpdateMgr : public DictUpdateMgr {
 public:
  ProcessDictUpdateMgr() : DictUpdateMgr(ProcessEnv()) {}
};

}  // namespace

DictUpdateMgr* DictUpdateMgr::getInstance() {
  return qvSingleton<ProcessDictUpdateMgr>::getInstance();
}

}  // namespace pavoke::app
