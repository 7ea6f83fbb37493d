// A store's files as any bytes: the meta record, the data file and the rewrite journal are
// written to a folder of this process's own, the store is opened (validation, recovery,
// roll-forward from the journal, decoding) and read, then closed again.
//   input: meta record (104 bytes), data length (uint16, little-endian), data, journal
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "QVKV/Core/QVKV.h"

namespace {

namespace fs = std::filesystem;

const std::string kKey = "PavokeDevStoreKey-24char";

void quiet(int, const char*, int, const char*, const std::string&) {}

void writeFile(const fs::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Memory-backed where there is such a folder: every run flushes the files it wrote.
  static const fs::path root =
      (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
      ("qvkv_load_fuzz-" + std::to_string(getpid()));
  static const bool cleanup = [] {
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(root, ec);
    });
    return true;
  }();
  (void)cleanup;
  fs::remove_all(root);
  fs::create_directories(root);

  uint8_t meta[4096] = {};
  const size_t metaBytes = size < 104 ? size : 104;
  for (size_t i = 0; i < metaBytes; ++i) meta[i] = data[i];
  size_t pos = metaBytes;
  size_t dataBytes = 0;
  if (size >= pos + 2) {
    dataBytes = data[pos] | size_t{data[pos + 1]} << 8;
    pos += 2;
  }
  if (dataBytes > size - pos) dataBytes = size - pos;
  writeFile(root / "Store.crc", meta, sizeof(meta));
  writeFile(root / "Store", data + pos, dataBytes);
  pos += dataBytes;
  if (pos < size) writeFile(root / "Store.journal", data + pos, size - pos);

  std::string path = root.string();
  pavoke::qvkv::initializeQVKV(std::u16string(path.begin(), path.end()), pavoke::qvkv::KVLogError,
                               quiet);
  if (pavoke::qvkv::QVKV* store =
          pavoke::qvkv::QVKV::qvkvWithID("Store", pavoke::qvkv::QVKV_MULTI_PROCESS, &kKey)) {
    for (const char* key : {"uin", "k1", "k2", "big"}) {
      (void)store->getUInt64(key);
      (void)store->lookupValue(key);
    }
    store->setUInt64(7, "uin");
  }
  pavoke::qvkv::kv_on_exit();
  return 0;
}
