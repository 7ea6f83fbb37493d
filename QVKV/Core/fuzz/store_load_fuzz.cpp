// A store's data and meta files as a damaged disk or another process may leave them, then a
// few operations and a reload.
//
// Input: [flags] [n] [n operation pairs] [region]. Flags: bits 0-1 the meta version; bit 2
// "raw": the region's first 104 bytes are the meta record and the rest the whole data file;
// otherwise the region is the plaintext of the data region, which the harness encrypts as
// the store does (AES-128-CFB from the key, or from the meta IV from version 2) and whose
// meta it fills in, so that the decoder is reached. Bit 3 breaks the CRC, bit 4 leaves only
// the last confirmed size valid, bit 5 makes the data file's size word disagree.
//
// Values stored after the load must read back after a reload, unless the harness itself
// damaged the files since, or a region did not decode (the store then keeps appending
// behind it, and a reload decodes nothing of it either).
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "QVKV/Core/CfbCipher.h"
#include "QVKV/Core/MetaInfo.h"
#include "QVKV/Core/QVKV.h"
#include "generated/settings.h"

namespace {

using namespace pavoke::qvkv;

constexpr char kId[] = "PavokeUpdateInfo";
constexpr uint8_t kIv[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                             '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
constexpr size_t kMetaFileSize = 4096;

std::string g_root;
bool g_decodeFailed = false;

void OnLog(int level, const char*, int, const char* function, const std::string&) {
  if (level >= KVLogError && strcmp(function, "decodeOneMap") == 0) g_decodeFailed = true;
}

std::string DataPath() { return g_root + "/" + kId; }
std::string MetaPath() { return DataPath() + ".crc"; }

void WriteData(const uint8_t* bytes, size_t length) {
  const int fd = open(DataPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, bytes, length) != static_cast<ssize_t>(length)) abort();
  close(fd);
}

// The store keeps the meta file mapped: it is rewritten in place, never shortened.
void WriteMeta(const uint8_t* record, size_t length) {
  static uint8_t page[kMetaFileSize];
  memset(page, 0, sizeof(page));
  memcpy(page, record, std::min(length, MetaInfo::kSize));
  const int fd = open(MetaPath().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 || pwrite(fd, page, sizeof(page), 0) != static_cast<ssize_t>(sizeof(page))) abort();
  close(fd);
}

void ReadMeta(uint8_t record[MetaInfo::kSize]) {
  const int fd = open(MetaPath().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || pread(fd, record, MetaInfo::kSize, 0) != static_cast<ssize_t>(MetaInfo::kSize)) {
    abort();
  }
  close(fd);
}

QVKV* Open() {
  char folder[] = "/dev/shm/pavoke-store-fuzz-XXXXXX";
  if (!mkdtemp(folder)) abort();
  g_root = folder;
  initializeQVKV(std::u16string(g_root.begin(), g_root.end()), KVLogError, OnLog);
  const std::string key = pavoke::settings::kStoreKey;
  QVKV* store = QVKV::qvkvWithID(kId, QVKV_MULTI_PROCESS, &key);
  if (!store) abort();
  atexit([] { std::system(("rm -rf " + g_root).c_str()); });
  return store;
}

// Empty files loaded once, so that the next load starts with the cipher at the key, whatever
// the previous input left.
void Reset(QVKV* store) {
  store->clearMemoryCache();
  WriteData(nullptr, 0);
  const uint8_t zeros[MetaInfo::kSize] = {};
  WriteMeta(zeros, sizeof(zeros));
  store->getBool("reset");
  store->clearMemoryCache();
}

void WriteFiles(uint8_t flags, const uint8_t* region, size_t length) {
  if (flags & 4) {
    const size_t meta = std::min(length, MetaInfo::kSize);
    WriteMeta(region, meta);
    WriteData(region + meta, length - meta);
    return;
  }
  MetaInfo meta;
  meta.m_version = flags & 3;
  memcpy(meta.m_iv, kIv, sizeof(kIv));
  const std::string key = pavoke::settings::kStoreKey;
  CfbCipher cipher(key.data(), key.size());
  if (meta.m_version >= 2) cipher.resetIv(kIv, sizeof(kIv));
  static std::vector<uint8_t> data;
  data.assign(4 + length, 0);
  if (length > 0) cipher.encrypt(region, data.data() + 4, length);
  const uint32_t crc = static_cast<uint32_t>(crc32(0, data.data() + 4, static_cast<uInt>(length)));
  const uint32_t size = static_cast<uint32_t>(length);
  writeLittle32(data.data(), (flags & 32) ? size + 7 : size);
  meta.m_crcDigest = (flags & 8) ? crc ^ 1 : crc;
  meta.m_sequence = 5;
  meta.actualSize = size;
  if (flags & 16) {
    meta.actualSize = size + 1000;
    meta.lastActualSize = size;
    meta.lastActualCRC = crc;
  }
  uint8_t record[MetaInfo::kSize];
  meta.write(record);
  WriteMeta(record, sizeof(record));
  WriteData(data.data(), data.size());
}

KVBuffer Value(uint8_t param) {
  // Up to ~2,500 bytes: large values (256 and above) are read back from the file.
  const size_t length = 1 + (size_t{param} * param) % 2500;
  KVBuffer value(length);
  for (size_t i = 0; i < length; ++i) value.data()[i] = static_cast<uint8_t>(param + i);
  return value;
}

std::string Varint(uint64_t v) {
  std::string out;
  for (; v >= 0x80; v >>= 7) out.push_back(static_cast<char>(v | 0x80));
  out.push_back(static_cast<char>(v));
  return out;
}

std::string Bytes(const KVBuffer& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.length());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QVKV* store = Open();
  if (size < 2) return 0;
  const uint8_t flags = data[0];
  const size_t ops = std::min<size_t>(data[1] % 24, (size - 2) / 2);
  const uint8_t* op = data + 2;
  const uint8_t* region = op + 2 * ops;
  const size_t regionLength = size - 2 - 2 * ops;

  // The version the load will see; from version 2 the load sets the IV itself.
  const uint32_t version =
      (flags & 4) ? (regionLength >= 8 ? readLittle32(region + 4) : 0) : flags & 3;
  if (version < 2) Reset(store);
  WriteFiles(flags, region, regionLength);
  g_decodeFailed = false;
  store->getUInt64("k0");

  // What the harness stored since the last damage it did; a failed store forgets the key.
  std::map<std::string, std::string> expected;
  for (size_t i = 0; i < ops; ++i, op += 2) {
    const std::string key = "k" + std::to_string(op[1] % 8);
    switch (op[0] % 7) {
      case 0:
        if (store->setUInt64(op[1] * 0x0101010101ull, key)) {
          expected[key] = Varint(op[1] * 0x0101010101ull);
        } else {
          expected.erase(key);
        }
        break;
      case 1: {
        KVBuffer value = Value(op[1]);
        const std::string bytes = Bytes(value);
        if (store->storeValue(std::move(value), key)) {
          expected[key] = bytes;
        } else {
          expected.erase(key);
        }
        break;
      }
      case 2:
        store->getUInt64(key);
        store->getBool(key);
        break;
      case 3:
        store->clearMemoryCache();
        break;
      case 4: {
        // Another process rewrote the store: a new sequence, the same content.
        uint8_t record[MetaInfo::kSize];
        ReadMeta(record);
        writeLittle32(record + MetaInfo::kSequenceOffset,
                      readLittle32(record + MetaInfo::kSequenceOffset) + 1);
        WriteMeta(record, sizeof(record));
        break;
      }
      case 5: {
        // A CRC that no longer matches: the store may drop what it holds.
        uint8_t record[MetaInfo::kSize];
        ReadMeta(record);
        record[MetaInfo::kCrcOffset] ^= op[1] | 1;
        WriteMeta(record, sizeof(record));
        expected.clear();
        break;
      }
      default:
        store->flushFiles();
        break;
    }
  }

  if (!expected.empty()) store->clearMemoryCache();
  for (const auto& [key, bytes] : expected) {
    const std::string read = Bytes(store->lookupValue(key));
    if (!g_decodeFailed && read != bytes) abort();
  }
  // Nothing held between inputs, so that libFuzzer sees no growth to scan for leaks.
  store->clearMemoryCache();
  return 0;
}
