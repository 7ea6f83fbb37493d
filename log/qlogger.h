// A stream-style line object: fill it, format into it, and it hands its message to
// logger_write when it goes out of scope.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "log/qlog.h"

namespace kesk::qlog {

// One argument of DoTypeSafeFormat; a null text stands for an argument without text.
class TypeSafeFormatArg {
 public:
  explicit TypeSafeFormatArg(const char* text) : text_(text) {}
  const char* str() const { return text_; }

 private:
  const char* text_;
};

using TypeSafeFormatArgs = std::array<const TypeSafeFormatArg*, 10>;

class QLogger {
 public:
  // Decides whether the finished line is written.
  using Hook = bool (*)(const LogEntryInfo& info, const std::string& message);

  QLogger(LogLevel level, const char* tag, const char* file, const char* function, int32_t line,
          bool trace_log, Hook hook);
  ~QLogger();
  QLogger(const QLogger&) = delete;
  QLogger& operator=(const QLogger&) = delete;

  // "%%" gives "%", "%0".."%9" the text of that argument, "%_" the next argument in turn;
  // anything else after "%" and a missing argument leave a notice and make the line Fatal.
  void DoTypeSafeFormat(const char* format, const TypeSafeFormatArgs& args);
  // The line is handed on without its LogEntryInfo.
  void SendWithoutInfo() { without_info_ = true; }

  const LogEntryInfo& info() const { return info_; }
  const std::string& message() const { return message_; }

 private:
  void AppendArg(const TypeSafeFormatArgs& args, size_t index);

  LogEntryInfo info_{};
  std::string message_;
  Hook hook_;
  bool without_info_ = false;
};

}  // namespace kesk::qlog
