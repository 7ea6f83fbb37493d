/*
 * Builds each log statement in its own heap-allocated string stream and sends the finished line to
 * standard error or the installed sink. BeginStatement makes the stream, the caller's `<<` fills
 * it, and LogFinalizer hands it to EndStatement, which writes and frees it. Level, target and sink
 * live in one state object behind a mutex. OpenStream must run before lines can reach a sink.
 */
#include "ime/base/logging.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <sstream>

#include "absl/flags/flag.h"
#include "absl/time/time.h"
#include "ime/base/clock.h"
#include "ime/base/logging_p.h"
#include "ime/base/singleton_finalizer.h"

namespace sorq {
namespace {

struct LogStreamState {
  // Guards the three fields below.
  std::mutex mutex;
  int32_t verbose_level = 0;
  bool use_stderr = false;
  LogSink sink;
};

LogStreamState* g_state = nullptr;
std::ostream* g_null_stream = nullptr;

void DeleteState() {
  delete g_state;
  g_state = nullptr;
}

void DeleteNullStream() {
  delete g_null_stream;
  g_null_stream = nullptr;
}

LogStreamState& State() {
  static LogStreamState* const state = [] {
    // Registers the cleanup that frees the state; the lambda runs once, on first use.
    SingletonFinalizer::AddFinalizer(&DeleteState);
    g_state = new LogStreamState();
    std::lock_guard<std::mutex> lock(g_state->mutex);
    g_state->verbose_level = 0;
    return g_state;
  }();
  return *state;
}

void TakeStderrFlag() {
  LogStreamState& state = State();
  // The flag is read before the lock is taken, so the mutex covers only the copy that EndStatement
  // later reads.
  const bool value = absl::GetFlag(FLAGS_logtostderr);
  std::lock_guard<std::mutex> lock(state.mutex);
  state.use_stderr = value;
}

}  // namespace
}  // namespace sorq

// Nothing in the program parses a command line; these keep their defaults there.
ABSL_FLAG(bool, colored_log, true, "Enables colored log messages on tty devices");
ABSL_FLAG(bool, logtostderr, false, "log messages go to stderr instead of logfiles")
    .OnUpdate(&sorq::TakeStderrFlag);
ABSL_FLAG(int32_t, v, 0, "verbose level");

namespace sorq {

std::string Logging::LineHeader() {
  ClockInterface& clock = Clock::GetClock();
  std::string header = absl::FormatTime("%Y-%m-%d %H:%M:%S ", clock.NowTime(), clock.TimeZone());
  header += std::to_string(detail::CurrentProcessId());
  header += ' ';
  header += std::to_string(detail::CurrentThreadId());
  return header;
}

void Logging::OpenStream(const std::string& /*log_file_path*/, LogSink sink) {
  LogStreamState& state = State();
  {
    // The block ends before the first line is written, because EndStatement locks the same
    // non-recursive mutex. With standard error in use, `sink` is dropped and an earlier one stays.
    std::lock_guard<std::mutex> lock(state.mutex);
    state.verbose_level = 0;
    if (!state.use_stderr) state.sink = std::move(sink);
  }
  auto* stream = new std::ostringstream;
  *stream << "Log file created at: " << LineHeader();
  EndStatement(*stream);
}

std::ostream& Logging::BeginStatement(const char* file, int line, int32_t severity,
                                      const char* condition) {
  // Owned by the statement until EndStatement deletes it.
  auto* stream = new std::ostringstream;
  *stream << LineHeader() << ' ' << file << '(' << line << ") LOG(" << SeverityName(severity)
          << ')';
  if (condition) *stream << " [" << condition << ']';
  *stream << ' ';
  return *stream;
}

void Logging::EndStatement(std::ostream& stream) {
  // Every statement stream comes from BeginStatement or OpenStream.
  auto* text_stream = static_cast<std::ostringstream*>(&stream);
  *text_stream << '\n';
  // The text is complete before the lock is taken; holding the lock while writing keeps lines from
  // different threads whole.
  const std::string text = text_stream->str();
  LogStreamState& state = State();
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.use_stderr) {
      std::fputs(text.c_str(), stderr);
    } else if (state.sink) {
      state.sink(text);
    }
  }
  delete text_stream;
}

std::ostream& Logging::NullStream() {
  static std::ostream* const stream = [] {
    SingletonFinalizer::AddFinalizer(&DeleteNullStream);
    // Without a buffer the stream is bad from the start and formats nothing.
    g_null_stream = new std::ostream(nullptr);
    return g_null_stream;
  }();
  return *stream;
}

int32_t Logging::VerboseLevel() {
  LogStreamState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.verbose_level;
}

bool Logging::VerboseIsOn(int32_t level) {
  // The higher of flag and stored level decides: with 1 and 0, level 1 is on and level 2 off.
  return level <= std::max(absl::GetFlag(FLAGS_v), VerboseLevel());
}

const char* Logging::SeverityName(int32_t severity) {
  static const char* const kNames[] = {"INFO", "WARNING", "ERROR", "FATAL"};
  // Keeps the index within the four names, whose order must match LogSeverity.
  if (severity < kLogSeverityINFO || severity > kLogSeverityFATAL) return "UNKNOWN";
  return kNames[severity];
}

void LogFinalizer::operator&(std::ostream& stream) {
  Logging::EndStatement(stream);
  // Comes after EndStatement so that the fatal line is written before the process ends.
  if (severity_ > kLogSeverityERROR) detail::RaiseFatalException();
}

void NullLogFinalizer::operator&(std::ostream& /*stream*/) {
  if (severity_ > kLogSeverityERROR) detail::RaiseFatalException();
}

}  // namespace sorq
