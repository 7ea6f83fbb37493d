// The IME code base's stream-style log statements:
//   LOG(ERROR) << "Unknown status: " << status;
//   LOG_IF(ERROR, result <= 32) << "ShellExecute failed.";
//   VLOG(1) << "server path: " << path;
// A statement's text is built without a lock; the finished line goes to the sink given to
// Logging::OpenStream, or to standard error while --logtostderr is set, and is dropped before
// a sink is installed. The sink runs under the stream mutex and must not log through here.
// A FATAL statement (also a disabled DLOG(FATAL)) then raises a non-continuable structured
// exception with the last error code, which ends the process.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "absl/flags/declare.h"

ABSL_DECLARE_FLAG(bool, colored_log);
ABSL_DECLARE_FLAG(bool, logtostderr);
ABSL_DECLARE_FLAG(int32_t, v);

namespace sorq {

// Named so that LOG(ERROR) pastes tokens: ERROR is a macro of the Windows headers.
enum LogSeverity : int32_t {
  kLogSeverityINFO = 0,
  kLogSeverityWARNING = 1,
  kLogSeverityERROR = 2,
  kLogSeverityFATAL = 3,
};

// Takes one finished line, line end included.
using LogSink = std::function<void(const std::string& line)>;

class Logging {
 public:
  // "2023-01-13 13:04:38 4512 4520": the code base clock's time in its zone, then the
  // process and thread ids.
  static std::string LineHeader();
  // Resets the verbose level, installs `sink` unless --logtostderr is set, and writes the line
  // "Log file created at: " + LineHeader(). The path is not used.
  static void OpenStream(const std::string& log_file_path, LogSink sink);
  // A new statement stream holding the line's prefix; `condition` may be null.
  static std::ostream& BeginStatement(const char* file, int line, int32_t severity,
                                      const char* condition);
  // Ends a stream made by BeginStatement: adds the line end, sends the line out, frees it.
  static void EndStatement(std::ostream& stream);
  // Where disabled statements write; nothing comes out.
  static std::ostream& NullStream();
  static int32_t VerboseLevel();
  static bool VerboseIsOn(int32_t level);
  // "INFO", "WARNING", "ERROR" or "FATAL".
  static const char* SeverityName(int32_t severity);
};

class LogFinalizer {
 public:
  explicit LogFinalizer(int32_t severity) : severity_(severity) {}
  void operator&(std::ostream& stream);

 private:
  int32_t severity_;
};

class NullLogFinalizer {
 public:
  explicit NullLogFinalizer(int32_t severity) : severity_(severity) {}
  void operator&(std::ostream& stream);

 private:
  int32_t severity_;
};

}  // namespace sorq

// `&` binds after `<<`, so the finalizer receives the stream once the message is complete.
#define SORQ_LOG_STATEMENT(severity, condition_text) \
  ::sorq::LogFinalizer(severity) &                   \
      ::sorq::Logging::BeginStatement(__FILE__, __LINE__, (severity), (condition_text))

#define LOG(severity) SORQ_LOG_STATEMENT(::sorq::kLogSeverity##severity, nullptr)
#define LOG_IF(severity, condition) \
  !(condition) ? (void)0 : SORQ_LOG_STATEMENT(::sorq::kLogSeverity##severity, #condition)
#define VLOG_IS_ON(level) ::sorq::Logging::VerboseIsOn(level)
#define VLOG(level)            \
  !VLOG_IS_ON(level) ? (void)0 \
                     : SORQ_LOG_STATEMENT(::sorq::kLogSeverityINFO, "VLOG_IS_ON(" #level ")")
// Debug statements are compiled off in this program: nothing is written, FATAL still raises.
#define DLOG(severity) \
  ::sorq::NullLogFinalizer(::sorq::kLogSeverity##severity) & ::sorq::Logging::NullStream()
