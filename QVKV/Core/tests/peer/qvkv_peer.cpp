// A second process on a store, for the multi-process tests. Exit code 0 means every check
// held; see each command for the others.
//   fill   <root> <id> <prefix> <count> <base>      sets prefix<i> = base + i
//   check  <root> <id> <prefix> <count> <base>      every prefix<i> reads base + i
//   stress <root> <id> <mine> <theirs> <count>      three rounds of fill on mine, then waits
//                                                   for theirs' last round and checks both
//   set-when <root> <id> <key> <value> <ready> <go> opens, creates <ready>, waits for <go>,
//                                                   then sets
//   count  <root> <id> <key> <count>                for i = 1..count sets key = i, then
//                                                   key"m" = 7i + 3, then one of 97 filler
//                                                   keys, so the file is rewritten on the way
//   probe  <path>                                   exit 100 + 1 (shared free) + 2 (exclusive)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "QVKV/Core/QVKV.h"
#include "QVKV/Core/tests/peer/probe.h"

using pavoke::qvkv::QVKV;

namespace {

const std::string kKey = "PavokeDevStoreKey-24char";

void quiet(int, const char*, int, const char*, const std::string&) {}

QVKV* openStore(const char* root, const char* id) {
  std::string narrow(root);
  pavoke::qvkv::initializeQVKV(std::u16string(narrow.begin(), narrow.end()),
                               pavoke::qvkv::KVLogWarning, quiet);
  return QVKV::qvkvWithID(id, pavoke::qvkv::QVKV_MULTI_PROCESS, &kKey);
}

bool fill(QVKV* store, const std::string& prefix, int count, uint64_t base) {
  bool ok = true;
  for (int i = 0; i < count; ++i) ok = store->setUInt64(base + i, prefix + std::to_string(i)) && ok;
  return ok;
}

bool check(QVKV* store, const std::string& prefix, int count, uint64_t base) {
  for (int i = 0; i < count; ++i) {
    bool has = false;
    if (store->getUInt64(prefix + std::to_string(i), 0, &has) != base + i || !has) return false;
  }
  return true;
}

void waitForFile(const std::string& path) {
  for (int i = 0; i < 3000; ++i) {
    if (FILE* f = fopen(path.c_str(), "rb")) {
      fclose(f);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

constexpr uint64_t kLastRound = 2000000;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  const std::string command = argv[1];
  if (command == "probe" && argc == 3) {
    auto result = pavoke::qvkv::testing::probeLock(argv[2]);
    if (!result.opened) return 65;
    return 100 + (result.shared ? 1 : 0) + (result.exclusive ? 2 : 0);
  }
  if (argc < 4) return 64;
  QVKV* store = openStore(argv[2], argv[3]);
  if (!store) return 66;
  int rc = 64;
  if ((command == "fill" || command == "check") && argc == 7) {
    const int count = atoi(argv[5]);
    const uint64_t base = strtoull(argv[6], nullptr, 10);
    bool ok =
        command == "fill" ? fill(store, argv[4], count, base) : check(store, argv[4], count, base);
    rc = ok ? 0 : 1;
  } else if (command == "stress" && argc == 7) {
    const std::string mine = argv[4], theirs = argv[5];
    const int count = atoi(argv[6]);
    bool ok = fill(store, mine, count, 0) && fill(store, mine, count, 1000000) &&
              fill(store, mine, count, kLastRound);
    bool seen = false;
    for (int i = 0; i < 3000 && !seen; ++i) {
      seen = check(store, theirs, count, kLastRound);
      if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    rc = !ok ? 1 : !seen ? 2 : check(store, mine, count, kLastRound) ? 0 : 3;
  } else if (command == "count" && argc == 6) {
    const int count = atoi(argv[5]);
    bool ok = true;
    for (int i = 1; i <= count; ++i) {
      const std::string key = argv[4];
      ok = store->setUInt64(i, key) && ok;
      ok = store->setUInt64(7 * i + 3, key + "m") && ok;
      ok = store->setUInt64(i, "filler" + std::to_string(i % 97)) && ok;
    }
    rc = ok ? 0 : 1;
  } else if (command == "set-when" && argc == 8) {
    if (FILE* f = fopen(argv[6], "wb")) fclose(f);
    waitForFile(argv[7]);
    rc = store->setUInt64(strtoull(argv[5], nullptr, 10), argv[4]) ? 0 : 1;
  }
  pavoke::qvkv::kv_on_exit();
  return rc;
}
