// Captures the IME code base's log lines for one test. Header only: include it from tests
// that link the library of ime/base.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "absl/flags/flag.h"
#include "ime/base/logging.h"

namespace pavoke::testing {

class SorqLogCapture {
 public:
  // `verbose` raises the "v" flag so that VLOG lines of that level are kept too.
  explicit SorqLogCapture(int verbose = 0) {
    absl::SetFlag(&FLAGS_v, verbose);
    sorq::Logging::OpenStream("", [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(line);
    });
    Clear();
  }
  ~SorqLogCapture() {
    sorq::Logging::OpenStream("", nullptr);
    absl::SetFlag(&FLAGS_v, 0);
  }
  SorqLogCapture(const SorqLogCapture&) = delete;
  SorqLogCapture& operator=(const SorqLogCapture&) = delete;

  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }
  // Lines whose message part (after the severity) ends with `message` + line end, i.e. the
  // exact text of one statement.
  int Count(const std::string& severity, const std::string& message) const {
    const std::string tail = "LOG(" + severity + ") " + message + "\n";
    const std::string vtail = "] " + message + "\n";
    int n = 0;
    for (const std::string& line : Lines()) {
      const bool verbose = severity == "VERBOSE";
      const std::string& want = verbose ? vtail : tail;
      if (line.size() >= want.size() &&
          line.compare(line.size() - want.size(), want.size(), want) == 0 &&
          (!verbose || line.find("LOG(INFO) [VLOG_IS_ON(") != std::string::npos))
        ++n;
    }
    return n;
  }
  bool Has(const std::string& severity, const std::string& message) const {
    return Count(severity, message) > 0;
  }
  // True when some line contains `text` anywhere.
  bool Contains(const std::string& text) const {
    for (const std::string& line : Lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::string Dump() const {
    std::string all;
    for (const std::string& line : Lines()) all += line;
    return all;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace pavoke::testing
