// A recording appender for the logger's tests, and the development key pair.
#pragma once

#include <string>
#include <vector>

#include "log/qlog.h"
#include "testing/test_support.h"

namespace kesk::qlog::testing {

struct CapturedLine {
  bool has_info = false;
  LogEntryInfo info{};
  std::string tag;
  std::string text;
};

// Installs a recording appender for the object's life; the previous one comes back after.
class CaptureAppender {
 public:
  CaptureAppender();
  ~CaptureAppender();
  const std::vector<CapturedLine>& lines() const;
  void clear();

 private:
  LogAppenderFunc previous_;
};

std::string DevPublicKey();
std::string DevPrivateKey();

// The folder as the logger's code names it: UTF-8 of its Windows form under Winelib ("Z:\..."),
// the plain path natively.
std::string LogPath(const pavoke::testing::TempDir& dir);

}  // namespace kesk::qlog::testing
