// Set and get of one key among N already stored, for the store, LMDB and SQLite in WAL
// mode. Each engine is set up as the store runs: nothing is flushed per write (QVKV never
// flushes an append, LMDB runs with MDB_NOSYNC, SQLite with synchronous=NORMAL), and every
// write is its own transaction.
#include <benchmark/benchmark.h>
#include <lmdb.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QVKV/Core/InterProcessLock.h"
#include "QVKV/Core/MemoryFile.h"
#include "QVKV/Core/QVKV.h"

namespace {

namespace fs = std::filesystem;
using pavoke::qvkv::QVKV;

const std::string kKey = "PavokeDevStoreKey-24char";

// Every engine's files go under one folder per run, removed when the run ends.
const fs::path& runFolder() {
  // The process id keeps runs at the same time apart, and clearing the folder first removes what
  // an earlier process with the same id may have left.
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("qvkv_bench-" + std::to_string(getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(runFolder(), ec);
    });
    return d;
  }();
  return dir;
}

// Google Benchmark may call one function several times while it settles on an iteration count. The
// counter gives each call an empty folder, so SQLite's CREATE TABLE never meets an existing table
// and LMDB starts without keys.
fs::path freshFolder(const std::string& name) {
  static int counter = 0;
  fs::path dir = runFolder() / (name + "-" + std::to_string(counter++));
  fs::create_directories(dir);
  return dir;
}

// Widens the path byte by byte, which is right only for ASCII paths. Under Winelib, where Z: is by
// default the root of the Unix file system, /tmp/x becomes Z:\tmp\x.
std::u16string storePath(const fs::path& dir) {
  std::string s = dir.string();
#ifdef PAVOKE_WINELIB
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  s = "Z:" + s;
#endif
  return std::u16string(s.begin(), s.end());
}

std::vector<std::string> keysFor(int64_t n) {
  std::vector<std::string> keys;
  for (int64_t i = 0; i < n; ++i) keys.push_back("key" + std::to_string(i));
  return keys;
}

void quiet(int, const char*, int, const char*, const std::string&) {}

// One QVKV store per process and id; each benchmark gets a store id of its own.
QVKV* openStore(const std::string& id) {
  // The library is set up on first use and its one folder then serves every store. The flag has no
  // lock, so stores must be opened from one thread.
  static bool initialized = false;
  if (!initialized) {
    pavoke::qvkv::initializeQVKV(storePath(freshFolder("qvkv")), pavoke::qvkv::KVLogWarning, quiet);
    initialized = true;
  }
  return QVKV::qvkvWithID(id, pavoke::qvkv::QVKV_MULTI_PROCESS, &kKey);
}

enum class Kind { kUInt64, kBool };

// ---- QVKV -------------------------------------------------------------------------------

template <Kind kind, bool write>
void BM_QVKV(benchmark::State& state) {
  // The id is put together from the direction, the type and the count, as in benchWu1000 or
  // benchRb1, so no two cases share a store. A repeated call of the same case asks for the same id
  // and sets the same n keys again.
  const int64_t n = state.range(0);
  const auto keys = keysFor(n);
  QVKV* store = openStore(std::string("bench") + (write ? "W" : "R") +
                          (kind == Kind::kBool ? "b" : "u") + std::to_string(n));
  for (int64_t i = 0; i < n; ++i) {
    kind == Kind::kBool ? store->setBool(i & 1, keys[i]) : store->setUInt64(i * 7919, keys[i]);
  }
  uint64_t i = 0, sink = 0;
  for (auto _ : state) {
    // Keys are visited in order and wrap at n, so with n = 1 each access hits the same key. An
    // integer write changes the value on each pass: with n = 1000, key0 gets 0, then 1000. A bool
    // write with an even n repeats it: key3 gets 1 at i = 3 and again at i = 1003.
    const std::string& key = keys[i % n];
    if (write) {
      bool ok = kind == Kind::kBool ? store->setBool(i & 1, key) : store->setUInt64(i, key);
      benchmark::DoNotOptimize(ok);
    } else {
      sink += kind == Kind::kBool ? store->getBool(key) : store->getUInt64(key);
    }
    ++i;
  }
  // Using the sum of the values keeps the compiler from dropping the reads.
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations());
}

// ---- LMDB -------------------------------------------------------------------------------

struct Lmdb {
  MDB_env* env = nullptr;
  MDB_dbi dbi = 0;
  explicit Lmdb(const fs::path& dir) {
    mdb_env_create(&env);
    // The map size is LMDB's upper limit for the whole database, here 1 GiB; it has to hold the
    // largest key count.
    mdb_env_set_mapsize(env, size_t{1} << 30);
    mdb_env_open(env, dir.c_str(), MDB_NOSYNC, 0644);
    MDB_txn* txn;
    // The database handle is opened inside a transaction, and only after that transaction commits
    // can later ones use it.
    mdb_txn_begin(env, nullptr, 0, &txn);
    mdb_dbi_open(txn, nullptr, 0, &dbi);
    mdb_txn_commit(txn);
  }
  ~Lmdb() { mdb_env_close(env); }
  // Runs one write transaction for each call, which is the unit being measured. LMDB copies key
  // and value during mdb_put, so the caller's memory is needed only for the call; the casts are
  // there because MDB_val has no const form.
  void put(const std::string& key, const void* value, size_t size) {
    MDB_txn* txn;
    mdb_txn_begin(env, nullptr, 0, &txn);
    MDB_val k{key.size(), const_cast<char*>(key.data())};
    MDB_val v{size, const_cast<void*>(value)};
    mdb_put(txn, dbi, &k, &v, 0);
    mdb_txn_commit(txn);
  }
};

template <Kind kind, bool write>
void BM_LMDB(benchmark::State& state) {
  const int64_t n = state.range(0);
  const auto keys = keysFor(n);
  Lmdb db(freshFolder("lmdb"));
  auto put = [&](const std::string& key, uint64_t value) {
    if (kind == Kind::kBool) {
      uint8_t b = value & 1;
      db.put(key, &b, 1);
    } else {
      db.put(key, &value, sizeof(value));
    }
  };
  // Each of the n values is committed on its own here, which takes a while for 100,000 keys but is
  // not timed.
  for (int64_t i = 0; i < n; ++i) put(keys[i], i * 7919);
  MDB_txn* reader = nullptr;
  // The read transaction is allocated once and parked with a reset, the state that mdb_txn_renew
  // expects at the top of each read.
  if (!write) {
    mdb_txn_begin(db.env, nullptr, MDB_RDONLY, &reader);
    mdb_txn_reset(reader);
  }
  uint64_t i = 0, sink = 0;
  for (auto _ : state) {
    const std::string& key = keys[i % n];
    if (write) {
      put(key, i);
    } else {
      // Renewing takes a fresh snapshot, so each read is still a transaction of its own, without
      // the cost of allocating one.
      mdb_txn_renew(reader);
      MDB_val k{key.size(), const_cast<char*>(key.data())}, v;
      if (mdb_get(reader, db.dbi, &k, &v) == 0) {
        uint64_t value = 0;
        // The data lies in LMDB's map and is valid only until the reset below, so it is copied out
        // first. Bools are stored as one byte and integers as eight; copying at most eight into a
        // zeroed integer handles both.
        memcpy(&value, v.mv_data, v.mv_size < 8 ? v.mv_size : 8);
        sink += value;
      }
      mdb_txn_reset(reader);
    }
    ++i;
  }
  // The reader must be gone before `db` closes its environment at the end of the function. It is
  // null in the write cases.
  if (reader) mdb_txn_abort(reader);
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations());
}

// ---- SQLite (WAL) -----------------------------------------------------------------------

struct Sqlite {
  sqlite3* db = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* get = nullptr;
  explicit Sqlite(const fs::path& dir) {
    sqlite3_open((dir / "kv.db").c_str(), &db);
    // The table has to exist before the statements below are prepared, because SQLite resolves
    // table names at that point. WITHOUT ROWID keeps the value in the primary key's own tree, so a
    // lookup searches one tree and not two.
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE kv (k TEXT PRIMARY KEY, v INTEGER) WITHOUT ROWID;",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv (k, v) VALUES (?1, ?2)", -1, &put, nullptr);
    sqlite3_prepare_v2(db, "SELECT v FROM kv WHERE k = ?1", -1, &get, nullptr);
  }
  ~Sqlite() {
    // Statements are finalized first, since sqlite3_close refuses to close a connection that still
    // has any.
    sqlite3_finalize(put);
    sqlite3_finalize(get);
    sqlite3_close(db);
  }
  void set(const std::string& key, int64_t value) {
    // SQLITE_STATIC makes SQLite use the key's bytes without copying them. That holds because the
    // statement is stepped and reset before this returns, and the next call binds a new key before
    // stepping.
    sqlite3_bind_text(put, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int64(put, 2, value);
    sqlite3_step(put);
    // The reset readies the statement for its next binding; SQLite rejects a bind on a statement
    // that has been stepped and not reset.
    sqlite3_reset(put);
  }
  int64_t read(const std::string& key) {
    sqlite3_bind_text(get, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    // A key that isn't there reads as 0, the same as a stored 0.
    int64_t value = sqlite3_step(get) == SQLITE_ROW ? sqlite3_column_int64(get, 0) : 0;
    sqlite3_reset(get);
    return value;
  }
};

template <Kind kind, bool write>
void BM_SQLite(benchmark::State& state) {
  const int64_t n = state.range(0);
  const auto keys = keysFor(n);
  Sqlite db(freshFolder("sqlite"));
  // One transaction around the seeding saves a commit for each row. The timed writes run outside
  // it, so each commits by itself.
  sqlite3_exec(db.db, "BEGIN", nullptr, nullptr, nullptr);
  for (int64_t i = 0; i < n; ++i) db.set(keys[i], kind == Kind::kBool ? (i & 1) : i * 7919);
  sqlite3_exec(db.db, "COMMIT", nullptr, nullptr, nullptr);
  uint64_t i = 0, sink = 0;
  for (auto _ : state) {
    const std::string& key = keys[i % n];
    if (write) {
      db.set(key, kind == Kind::kBool ? static_cast<int64_t>(i & 1) : static_cast<int64_t>(i));
    } else {
      sink += static_cast<uint64_t>(db.read(key));
    }
    ++i;
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations());
}

// ---- The file lock's upgrade and roll-back ------------------------------------------------

void BM_LockUpgradeAndRollBack(benchmark::State& state) {
  pavoke::qvkv::MemoryFile file(storePath(freshFolder("lock")) + u"\\f.crc");
  pavoke::qvkv::InterProcessLock lock(file.handle());
  // Held for the whole loop, so that taking the exclusive lock is an upgrade and releasing it
  // falls back to shared instead of to no lock. The unlock after the loop balances this one.
  lock.lock(pavoke::qvkv::LockType::kShared);
  for (auto _ : state) {
    lock.lock(pavoke::qvkv::LockType::kExclusive);    // unlock shared, lock exclusive
    lock.unlock(pavoke::qvkv::LockType::kExclusive);  // lock shared, unlock once
  }
  lock.unlock(pavoke::qvkv::LockType::kShared);
  state.SetItemsProcessed(state.iterations());
}

// The plain case to set beside the upgrade: from no lock to shared and back in each iteration.
void BM_LockSharedOuter(benchmark::State& state) {
  pavoke::qvkv::MemoryFile file(storePath(freshFolder("lock")) + u"\\f.crc");
  pavoke::qvkv::InterProcessLock lock(file.handle());
  for (auto _ : state) {
    lock.lock(pavoke::qvkv::LockType::kShared);
    lock.unlock(pavoke::qvkv::LockType::kShared);
  }
  state.SetItemsProcessed(state.iterations());
}

// Starts with an arrow because it is pasted straight after a BENCHMARK_TEMPLATE(...), whose value
// is a pointer that can be chained on. The arguments are the key counts that the functions read as
// range(0).
#define KEY_COUNTS ->Arg(1)->Arg(1000)->Arg(100000)->Unit(benchmark::kNanosecond)

// The second template argument is true for writes and false for reads. Name replaces only the
// function part, so the key count still follows, as in QVKV/setUInt64/1000.
BENCHMARK_TEMPLATE(BM_QVKV, Kind::kUInt64, true) KEY_COUNTS->Name("QVKV/setUInt64");
BENCHMARK_TEMPLATE(BM_LMDB, Kind::kUInt64, true) KEY_COUNTS->Name("LMDB/setUInt64");
BENCHMARK_TEMPLATE(BM_SQLite, Kind::kUInt64, true) KEY_COUNTS->Name("SQLiteWAL/setUInt64");
BENCHMARK_TEMPLATE(BM_QVKV, Kind::kUInt64, false) KEY_COUNTS->Name("QVKV/getUInt64");
BENCHMARK_TEMPLATE(BM_LMDB, Kind::kUInt64, false) KEY_COUNTS->Name("LMDB/getUInt64");
BENCHMARK_TEMPLATE(BM_SQLite, Kind::kUInt64, false) KEY_COUNTS->Name("SQLiteWAL/getUInt64");
BENCHMARK_TEMPLATE(BM_QVKV, Kind::kBool, true) KEY_COUNTS->Name("QVKV/setBool");
BENCHMARK_TEMPLATE(BM_LMDB, Kind::kBool, true) KEY_COUNTS->Name("LMDB/setBool");
BENCHMARK_TEMPLATE(BM_SQLite, Kind::kBool, true) KEY_COUNTS->Name("SQLiteWAL/setBool");
BENCHMARK_TEMPLATE(BM_QVKV, Kind::kBool, false) KEY_COUNTS->Name("QVKV/getBool");
BENCHMARK_TEMPLATE(BM_LMDB, Kind::kBool, false) KEY_COUNTS->Name("LMDB/getBool");
BENCHMARK_TEMPLATE(BM_SQLite, Kind::kBool, false) KEY_COUNTS->Name("SQLiteWAL/getBool");
// The lock cases take no key count, as they never read range(0).
BENCHMARK(BM_LockSharedOuter);
BENCHMARK(BM_LockUpgradeAndRollBack);

}  // namespace

BENCHMARK_MAIN();
