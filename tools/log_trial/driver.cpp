#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "log/detail/write_steps.h"
#include "testing/test_support.h"
#include "tools/log_trial/trial.h"
#include "tools/qlog_decode/qlog_decoder.h"

namespace pavoke::log_trial {
namespace {

namespace fs = std::filesystem;
using kesk::qlog::WriteStep;

constexpr int kLinesPerWriter = 600;
constexpr int kWriterTimeoutMs = 60000;
// A full-buffer writer's lines: some 300 bytes each, compressed, overrun the window of
// 153,600 bytes several times while its writer thread is held.
constexpr int kFullLines = 6000;
constexpr int kFullRandomKills = 6;

// Paths in the test folder are ASCII; the writer under Wine gets their Windows form.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// The (trial, line) numbers of the writers' lines in a block's text, in order.
std::vector<std::pair<int, int>> TrialLines(const std::string& text) {
  std::vector<std::pair<int, int>> numbers;
  for (size_t at = text.find("][trial "); at != std::string::npos;
       at = text.find("][trial ", at + 1)) {
    int trial = -1, number = -1;
    if (sscanf(text.c_str() + at, "][trial %d line %d ", &trial, &number) == 2) {
      numbers.emplace_back(trial, number);
    }
  }
  return numbers;
}

// What a block's text says, in order: a writer's line, or the logger's note of lines it could
// not keep (an overflow notice stands for one line, a dropped-lines notice for its count).
struct Event {
  int trial = -1;  // a writer's line: its trial and number
  int number = -1;
  int64_t noted = 0;   // a notice: the lines it stands for
  bool count = false;  // a dropped-lines notice
};

constexpr char kOverflowNotice[] = "[F][ sg_buffer_async.Length() >= BUFFER_BLOCK_LENTH*4/5";
constexpr char kDroppedNotice[] = "[F][ sg_buffer_async full, lines dropped: ";

std::vector<Event> Events(const std::string& text) {
  std::vector<Event> events;
  for (size_t at = 0; at < text.size();) {
    const size_t line = text.find("][trial ", at);
    const size_t overflow = text.find(kOverflowNotice, at);
    const size_t dropped = text.find(kDroppedNotice, at);
    const size_t next = std::min({line, overflow, dropped});
    if (next == std::string::npos) break;
    Event e;
    if (next == line) {
      if (sscanf(text.c_str() + line, "][trial %d line %d ", &e.trial, &e.number) != 2) {
        at = line + 1;
        continue;
      }
    } else if (next == overflow) {
      e.noted = 1;
    } else {
      e.noted = atoll(text.c_str() + dropped + strlen(kDroppedNotice));
      e.count = true;
    }
    events.push_back(e);
    at = next + 1;
  }
  return events;
}

struct KillPoint {
  WriteStep step;
  const char* name;
  bool torn;
};

constexpr KillPoint kKillPoints[] = {
    {WriteStep::kTaken, "taken into flight", false},
    {WriteStep::kWindowCleared, "window cleared", false},
    {WriteStep::kBeforeWrite, "before the file write", false},
    {WriteStep::kBeforeWrite, "half the block written", true},
    {WriteStep::kWritten, "written, flight not released", false},
    {WriteStep::kFlightDone, "flight released", false},
    {WriteStep::kAppendStored, "line stored, not yet counted", false},
};
constexpr int kOccurrences[] = {1, 2, 4};

class Trials {
 public:
  Trials(std::vector<std::string> writer, int mode, int compress)
      : writer_(std::move(writer)), mode_(mode), compress_(compress) {
    fs::create_directories(dir_.path() / "log");
  }

  // One writer run: killed at a step (`point`), at `kill_after_ms`, or not at all. True when
  // it ended by a kill.
  bool Run(const KillPoint* point, int occurrence, int kill_after_ms, int lines,
           const char* full = nullptr) {
    const int trial = static_cast<int>(confirmed_.size());
    const fs::path progress = dir_.path() / "progress";
    testing::WriteFile(progress, std::string(8, '\0'));
    std::vector<std::string> argv = writer_;
    for (const std::string& a :
         {std::string("write"), Narrow(dir_.win()) + (Wine() ? "\\log" : "/log"),
          Narrow(testing::WinPath(progress)), std::to_string(mode_), std::to_string(compress_),
          std::to_string(trial), std::to_string(lines)}) {
      argv.push_back(a);
    }
    if (point != nullptr) {
      argv.push_back(std::to_string(static_cast<int>(point->step)));
      argv.push_back(std::to_string(occurrence));
      if (point->torn) argv.push_back("torn");
    } else if (full != nullptr) {
      argv.push_back(full);
    }
    Child child;
    if (!child.Start(argv)) {
      fprintf(stderr, "cannot start %s\n", argv[0].c_str());
      exit(1);
    }
    bool killed = false;
    if (kill_after_ms >= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kill_after_ms));
      killed = child.Kill();
    }
    const int code = child.Wait(kWriterTimeoutMs);
    const std::string count = testing::ReadFile(progress);
    int64_t confirmed = 0;
    if (count.size() >= 8) memcpy(&confirmed, count.data(), 8);
    if (code == kWriterRefused) {
      fprintf(stderr, "trial %d: the writer refused its arguments or progress file\n", trial);
      exit(1);
    }
    if (code != 0 && code != -1) {
      // The writer's own code ends with 0 or a refusal; any other code comes from the process
      // around it (under a loaded Wine, now and then, its loader or server connection). That
      // is one more abnormal end: its confirmed lines are held to the same check.
      fprintf(stderr, "trial %d: the writer ended with %d after %lld confirmed lines\n", trial,
              code, static_cast<long long>(confirmed));
      ++abnormal_ends_;
    }
    killed = killed || code == -1;
    confirmed_.push_back(confirmed);
    return killed;
  }

  int AbnormalEnds() const { return abnormal_ends_; }

  // Decodes every file and checks each writer's lines: 0, 1, 2, ... once each, in order,
  // and at least as many as it confirmed. Returns the number of faults.
  int Check(const char* label) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir_.path() / "log")) {
      if (e.path().extension() == ".qlog") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    std::string bytes;
    for (const auto& f : files) bytes += testing::ReadFile(f);
    const auto result = qlog_decode::DecodeLog(bytes, PrivateKey());
    std::vector<int64_t> found(confirmed_.size(), 0);
    int out_of_order = 0, lines = 0;
    int last_trial = -1, last_line = -1;
    int fault_block = -1;  // the block of the first fault
    // Lines missing in the files, those the logger noted (overflow notices and dropped
    // counts) and those it did not; notes beyond what is missing (a process ended between a
    // notice and the reset of its count notes the lines twice).
    int64_t missing = 0, unnoted = 0, over_noted = 0, overflow_notices = 0, counted = 0;
    int64_t noted = 0;  // notes since the last line
    auto account = [&](int64_t gap, bool tail, size_t block, const char* where) {
      missing += gap;
      if (gap > noted) {
        unnoted += gap - noted;
        fprintf(stderr, "%s: %lld lines missing %s trial %d line %d, %lld noted\n", label,
                static_cast<long long>(gap), where, last_trial, last_line,
                static_cast<long long>(noted));
        if (fault_block < 0) fault_block = static_cast<int>(block);
      } else if (gap < noted) {
        // In the middle of a run the notes match the gap exactly; after a kill a note may
        // also stand for a line dropped just before it was confirmed, or come twice.
        if (!tail) {
          fprintf(stderr, "%s: %lld lines noted for a gap of %lld after trial %d line %d\n", label,
                  static_cast<long long>(noted), static_cast<long long>(gap), last_trial,
                  last_line);
          ++out_of_order;
          if (fault_block < 0) fault_block = static_cast<int>(block);
        }
        over_noted += noted - gap;
      }
      noted = 0;
    };
    // The confirmed lines after a writer's last line in the files, for each writer up to
    // `next` (one whose lines are all missing among them).
    auto close_trials = [&](int next, size_t block) {
      for (int t = std::max(0, last_trial); t < next; ++t) {
        if (t != last_trial) {
          last_trial = t;
          last_line = -1;
        }
        account(std::max<int64_t>(0, confirmed_[t] - found[t]), true, block, "at the end of");
      }
    };
    for (size_t b = 0; b < result.blocks.size(); ++b) {
      for (const Event& e : Events(result.blocks[b].text)) {
        if (e.trial < 0) {
          noted += e.noted;
          if (e.count) {
            counted += e.noted;
          } else {
            ++overflow_notices;
          }
          continue;
        }
        ++lines;
        const int trial = e.trial, number = e.number;
        if (trial < last_trial || trial >= static_cast<int>(found.size()) ||
            (trial == last_trial && number <= last_line)) {
          if (++out_of_order <= 5) {
            fprintf(stderr, "%s: trial %d line %d follows trial %d line %d\n", label, trial, number,
                    last_trial, last_line);
          }
          if (fault_block < 0) fault_block = static_cast<int>(b);
          continue;
        }
        if (trial > last_trial) {
          close_trials(trial, b);
          last_trial = trial;
          last_line = -1;
        }
        account(number - last_line - 1, false, b, "after");
        found[trial] = number + 1;
        last_line = number;
      }
    }
    close_trials(static_cast<int>(found.size()), result.blocks.size());
    // The blocks around the first fault say which start wrote what.
    for (int b = std::max(0, fault_block - 3);
         fault_block >= 0 && b <= std::min<int>(fault_block + 1, result.blocks.size() - 1); ++b) {
      const auto& block = result.blocks[b];
      const auto in_block = TrialLines(block.text);
      fprintf(stderr, "%s: block at %zu, seq %u, magic %u, %u bytes: %s\n", label, block.offset,
              block.seq, block.magic, block.payload_length,
              in_block.empty() ? "no trial line"
                               : ("trial " + std::to_string(in_block.front().first) + " line " +
                                  std::to_string(in_block.front().second) + " to trial " +
                                  std::to_string(in_block.back().first) + " line " +
                                  std::to_string(in_block.back().second))
                                     .c_str());
    }
    int64_t confirmed = 0;
    for (size_t t = 0; t < found.size(); ++t) confirmed += confirmed_[t];
    for (const auto& e : result.errors) fprintf(stderr, "%s: decode: %s\n", label, e.c_str());
    const int faults =
        out_of_order + static_cast<int>(unnoted) + static_cast<int>(result.errors.size());
    printf(
        "%s: %zu writers, %lld lines confirmed, %d decoded; missing %lld (noted %lld: %lld "
        "overflow notices, %lld in dropped counts; noted twice %lld), lost unnoted %lld, "
        "duplicated or out of order %d, decode errors %zu, bytes skipped %zu\n",
        label, found.size(), static_cast<long long>(confirmed), lines,
        static_cast<long long>(missing), static_cast<long long>(missing - unnoted),
        static_cast<long long>(overflow_notices), static_cast<long long>(counted),
        static_cast<long long>(over_noted), static_cast<long long>(unnoted), out_of_order,
        result.errors.size(), result.skipped_bytes);
    return faults;
  }

 private:
  bool Wine() const { return writer_.front() == "wine"; }

  static std::string PrivateKey() {
    std::string key =
        testing::ReadFile(testing::SourceDir() / "tools/dev-keys/log_private_key.txt");
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
    return key;
  }

  testing::TempDir dir_;
  std::vector<std::string> writer_;
  int mode_;
  int compress_;
  std::vector<int64_t> confirmed_;  // per writer run, in order
  int abnormal_ends_ = 0;           // writers that ended with a code of their process
};

}  // namespace

int RunTrials(const std::vector<std::string>& args) {
  size_t i = 0;
  std::vector<std::string> writer;
  if (i < args.size() && args[i] == "--wine") {
    writer.push_back("wine");
    ++i;
  }
  if (args.size() < i + 4) return 2;
  writer.push_back(args[i]);
  const int mode = atoi(args[i + 1].c_str());
  const int compress = atoi(args[i + 2].c_str());
  const int random_kills = atoi(args[i + 3].c_str());
  char label[64];
  snprintf(label, sizeof(label), "%s %s%s", mode == 1 ? "sync" : "async",
           compress == 1 ? "zstd" : "zlib", writer.front() == "wine" ? " (Wine)" : "");
  Trials trials(writer, mode, compress);

  int point_kills = 0, points = 0;
  for (const KillPoint& point : kKillPoints) {
    int killed_at = 0;
    for (int n : kOccurrences) {
      ++points;
      if (trials.Run(&point, n, -1, kLinesPerWriter)) ++killed_at;
    }
    point_kills += killed_at;
    printf("%s: kill point \"%s\": %d of %zu occurrences reached\n", label, point.name, killed_at,
           std::size(kOccurrences));
  }
  // The asynchronous mode with its buffer overrun: the logger's writer thread held while
  // lines come, then let go (or the process ended while the buffer is full, or killed at a
  // random moment of such a run). The lines that found no room must be noted.
  if (mode == 0) {
    const auto full_start = std::chrono::steady_clock::now();
    trials.Run(nullptr, 0, -1, kFullLines, "full");
    const int full_ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - full_start)
                                             .count());
    trials.Run(nullptr, 0, -1, kFullLines, "full-kill");
    trials.Run(nullptr, 0, -1, kFullLines, "full");
    std::mt19937 full_random(20261217u + static_cast<unsigned>(compress));
    std::uniform_int_distribution<int> full_moment(0, std::max(1, full_ms));
    int full_kills = 0;
    for (int i = 0; i < kFullRandomKills; ++i) {
      if (trials.Run(nullptr, 0, full_moment(full_random), kFullLines, "full")) ++full_kills;
    }
    printf(
        "%s: full buffer: 3 writers of %d lines (one ended while full), %d of %d killed at "
        "random (run %d ms)\n",
        label, kFullLines, full_kills, kFullRandomKills, full_ms);
  }
  // A writer's whole run, timed, bounds the random kill moments.
  const auto start = std::chrono::steady_clock::now();
  trials.Run(nullptr, 0, -1, kLinesPerWriter);
  const int run_ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count());
  std::mt19937 random(20261216u + static_cast<unsigned>(mode * 2 + compress));
  std::uniform_int_distribution<int> moment(0, std::max(1, run_ms * 9 / 10));
  int kills = 0, runs = 0;
  while (kills < random_kills && runs < 2 * random_kills) {
    ++runs;
    if (trials.Run(nullptr, 0, moment(random), kLinesPerWriter)) ++kills;
  }
  // The last start salvages what the last kill left.
  trials.Run(nullptr, 0, -1, 0);
  printf(
      "%s: %d deterministic kills of %d points, %d random kills in %d runs (run %d ms), %d "
      "other ends\n",
      label, point_kills, points, kills, runs, run_ms, trials.AbnormalEnds());
  const int faults = trials.Check(label);
  if (kills < random_kills) {
    fprintf(stderr, "%s: only %d random kills\n", label, kills);
    return 1;
  }
  return faults == 0 ? 0 : 1;
}

}  // namespace pavoke::log_trial
