// A store root of the test's own, with the store's log lines captured.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "QVKV/Core/QVKV.h"
#include "QVKV/Core/tests/store_reader.h"
#include "testing/test_support.h"

namespace pavoke::qvkv::testing {

inline const std::string kStoreKeyText = "PavokeDevStoreKey-24char";

struct LogLine {
  int level;
  std::string function;
  std::string message;
};
// Global because captureLog is passed as a plain function and has no object to write to; SetUp
// empties it for each test.
inline std::vector<LogLine> g_logLines;

inline void captureLog(int level, const char*, int, const char* function,
                       const std::string& message) {
  g_logLines.push_back({level, function, message});
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared before the store starts, so lines logged by the start itself are kept.
    g_logLines.clear();
    root_ = dir_.path() / "QVKV";
    // The application's root ends with a separator.
    initializeQVKV(pavoke::testing::WinPath(root_) + u"\\", KVLogInfo, captureLog);
  }
  // Google Test calls this before dir_ is destroyed, so kv_on_exit runs while the folder still
  // exists.
  void TearDown() override { kv_on_exit(); }

  QVKV* open(const std::string& id = "PavokeUpdateInfo", const std::string& key = kStoreKeyText,
             int mode = QVKV_MULTI_PROCESS) {
    return QVKV::qvkvWithID(id, mode, &key);
  }
  std::filesystem::path dataFile(const std::string& name = "PavokeUpdateInfo") const {
    return root_ / name;
  }
  std::filesystem::path metaFile(const std::string& name = "PavokeUpdateInfo") const {
    return root_ / (name + ".crc");
  }
  std::string readData(const std::string& name = "PavokeUpdateInfo") const {
    return pavoke::testing::ReadFile(dataFile(name));
  }
  std::string readMeta(const std::string& name = "PavokeUpdateInfo") const {
    return pavoke::testing::ReadFile(metaFile(name));
  }
  // Decodes the files on disk without going through the store, using the first 16 characters of
  // the default key; a store opened with another key needs decodeStore called directly.
  DecodedStore decoded(const std::string& name = "PavokeUpdateInfo") const {
    return decodeStore(readData(name), readMeta(name), kStoreKeyText.substr(0, 16));
  }
  // Matches the whole message, while countLogged matches its start.
  static bool logged(const std::string& text) {
    return std::any_of(g_logLines.begin(), g_logLines.end(),
                       [&](const LogLine& l) { return l.message == text; });
  }
  static size_t countLogged(const std::string& prefix) {
    return std::count_if(g_logLines.begin(), g_logLines.end(), [&](const LogLine& l) {
      return l.message.compare(0, prefix.size(), prefix) == 0;
    });
  }

  pavoke::testing::TempDir dir_;
  std::filesystem::path root_;
};

// Varint of v, low 7 bits first, with 0x80 set on all bytes but the last: 300 gives AC 02, and 0
// gives the single byte 00.
inline std::string u64Bytes(uint64_t v) {
  std::string out;
  while (v >= 0x80) {
    out.push_back(static_cast<char>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
  return out;
}

}  // namespace pavoke::qvkv::testing
