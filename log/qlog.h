// The logger's C-style front door: level filter, process and thread identity, one
// replaceable appender function, and the file appender's open/close/flush.
#pragma once

#include <cstdint>
#include <string>

namespace kesk::qlog {

enum LogLevel : int32_t {
  Verbose = 0,
  Debug = 1,
  Info = 2,
  Warning = 3,
  Error = 4,
  Fatal = 5,
  None = 6,  // never written; the initial level, so nothing is enabled before set_level
};

// Time of a line since 1970-01-01 UTC; tv_sec 0 means the line has no time.
struct LogTimeval {
  int32_t tv_sec;
  int32_t tv_usec;
};

struct LogTimezone {
  int32_t tz_minuteswest;
  int32_t tz_dsttime;
};

// One line as its producer describes it. pid, tid and maintid of -1 are filled in by
// logger_write.
struct LogEntryInfo {
  int32_t level;
  const char* tag;        // may be null
  const char* filename;   // as compiled in; may be null
  const char* func_name;  // may be null
  int32_t line;
  LogTimeval timeval;
  int64_t pid;
  int64_t tid;
  int64_t maintid;
  bool trace_log;  // set by QLogger; not read by the logger
};

using LogAppenderFunc = void (*)(const LogEntryInfo* info, const char* text);

int64_t logger_pid();
int64_t logger_tid();
int64_t logger_main_tid();

// True when `level` >= the current level. Producers ask before they format a line.
bool logger_is_enabled_for(LogLevel level);
void logger_set_level(LogLevel level);
// Installs the appender function (null removes it) and returns the one it replaces.
LogAppenderFunc logger_set_output(LogAppenderFunc appender);
// Hands one line to the appender. Does not test the level. A null text is delivered as a
// Fatal "NULL == _log"; without an appender the line is dropped.
void logger_write(LogEntryInfo* info, const char* text);

// Current time (either pointer may be null); always returns 0.
int32_t log_gettimeofday(LogTimeval* tv, LogTimezone* tz);

// Configuration of the file appender.
struct LogConfig {
  int32_t mode = 0;    // 0 asynchronous, 1 synchronous
  std::string logdir;  // UTF-8
  std::string nameprefix;
  std::string pubkey;          // 128 hex characters; anything else turns encryption off
  int32_t compress_mode = 0;   // 1 zstd, anything else zlib
  int32_t compress_level = 6;  // zstd only; zlib always uses level 9
  std::string cachedir;        // UTF-8; empty means none
  int32_t cache_days = 0;      // 0 or less turns caching off
};

// Opens the process's file appender; a second call only notes itself in the open file.
void qlog_open(const LogConfig& config);
// Closes the appender once; later calls do nothing.
void qlog_close();
// Wakes the writer thread while the appender is open.
void qlog_flush();
// 0 means no size limit. Stored until the appender opens, applied at once while it is open.
void qlog_set_file_size_limit(uint64_t bytes);
// Seconds a log file is kept; values of 86399 or less keep the default of 10 days.
void qlog_set_file_lifetime(int32_t seconds);

}  // namespace kesk::qlog
