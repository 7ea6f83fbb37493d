/*
 * Gates the store library behind one flag: InitQVKV sets it once the library and its log handler
 * are in place, GetSafeQVKV opens nothing without it, and UnInitQVKV clears it after the library
 * has closed. The flag is a plain bool, so these calls must stay on one thread.
 */
#include "app/base/qvkv_utils.h"

#include "app/base/log.h"
#include "app/base/log_bridges.h"
#include "generated/settings.h"

namespace pavoke::app {

namespace {

bool g_initialized = false;

// An empty text has no such character either, so it counts as blank.
bool IsBlank(const std::u16string& text) {
  return text.find_first_not_of(u" \t\r\n") == std::u16string::npos;
}

}  // namespace

void QVKVUtils::InitQVKV(const std::u16string& dataFolder) {
  if (IsBlank(dataFolder)) {
    PV_LOG(kLogError, "PavokeUpdate", "initQVKV", "Init failed, invalid info dir");
    return;
  }
  // No separator is added: "C:\data\" gives "C:\data\QVKV\", but "C:\data" would give
  // "C:\dataQVKV\".
  const std::u16string root = dataFolder + u"QVKV\\";
  if (g_initialized) {
    PV_LOG(kLogError, "QVKVUtils", "QVKVUtils::InitQVKV", "InitQVKV, already init");
    return;
  }
  PV_LOG(kLogInfo, "QVKVUtils", "QVKVUtils::InitQVKV", "InitQVKV");
  qvkv::initializeQVKV(root, qvkv::KVLogInfo, nullptr);
  qvkv::kv_register_log_handler(QVKVLogHandler);
  g_initialized = true;
}

qvkv::QVKV* QVKVUtils::GetSafeQVKV(const std::string& id) {
  if (!g_initialized) {
    PV_LOG(kLogError, "QVKVUtils", "QVKVUtils::GetSafeQVKV", "GetSafeQVKV Error, QVKV not init");
    return nullptr;
  }
  static const std::string key(settings::kStoreKey);
  return detail::OpenStoreGuarded(id, key);
}

void QVKVUtils::UnInitQVKV() {
  if (!g_initialized) {
    PV_LOG(kLogError, "QVKVUtils", "QVKVUtils::UnInitQVKV", "UnInitQVKV, not init");
    return;
  }
  PV_LOG(kLogInfo, "QVKVUtils", "QVKVUtils::UnInitQVKV", "UnInitQVKV");
  qvkv::kv_on_exit();
  g_initialized = false;
}

}  // namespace pavoke::app
