// The memory-mapped key-value store: one QVKV per store id in a process, backed by a data
// file and a ".crc" meta file that other processes may map at the same time. The data is
// AES-128-CFB encrypted and CRC-32 checked. Nothing here throws; failures are logged
// through the store's log handler and reported by the results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QVKV/Core/KVBuffer.h"
#include "QVKV/Core/KVLog.h"
#include "QVKV/Core/MetaInfo.h"
#include "QVKV/Core/ThreadLock.h"
#include "QVKV/Core/ValueRef.h"

namespace pavoke::qvkv {

class CfbCipher;
class CodedWriter;
class InterProcessLock;
class InterProcessLockHandle;
class MemoryFile;

// The only mode flag with a meaning: several processes share the store.
constexpr int QVKV_MULTI_PROCESS = 2;

// One-time set-up; sets the log level and handler, and the root folder of every store
// (created with its parents). Calling it again changes level, handler and root.
void initializeQVKV(const std::u16string& rootDir, int logLevel, KVLogHandler handler);
void kv_register_log_handler(KVLogHandler handler);
// Flushes and closes every store and the registry. No store is opened after it.
void kv_on_exit();

class QVKV {
 public:
  // The open store of `id`, opened on first use; later calls return it whatever their mode
  // and key. Null for an empty id, without a key text, or before initializeQVKV.
  static QVKV* qvkvWithID(const std::string& id, int mode, const std::string* cryptKey);

  // The stored value, else `defaultValue`; `*hasValue` tells which.
  bool getBool(const std::string& key, bool defaultValue = false, bool* hasValue = nullptr);
  uint64_t getUInt64(const std::string& key, uint64_t defaultValue = 0, bool* hasValue = nullptr);
  // False when nothing was stored.
  bool setBool(bool value, const std::string& key);
  bool setUInt64(uint64_t value, const std::string& key);

  // The raw value bytes of a key (empty when absent), and storing them; used by the typed
  // operations above.
  KVBuffer lookupValue(const std::string& key);
  bool storeValue(KVBuffer data, const std::string& key);

  // Drops the index and the data mapping; the next use reloads from the files.
  void clearMemoryCache();
  // Compares the CRC-32 of the first `size` bytes of the data region with `crc`.
  bool checkFileCRCValid(size_t size, uint32_t crc);
  void flushFiles();

  const std::string& id() const { return m_id; }

  QVKV(const QVKV&) = delete;
  QVKV& operator=(const QVKV&) = delete;

 private:
  // A typed read under the locks: the default (and *hasValue false) when the key is empty,
  // absent or its bytes do not decode.
  template <typename T, typename Decode>
  T getValue(const std::string& key, T defaultValue, bool* hasValue, Decode decode);
  friend void kv_on_exit();
  QVKV(const std::string& id, int mode, const std::string& cryptKey);
  ~QVKV();

  struct AppendResult {
    bool ok = false;
    uint32_t offset = 0;
    uint32_t keySize = 0;
    uint32_t valueSize = 0;
    CipherState state;
  };
  struct RewritePlan {
    KVBuffer smallValues;  // from encodeDataWithObject, or empty
    size_t regionLength = 0;
  };
  // Where a large record lands in a rewritten region, applied once the rewrite holds.
  struct Placement {
    OffsetValue* value;
    uint32_t offset;
    CipherState state;
  };

  // Loading and change detection.
  void loadFromFile();
  void checkDataValid(bool& load);
  // True when no other process has changed the store since this one last looked, read from
  // the shared meta record without the file lock (false for a single-process store, whose
  // lock costs nothing).
  bool isCurrentWithoutLock() const;
  void checkLoadData();
  void partialLoadFromFile();
  // The data region's size word and the meta record.
  bool writeActualSize(size_t size, uint32_t crcDigest, const uint8_t* iv, bool increaseSequence);
  size_t readActualSize();
  // Appending, growth and rewrite.
  AppendResult doAppendDataWithKey(const KVBuffer& data, const std::string& key);
  bool ensureMemorySize(size_t newSize);
  RewritePlan measureForRewrite();
  bool rewriteDataRegion(const RewritePlan& plan);
  // Builds the new region into `out` (plan.regionLength bytes) with the cipher at its IV.
  void compactRecords(const RewritePlan& plan, uint8_t* out, std::vector<Placement>& placed);
  // The journal beside the data file: the whole new region and meta record of a rewrite,
  // on disk before the region is overwritten, removed once the rewrite is flushed.
  bool writeJournal(const MetaInfo& next, const uint8_t* region, size_t length);
  // Completes a rewrite that was cut off, when the files hold neither state.
  bool rollForwardFromJournal();
  // Copies both files aside before a region that checks but does not decode is dropped.
  bool keepUndecodableFiles();

  uint8_t* dataRegion() const;
  size_t dataFileSize() const;

  std::string m_id;
  std::u16string m_dataPath;
  std::u16string m_metaPath;
  std::u16string m_journalPath;
  KVIndex m_index;
  std::unique_ptr<MemoryFile> m_dataFile;
  std::unique_ptr<MemoryFile> m_metaFile;
  size_t m_actualSize = 0;
  std::unique_ptr<CodedWriter> m_writer;
  bool m_needLoad = true;
  uint32_t m_crcDigest = 0;
  MetaInfo m_metaInfo;
  std::unique_ptr<CfbCipher> m_cipher;
  ThreadLock m_lock;
  std::unique_ptr<InterProcessLock> m_fileLock;
  std::unique_ptr<InterProcessLockHandle> m_sharedLock;
  std::unique_ptr<InterProcessLockHandle> m_exclusiveLock;
  bool m_isInterProcess = false;
};

}  // namespace pavoke::qvkv
