// Collects the lines of the code base's log statements for one test.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ime/base/logging.h"

namespace sorq::testing {

// Owns the process-wide log sink while it lives, so two captures can't overlap: opening the second
// replaces the first. The mutex lets other threads log while the test reads.
class LogCapture {
 public:
  LogCapture() {
    Logging::OpenStream("", [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(line);
    });
  }
  // The sink holds this object's address and must go before the members do. A sink installed
  // earlier is not restored.
  ~LogCapture() { Logging::OpenStream("", nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // How many lines hold `text`.
  int Count(std::string_view text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    // A line counts once, however often it holds the text.
    for (const std::string& line : lines_) n += line.find(text) != std::string::npos;
    return n;
  }
  bool Has(std::string_view text) const { return Count(text) > 0; }
  std::string All() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    for (const std::string& line : lines_) all += line;
    return all;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace sorq::testing
