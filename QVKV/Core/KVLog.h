// The store's own logging: one function with levels, a replaceable handler, and standard
// output when no handler is registered.
#pragma once

#include <string>

namespace pavoke::qvkv {

enum KVLogLevel : int {
  KVLogDebug = 0,
  KVLogInfo = 1,
  KVLogWarning = 2,
  KVLogError = 3,
};

// Receives one message; `message` belongs to the caller and lives only for the call.
using KVLogHandler = void (*)(int level, const char* file, int line, const char* function,
                              const std::string& message);

// Messages below the current level are dropped; `file` is cut to its base name.
void kvLog(int level, const char* file, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// Set by initializeQVKV and kv_register_log_handler; read without a lock.
void setLogLevel(int level);
void setLogHandler(KVLogHandler handler);
KVLogHandler logHandler();

}  // namespace pavoke::qvkv

#define KVDebug(...) ::pavoke::qvkv::kvLog(0, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define KVInfo(...) ::pavoke::qvkv::kvLog(1, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define KVWarning(...) ::pavoke::qvkv::kvLog(2, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define KVError(...) ::pavoke::qvkv::kvLog(3, __FILE__, __func__, __LINE__, __VA_ARGS__)
