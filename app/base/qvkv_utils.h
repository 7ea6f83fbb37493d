// Every use of the key-value store goes through QVKVUtils: one store system under the data
// folder, stores opened by id in multi-process mode with the program's key, failures turned
// into a null store and a log line. Called on the UI thread.
#pragma once

#include <string>

#include "QVKV/Core/QVKV.h"

namespace pavoke::app {

// The program's stores and their keys.
inline constexpr char kUpdateInfoStore[] = "PavokeUpdateInfo";
inline constexpr char kUinKey[] = "uin";                  // uint64, the account number
inline constexpr char kIsDebugNetKey[] = "is_debug_net";  // bool, the debug network
inline constexpr char kUpdateDictStore[] = "PavokeUpdateDict";
// uint64 UTC seconds at which a dictionary list is due; 0 means due.
inline constexpr char kNormalDictNextUpdateTimeKey[] = "NormalDictNextUpdateTime";
inline constexpr char kHotDictNextUpdateTimeKey[] = "HotDictNextUpdateTime";

class QVKVUtils {
 public:
  // Start-up: the store system under "QVKV\" of the data folder (Windows build).
  static void InitQVKV();
  // The same under `dataFolder` (ending with "\"). A blank folder logs an error and leaves
  // the system uninitialised; a second call logs an error and keeps the first root.
  static void InitQVKV(const std::u16string& dataFolder);
  // The open store of `id`, or null (logged) before InitQVKV or when opening faults.
  static qvkv::QVKV* GetSafeQVKV(const std::string& id);
  // Shut-down: flushes and closes every store.
  static void UnInitQVKV();
};

namespace detail {
// Opens a store under a structured-exception guard where the system has one; null and a log
// line when opening faults.
qvkv::QVKV* OpenStoreGuarded(const std::string& id, const std::string& key);
}  // namespace detail

}  // namespace pavoke::app
