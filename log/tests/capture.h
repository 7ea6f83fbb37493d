// A recording appender for the logger's tests, and the development key pair.
#pragma once

#include <string>
#include <vector>

#include "log/qlog.h"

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

}  // namespace kesk::qlog::testing
