/*
 * Keeps the process-wide registry of open stores and serves typed reads and writes on them.
 * initializeQVKV has to run before a store can be opened. A write appends its record to the data
 * file first and then updates the in-memory index; a read is answered from the index, or decrypted
 * from the file when the index holds just a large value's position. Store operations take the
 * thread lock before the file lock, and reload what another process changed before they use the
 * index.
 */
#include "QVKV/Core/QVKV.h"

#include <zlib.h>

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "QVKV/Core/CfbCipher.h"
#include "QVKV/Core/CodedStream.h"
#include "QVKV/Core/InterProcessLock.h"
#include "QVKV/Core/MemoryFile.h"
#include "QVKV/Core/StorePaths.h"
#include "QVKV/Core/WriteStep.h"
#include "platform/utf.h"

namespace pavoke::qvkv {

namespace {

constexpr char kVersion[] = "v1.2.15";
constexpr char kArch[] = "x86_64";

// Null before initializeQVKV and again after kv_on_exit; qvkvWithID returns null in both states.
// Guarded by g_instanceLock, which stays allocated once made.
std::unordered_map<std::string, QVKV*>* g_instanceDic = nullptr;
ThreadLock* g_instanceLock = nullptr;
ThreadOnceToken g_onceToken{0};
ThreadOnceToken g_specialFolderToken{0};
std::u16string g_rootDir;

void initialize() {
  g_instanceDic = new std::unordered_map<std::string, QVKV*>;
  g_instanceLock = new ThreadLock;
  KVInfo("version %s, page size %d, arch %s", kVersion, static_cast<int>(pageSize()), kArch);
}

void makeSpecialFolder() { mkPath(g_rootDir + u"\\" + kSpecialCharacterFolder); }

}  // namespace

void initializeQVKV(const std::u16string& rootDir, int logLevel, KVLogHandler handler) {
  // Level and handler are set before initialize runs, so its version line already reaches the new
  // handler.
  setLogLevel(logLevel);
  setLogHandler(handler);
  ThreadOnce(&g_onceToken, initialize);
  {
    // After kv_on_exit the registry starts again empty.
    ScopedLock<ThreadLock> guard(*g_instanceLock);
    if (!g_instanceDic) g_instanceDic = new std::unordered_map<std::string, QVKV*>;
  }
  // Read when a store is constructed; stores already open keep the paths they were built with.
  g_rootDir = rootDir;
  mkPath(g_rootDir);
  KVInfo("root dir: %s", platform::Utf16ToUtf8(g_rootDir).c_str());
}

void kv_register_log_handler(KVLogHandler handler) {
  // Before the first initializeQVKV there is no lock to take yet.
  if (!g_instanceLock) {
    setLogHandler(handler);
    return;
  }
  ScopedLock<ThreadLock> guard(*g_instanceLock);
  setLogHandler(handler);
}

void kv_on_exit() {
  if (!g_instanceLock) return;
  ScopedLock<ThreadLock> guard(*g_instanceLock);
  if (!g_instanceDic) return;
  for (auto& [id, store] : *g_instanceDic) {
    // Flushing has to come first, as clearMemoryCache unmaps the data file.
    store->flushFiles();
    store->clearMemoryCache();
    delete store;
  }
  delete g_instanceDic;
  g_instanceDic = nullptr;
}

QVKV* QVKV::qvkvWithID(const std::string& id, int mode, const std::string* cryptKey) {
  if (id.empty()) return nullptr;
  if (!g_instanceLock) return nullptr;
  ScopedLock<ThreadLock> guard(*g_instanceLock);
  if (!g_instanceDic) return nullptr;
  // Looked up before the key is checked, so a store that is already open is returned even when
  // cryptKey is null.
  if (auto it = g_instanceDic->find(id); it != g_instanceDic->end()) return it->second;
  // Every store of this program is encrypted; a store without a key is not offered.
  if (!cryptKey || cryptKey->empty()) return nullptr;
  // Constructed while the registry lock is held, so two threads asking for the same id cannot open
  // it twice. The registry owns the store until kv_on_exit deletes it.
  auto* store = new QVKV(id, mode, *cryptKey);
  (*g_instanceDic)[id] = store;
  return store;
}

// The order of the steps matters: the folder must exist before the files are opened, the lock
// needs the meta file's handle, and both lock handles need the lock. The data is loaded last,
// under the shared lock.
QVKV::QVKV(const std::string& id, int mode, const std::string& cryptKey) : m_id(id) {
  bool special = false;
  const std::u16string name = storeFileName(id, &special);
  if (special) ThreadOnce(&g_specialFolderToken, makeSpecialFolder);
  // Exactly one separator is inserted, also behind a root that ends with one.
  m_dataPath = g_rootDir + u"\\" + name;
  m_metaPath = m_dataPath + kMetaSuffix;
  m_journalPath = m_dataPath + kJournalSuffix;

  m_dataFile = std::make_unique<MemoryFile>(m_dataPath);
  m_metaFile = std::make_unique<MemoryFile>(m_metaPath);
  m_cipher = std::make_unique<CfbCipher>(cryptKey.data(), cryptKey.size());

  m_fileLock = std::make_unique<InterProcessLock>(m_metaFile->handle());
  m_sharedLock = std::make_unique<InterProcessLockHandle>(m_fileLock.get(), LockType::kShared);
  m_exclusiveLock =
      std::make_unique<InterProcessLockHandle>(m_fileLock.get(), LockType::kExclusive);
  // Tests a single bit: modes 2 and 3 turn the file locks on, mode 1 leaves them off.
  m_isInterProcess = (mode & QVKV_MULTI_PROCESS) != 0;
  m_sharedLock->setEnable(m_isInterProcess);
  m_exclusiveLock->setEnable(m_isInterProcess);

  passWriteStep(WriteStep::kOpenMapped);
  ScopedLock<InterProcessLockHandle> shared(*m_sharedLock);
  loadFromFile();
}

QVKV::~QVKV() {
  // Comes first because it still uses the cipher and the data file, which are released below.
  clearMemoryCache();
  m_index.clear();
  m_cipher.reset();
  m_dataFile.reset();
  m_metaFile.reset();
  KVInfo("destruct [%s]", m_id.c_str());
}

template <typename T, typename Decode>
T QVKV::getValue(const std::string& key, T defaultValue, bool* hasValue, Decode decode) {
  if (key.empty()) {
    if (hasValue) *hasValue = false;
    return defaultValue;
  }
  // Held until decoding is done, because the buffer may point into the index. lookupValue takes
  // m_lock again on the same thread, so the lock has to be re-entrant.
  ScopedLock<ThreadLock> guard(m_lock);
  // The value's bytes live in the index (guarded by m_lock) or are copied out of the file.
  KVBuffer value = lookupValue(key);
  if (value.length() > 0) {
    try {
      CodedReader reader(value.data(), value.length());
      T result = decode(reader);
      if (hasValue) *hasValue = true;
      return result;
    } catch (const std::exception& e) {
      KVError("%s", e.what());
    }
  }
  if (hasValue) *hasValue = false;
  return defaultValue;
}

bool QVKV::getBool(const std::string& key, bool defaultValue, bool* hasValue) {
  return getValue(key, defaultValue, hasValue,
                  [](CodedReader& reader) { return reader.getBoolean(); });
}

uint64_t QVKV::getUInt64(const std::string& key, uint64_t defaultValue, bool* hasValue) {
  return getValue(key, defaultValue, hasValue,
                  [](CodedReader& reader) { return static_cast<uint64_t>(reader.getVarint64()); });
}

bool QVKV::setBool(bool value, const std::string& key) {
  if (key.empty()) return false;
  // A bool is stored as one byte and so is never empty; storeValue refuses empty data, which
  // decodeOneMap would read as a removal.
  KVBuffer data(1);
  data.data()[0] = value ? 1 : 0;
  return storeValue(std::move(data), key);
}

bool QVKV::setUInt64(uint64_t value, const std::string& key) {
  if (key.empty()) return false;
  // Sized to the number: 300 needs two bytes, while values from 2^63 up need ten.
  KVBuffer data(varint64Size(value));
  CodedWriter writer(data.data(), data.length());
  writer.putVarint64(value);
  return storeValue(std::move(data), key);
}

bool QVKV::storeValue(KVBuffer data, const std::string& key) {
  if (data.length() == 0 || key.empty()) return false;
  ScopedLock<ThreadLock> guard(m_lock);
  ScopedLock<InterProcessLockHandle> exclusive(*m_exclusiveLock);
  // Runs under the exclusive lock, so the append continues from the store's present state and no
  // other process can write in between.
  checkLoadData();
  AppendResult appended = doAppendDataWithKey(data, key);
  if (!appended.ok) return false;
  try {
    // A large value stays in the file. The index keeps its position, its sizes and the cipher
    // state at its record, which is what lookupValue needs to decrypt it alone.
    if (data.length() >= kLargeValueSize) {
      OffsetValue value;
      value.offset = appended.offset;
      value.keySize = appended.keySize;
      // Bytes taken by the two length prefixes: sizes 5 and 300 give 1 + 2 = 3.
      value.varintBytes =
          static_cast<uint8_t>(varint32Size(appended.keySize) + varint32Size(appended.valueSize));
      value.valueSize = appended.valueSize;
      value.state = appended.state;
      m_index.insert_or_assign(key, value);
    } else if (HeapBlock block = data.releaseHeap()) {
      // The buffer's heap block moves into the index without copying the bytes.
      HeapValue value;
      value.size = appended.valueSize;
      value.block = std::move(block);
      m_index.insert_or_assign(key, std::move(value));
    } else {
      // There was no heap block to take over, so the bytes are copied into the index entry.
      m_index.insert_or_assign(key, makeCopiedValue(data.data(), data.length()));
    }
  } catch (const std::exception& e) {
    // The record is in the file; the next use reloads it from there.
    KVError("%s", e.what());
    clearMemoryCache();
  }
  return true;
}

KVBuffer QVKV::lookupValue(const std::string& key) {
  ScopedLock<ThreadLock> guard(m_lock);
  if (isCurrentWithoutLock()) {
    // Served from memory without a system call; only a value kept in the file needs the
    // lock, since a rewrite by another process may move it.
    auto it = m_index.find(key);
    if (it == m_index.end()) return KVBuffer();
    if (!std::holds_alternative<OffsetValue>(it->second)) return viewOf(it->second);
  }
  ScopedLock<InterProcessLockHandle> shared(*m_sharedLock);
  checkLoadData();
  // Searched again, because checkLoadData may have reloaded the index and moved or dropped the
  // entry.
  auto it = m_index.find(key);
  if (it == m_index.end()) return KVBuffer();
  const auto* large = std::get_if<OffsetValue>(&it->second);
  if (!large) return viewOf(it->second);

  // Not held in memory: decrypt it from the file with the state saved at its record.
  const size_t headerLength = large->varintBytes + size_t{large->keySize};
  // The value starts headerLength bytes into the record: with 3 prefix bytes and a 5-byte key, at
  // offset + 8. A record reaching past the used region is reported as empty, just like an absent
  // key.
  if (!m_dataFile->isMapped() || large->offset + large->recordLength() > m_actualSize) {
    return KVBuffer();
  }
  try {
    // Works on a copy, so m_cipher keeps the state it has reached for later use.
    std::unique_ptr<CfbCipher> cipher = m_cipher->cloneAtState(large->state);
    const uint8_t* record = dataRegion() + large->offset;
    uint8_t scratch[16];
    // The header's plain bytes are thrown away, but they must be decrypted: in CFB mode the
    // following bytes depend on the ciphertext before them. A 37-byte header goes through as 16,
    // 16 and 5.
    for (size_t done = 0; done < headerLength; done += sizeof(scratch)) {
      const size_t piece = std::min(sizeof(scratch), headerLength - done);
      cipher->decrypt(record + done, scratch, piece);
    }
    KVBuffer value(large->valueSize);
    cipher->decrypt(record + headerLength, value.data(), large->valueSize);
    return value;
  } catch (const std::exception& e) {
    KVError("%s", e.what());
    return KVBuffer();
  }
}

void QVKV::clearMemoryCache() {
  ScopedLock<ThreadLock> guard(m_lock);
  // Nothing is loaded, so there is nothing to drop; this also makes repeated calls harmless.
  if (m_needLoad) return;
  KVInfo("clearMemoryCache [%s]", m_id.c_str());
  m_needLoad = true;
  m_index.clear();
  // Records of version 2 and later carry the IV in the meta record; for older ones the cipher is
  // reset without passing it one.
  if (m_metaInfo.m_version >= 2) {
    m_cipher->resetIv(m_metaInfo.m_iv, sizeof(m_metaInfo.m_iv));
  } else {
    m_cipher->resetIv();
  }
  m_writer.reset();
  // Closes just the data file. The meta file stays open because the file lock works on its handle.
  m_dataFile->unmapAndClose();
  m_actualSize = 0;
  m_metaInfo.m_crcDigest = 0;
}

bool QVKV::checkFileCRCValid(size_t size, uint32_t crc) {
  if (!m_dataFile->isMapped()) return false;
  // The checksum covers the region's bytes as they lie in the file, still encrypted. The result
  // stays in m_crcDigest even when it does not match. The caller must keep size within the mapped
  // region.
  m_crcDigest = static_cast<uint32_t>(crc32(0, dataRegion(), static_cast<uInt>(size)));
  if (m_crcDigest == crc) return true;
  KVError("check crc [%s] fail, crc32:%u, m_crcDigest:%u", m_id.c_str(), crc, m_crcDigest);
  return false;
}

// The first four bytes of the file hold the size word, so a 4096-byte file leaves 4092 for
// records. The pointer is usable only while the data file is mapped.
uint8_t* QVKV::dataRegion() const { return m_dataFile->memory() + 4; }

// Counts the whole mapping, including the four bytes in front of the region.
size_t QVKV::dataFileSize() const { return m_dataFile->mappedSize(); }

}  // namespace pavoke::qvkv
