// Crash trials of the key-value store: writers that are killed at named write steps or at
// random moments, and a checker that holds the reopened store to its confirmed history.
//   write <root> <id> <prefix> <seed> <count> [kill=<step>:<n>] [pause=<step>:<n>:<ready>:<go>]
//       performs operations 0..count-1 of (prefix, seed), printing "<i>" after each one that
//       returned true and "F<i>" after each that returned false
//   steps <dir>                    a kill at the 1st, 2nd and 3rd pass of every write step
//   random <dir> <writers> <trials> <max delay ms>
//                                  one or two writers killed at random moments
//   race <dir>                     an opener that mapped the files waits while another
//                                  process grows the store
//   fulldisk <dir>                 a store on a 2 MiB file system that fills up (exit 77 when
//                                  the file system cannot be mounted)
// Exit code 0 when no confirmed value was lost.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "QVKV/Core/QVKV.h"
#include "QVKV/Core/WriteStep.h"
#include "tools/qvkv_trial/trial_ops.h"
#include "tools/qvkv_trial/trial_process.h"

namespace fs = std::filesystem;
using pavoke::qvkv::QVKV;
using pavoke::qvkv::WriteStep;

namespace qvkv_trial {
namespace {

const std::string kStoreKey = "PavokeDevStoreKey-24char";
const std::string kStoreId = "TrialStore";
constexpr int kSkipped = 77;

// ---- The store as a trial process opens it -----------------------------------------------

std::string g_eventsPath;

// Store messages that say a recovery took place, counted in the summaries.
const char* const kEvents[] = {"from its journal", "been downgrade",  "recover strategic",
                               "lastActualCRC",    "does not decode", "fail to"};

void storeLog(int, const char*, int, const char*, const std::string& message) {
  if (g_eventsPath.empty()) return;
  for (const char* event : kEvents) {
    if (message.find(event) == std::string::npos) continue;
    const std::string line = std::string(event) + "\t" + message + "\n";
    const int fd = open(g_eventsPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const ssize_t written = write(fd, line.data(), line.size());
    (void)written;  // a lost note changes no result
    close(fd);
  }
}

std::u16string storeRoot(const std::string& root) {
  std::string path = root;
#ifdef PAVOKE_WINELIB
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  path = "Z:" + path;
#endif
  return std::u16string(path.begin(), path.end());
}

// Recoveries are noted in `root` + ".events", or in `events` when given.
QVKV* openStore(const std::string& root, const std::string& events = "") {
  g_eventsPath = events.empty() ? root + ".events" : events;
  pavoke::qvkv::initializeQVKV(storeRoot(root), pavoke::qvkv::KVLogInfo, storeLog);
  return QVKV::qvkvWithID(kStoreId, pavoke::qvkv::QVKV_MULTI_PROCESS, &kStoreKey);
}

bool perform(QVKV* store, const Op& op) {
  if (op.typed) return store->setUInt64(op.number, op.key);
  return store->storeValue(
      pavoke::qvkv::KVBuffer(op.value.data(), op.value.size(), pavoke::qvkv::KVBuffer::Mode::kCopy),
      op.key);
}

// Opens the store, checks it against the history and closes it again. The number of keys
// whose value is not one the history allows.
size_t checkStore(const std::string& root, History& history, std::vector<std::string>& problems,
                  const std::string& events = "") {
  QVKV* store = openStore(root, events);
  if (!store) {
    problems.push_back("the store does not open");
    return 1;
  }
  const size_t lost = history.check(
      [&](const std::string& key) -> std::optional<std::string> {
        pavoke::qvkv::KVBuffer value = store->lookupValue(key);
        if (value.length() == 0) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(value.data()), value.length());
      },
      problems);
  pavoke::qvkv::kv_on_exit();
  return lost;
}

std::string eventSummary(const std::string& events) {
  std::map<std::string, int> counts;
  FILE* f = fopen(events.c_str(), "rb");
  if (f) {
    char line[1024];
    while (fgets(line, sizeof(line), f)) counts[std::string(line, strcspn(line, "\t"))]++;
    fclose(f);
  }
  std::string out;
  for (const auto& [event, count] : counts) {
    out += (out.empty() ? "" : ", ") + std::to_string(count) + " \"" + event + "\"";
  }
  return out.empty() ? "no recoveries" : out;
}

bool waitForFile(const std::string& path, uint32_t timeoutMs) {
  for (uint32_t waited = 0; waited < timeoutMs; waited += 2) {
    if (access(path.c_str(), F_OK) == 0) return true;
    sleepMs(2);
  }
  return false;
}

bool hasLine(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  bool found = false;
  for (int c; !found && (c = fgetc(f)) != EOF;) found = c == '\n';
  fclose(f);
  return found;
}

void report(const std::vector<std::string>& problems) {
  for (size_t i = 0; i < problems.size() && i < 20; ++i) {
    fprintf(stderr, "  %s\n", problems[i].c_str());
  }
}

// ---- write ------------------------------------------------------------------------------

struct StepTarget {
  int step = -1;
  uint64_t pass = 0;
};
StepTarget g_kill, g_pause;
std::string g_ready, g_go;
uint64_t g_passes[static_cast<size_t>(WriteStep::kCount)] = {};

int stepByName(const std::string& name) {
  for (int s = 0; s < static_cast<int>(WriteStep::kCount); ++s) {
    if (name == pavoke::qvkv::writeStepName(static_cast<WriteStep>(s))) return s;
  }
  return -1;
}

void onWriteStep(WriteStep step) {
  const int s = static_cast<int>(step);
  const uint64_t pass = ++g_passes[s];
  if (s == g_kill.step && pass == g_kill.pass) {
    fflush(stdout);
    kill(getpid(), SIGKILL);
  }
  if (s == g_pause.step && pass == g_pause.pass) {
    if (FILE* f = fopen(g_ready.c_str(), "wb")) fclose(f);
    waitForFile(g_go, 60000);
  }
}

// "<step>:<n>" and what follows it.
bool parseTarget(const std::string& text, StepTarget& target, std::string* rest) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  target.step = stepByName(text.substr(0, colon));
  const size_t next = text.find(':', colon + 1);
  target.pass = strtoull(text.substr(colon + 1, next - colon - 1).c_str(), nullptr, 10);
  if (rest) *rest = next == std::string::npos ? "" : text.substr(next + 1);
  return target.step >= 0 && target.pass > 0;
}

int runWriter(const std::vector<std::string>& args) {
  if (args.size() < 5) return 64;
  for (size_t i = 5; i < args.size(); ++i) {
    std::string rest;
    if (args[i].rfind("kill=", 0) == 0) {
      if (!parseTarget(args[i].substr(5), g_kill, nullptr)) return 64;
    } else if (args[i].rfind("pause=", 0) == 0) {
      if (!parseTarget(args[i].substr(6), g_pause, &rest)) return 64;
      const size_t colon = rest.find(':');
      g_ready = rest.substr(0, colon);
      g_go = colon == std::string::npos ? "" : rest.substr(colon + 1);
    } else {
      return 64;
    }
  }
  pavoke::qvkv::setWriteStepHook(onWriteStep);
  QVKV* store = openStore(args[0]);
  if (!store) return 66;
  const std::string prefix = args[2];
  const uint64_t seed = strtoull(args[3].c_str(), nullptr, 10);
  const uint64_t count = strtoull(args[4].c_str(), nullptr, 10);
  for (uint64_t i = 0; i < count; ++i) {
    const bool ok = perform(store, makeOp(prefix, seed, i));
    printf(ok ? "%llu\n" : "F%llu\n", static_cast<unsigned long long>(i));
    fflush(stdout);
  }
  pavoke::qvkv::kv_on_exit();
  return 0;
}

// ---- steps ------------------------------------------------------------------------------

std::vector<std::string> writerArgs(const std::string& root, const std::string& prefix,
                                    uint64_t seed, uint64_t count) {
  return {"write", root, kStoreId, prefix, std::to_string(seed), std::to_string(count)};
}

int runSteps(const std::string& dir) {
  const std::string root = dir + "/QVKV";
  const uint64_t passes[] = {1, 2, 3};
  size_t points = 0, lost = 0, confirmed = 0;
  std::vector<std::string> problems, unreached;
  for (int s = 0; s < static_cast<int>(WriteStep::kCount); ++s) {
    const auto step = static_cast<WriteStep>(s);
    // Reached only by a store whose data does not decode; its own test covers it.
    if (step == WriteStep::kResetAside) continue;
    const std::string name = pavoke::qvkv::writeStepName(step);
    const std::string stepRoot = root + "-" + name;
    History history;
    history.addWriter("k");
    for (uint64_t pass : passes) {
      // The files are mapped once per process.
      if (step == WriteStep::kOpenMapped && pass > 1) break;
      const uint64_t seed = 1000 * static_cast<uint64_t>(s) + pass;
      std::vector<std::string> args = writerArgs(stepRoot, "k", seed, 400);
      args.push_back("kill=" + name + ":" + std::to_string(pass));
      const std::string out = dir + "/" + name + "-" + std::to_string(pass) + ".out";
      WriterProcess writer(args, out);
      const int code = writer.wait(120000);
      const bool killed = code == 128 + SIGKILL;
      if (!killed && code != 0) {
        problems.push_back(name + ":" + std::to_string(pass) + ": writer ended with " +
                           std::to_string(code));
      }
      if (!killed) unreached.push_back(name + ":" + std::to_string(pass));
      points += killed ? 1 : 0;
      history.apply("k", seed, readWriterLog(out), killed);
      const size_t before = problems.size();
      lost += checkStore(stepRoot, history, problems);
      for (size_t i = before; i < problems.size(); ++i) {
        problems[i] = name + ":" + std::to_string(pass) + ": " + problems[i];
      }
    }
    confirmed += history.confirmedCount();
    printf("%-20s %s\n", name.c_str(), eventSummary(stepRoot + ".events").c_str());
  }
  printf("steps: %zu kill points, %zu confirmed values, %zu lost; not reached: %zu", points,
         confirmed, lost, unreached.size());
  for (const std::string& u : unreached) printf(" %s", u.c_str());
  printf("\n");
  report(problems);
  // Every step must be met at least once, or the trial proves nothing about it.
  bool everyStep = true;
  for (const std::string& u : unreached) everyStep = everyStep && u.substr(u.size() - 2) != ":1";
  return lost == 0 && problems.empty() && everyStep ? 0 : 1;
}

// ---- random -----------------------------------------------------------------------------

int runRandom(const std::string& dir, int writers, int trials, uint32_t maxDelayMs) {
  const std::string root = dir + "/QVKV";
  std::random_device device;
  const uint32_t base = device();
  std::mt19937_64 rng(base);
  const char* const prefixes[] = {"a", "b"};
  History history;
  for (int w = 0; w < writers; ++w) history.addWriter(prefixes[w]);
  size_t lost = 0;
  std::vector<std::string> problems;
  for (int t = 0; t < trials; ++t) {
    std::vector<uint64_t> seeds;
    std::vector<std::unique_ptr<WriterProcess>> running;
    for (int w = 0; w < writers; ++w) {
      seeds.push_back(rng());
      const std::string out = dir + "/" + prefixes[w] + ".out";
      running.push_back(
          std::make_unique<WriterProcess>(writerArgs(root, prefixes[w], seeds[w], 1000000), out));
    }
    // The kill falls at a random moment once the first writer is at work.
    const std::string first = dir + "/a.out";
    for (int waited = 0; waited < 60000 && !hasLine(first) && running[0]->wait(0) < 0; ++waited) {
      sleepMs(1);
    }
    sleepMs(static_cast<uint32_t>(rng() % (maxDelayMs + 1)));
    for (auto& w : running) w->kill();
    for (int w = 0; w < writers; ++w) {
      const int code = running[w]->wait(30000);
      history.apply(prefixes[w], seeds[w], readWriterLog(dir + "/" + prefixes[w] + ".out"),
                    code == 128 + SIGKILL);
    }
    const size_t before = problems.size();
    lost += checkStore(root, history, problems);
    for (size_t i = before; i < problems.size(); ++i) {
      problems[i] = "trial " + std::to_string(t) + ": " + problems[i];
    }
  }
  printf("random, %d writer(s), seed %u: %d trials, %zu confirmed values, %zu lost; %s\n", writers,
         base, trials, history.confirmedCount(), lost, eventSummary(root + ".events").c_str());
  report(problems);
  return lost == 0 && problems.empty() ? 0 : 1;
}

// ---- race -------------------------------------------------------------------------------

// Performs operations of (prefix, seed) in this process, noting which returned true.
WriterLog writeHere(QVKV* store, const std::string& prefix, uint64_t seed, uint64_t count) {
  WriterLog log;
  for (uint64_t i = 0; i < count; ++i) {
    if (perform(store, makeOp(prefix, seed, i))) log.confirmed.push_back(i);
    log.next = i + 1;
  }
  return log;
}

int runRace(const std::string& dir) {
  const std::string root = dir + "/QVKV";
  const std::string dataFile = root + "/" + kStoreId;
  History history;
  history.addWriter("a");
  history.addWriter("b");
  history.apply("b", 1, writeHere(openStore(root), "b", 1, 20), false);
  pavoke::qvkv::kv_on_exit();
  const uintmax_t mappedSize = fs::file_size(dataFile);

  // The other opener stops between mapping the files and taking the store's lock.
  const std::string ready = dir + "/ready", go = dir + "/go";
  std::vector<std::string> args = writerArgs(root, "a", 2, 30);
  args.push_back("pause=open-mapped:1:" + ready + ":" + go);
  WriterProcess opener(args, dir + "/a.out");
  if (!waitForFile(ready, 60000)) {
    fprintf(stderr, "the opener did not reach its pause\n");
    return 1;
  }
  history.apply("b", 3, writeHere(openStore(root), "b", 3, 300), false);
  pavoke::qvkv::kv_on_exit();
  const uintmax_t grownSize = fs::file_size(dataFile);
  if (FILE* f = fopen(go.c_str(), "wb")) fclose(f);
  const int code = opener.wait(60000);
  history.apply("a", 2, readWriterLog(dir + "/a.out"), false);

  std::vector<std::string> problems;
  const size_t lost = checkStore(root, history, problems);
  printf(
      "race: opener mapped %ju bytes, the store grew to %ju meanwhile; opener exit %d; %zu "
      "confirmed values, %zu lost; %s\n",
      mappedSize, grownSize, code, history.confirmedCount(), lost,
      eventSummary(root + ".events").c_str());
  report(problems);
  return code == 0 && lost == 0 && grownSize > mappedSize ? 0 : 1;
}

// ---- fulldisk ---------------------------------------------------------------------------

// Fills the file system of `path` up to its last page; false when that did not happen.
bool fillDisk(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  static const char zeros[4096] = {};
  while (write(fd, zeros, sizeof(zeros)) == static_cast<ssize_t>(sizeof(zeros))) {
  }
  const bool full = errno == ENOSPC;
  close(fd);
  return full;
}

// The notes go beside the mounted file system, which is full at times.
std::string fullDiskEvents(const std::string& mount) { return mount + ".events"; }

int runFullDiskInside(const std::string& mount) {
  const std::string root = mount + "/QVKV";
  QVKV* store = openStore(root, fullDiskEvents(mount));
  if (!store) return 66;
  History history;
  history.addWriter("d");
  uint64_t next = 0;
  auto run = [&](uint64_t count) {
    WriterLog log;
    for (uint64_t end = next + count; next < end; ++next) {
      const bool ok = perform(store, makeOp("d", 7, next));
      printf(ok ? "%llu\n" : "F%llu\n", static_cast<unsigned long long>(next));
      fflush(stdout);
      if (ok) log.confirmed.push_back(next);
      log.next = next + 1;
    }
    history.apply("d", 7, log, false);
    return count - log.confirmed.size();
  };
  std::vector<std::string> problems;
  auto lookup = [&](const std::string& key) -> std::optional<std::string> {
    pavoke::qvkv::KVBuffer value = store->lookupValue(key);
    if (value.length() == 0) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(value.data()), value.length());
  };
  if (run(200) != 0) return 1;
  if (!fillDisk(mount + "/filler")) return 2;
  const size_t failedWhenFull = run(2000);
  // What was confirmed reads back, from memory and again from the files.
  size_t lost = history.check(lookup, problems);
  store->clearMemoryCache();
  lost += history.check(lookup, problems);
  unlink((mount + "/filler").c_str());
  const size_t failedAfter = run(200);
  lost += history.check(lookup, problems);
  fprintf(stderr, "full disk: %zu of 2000 writes failed; space back: %zu of 200 failed; %zu lost\n",
          failedWhenFull, failedAfter, lost);
  report(problems);
  pavoke::qvkv::kv_on_exit();
  return failedWhenFull > 0 && failedAfter == 0 && lost == 0 ? 0 : 3;
}

int runFullDisk(const std::string& dir) {
  const std::string mount = dir + "/disk";
  umount2(mount.c_str(), MNT_DETACH);  // left by a run that was itself killed
  fs::create_directories(mount);
  if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=2m") != 0) {
    printf("skipped: a 2 MiB tmpfs cannot be mounted at %s (%s); the trial needs root\n",
           mount.c_str(), strerror(errno));
    return kSkipped;
  }
  const std::string out = dir + "/fulldisk.out";
  int code;
  {
    WriterProcess inside({"fulldisk-inside", mount}, out);
    code = inside.wait(180000);
  }
  History history;
  history.addWriter("d");
  history.apply("d", 7, readWriterLog(out), false);
  std::vector<std::string> problems;
  const size_t lost = checkStore(mount + "/QVKV", history, problems, fullDiskEvents(mount));
  printf(
      "fulldisk: writer exit %d (%d when killed by a fault), %zu confirmed values, %zu lost; %s\n",
      code, 128 + SIGBUS, history.confirmedCount(), lost,
      eventSummary(fullDiskEvents(mount)).c_str());
  report(problems);
  if (umount2(mount.c_str(), MNT_DETACH) != 0) perror("umount");
  rmdir(mount.c_str());
  return code == 0 && lost == 0 ? 0 : 1;
}

}  // namespace
}  // namespace qvkv_trial

int main(int argc, char** argv) {
  using namespace qvkv_trial;
  if (argc < 3) return 64;
  const std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "write") return runWriter(args);
  if (command == "fulldisk-inside") return runFullDiskInside(args[0]);
  // The driving commands get a folder of their own, left behind only when a trial fails.
  const std::string dir = args[0];
  fs::remove_all(dir);
  fs::create_directories(dir);
  int rc = 64;
  if (command == "steps") rc = runSteps(dir);
  if (command == "random" && args.size() == 4) {
    rc = runRandom(dir, atoi(args[1].c_str()), atoi(args[2].c_str()),
                   static_cast<uint32_t>(atoi(args[3].c_str())));
  }
  if (command == "race") rc = runRace(dir);
  if (command == "fulldisk") rc = runFullDisk(dir);
  if (rc == 0 || rc == kSkipped) {
    std::error_code ec;
    fs::remove_all(dir, ec);
  } else {
    fprintf(stderr, "files kept in %s\n", dir.c_str());
  }
  return rc;
}
