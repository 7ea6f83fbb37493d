/*
 * Collects one log line in memory and sends it from the destructor, so the text can be built in
 * several steps. Formatting errors become part of the message and raise its level instead of
 * stopping it.
 */
#include "log/qlogger.h"

namespace kesk::qlog {

QLogger::QLogger(LogLevel level, const char* tag, const char* file, const char* function,
                 int32_t line, bool trace_log, Hook hook)
    : hook_(hook) {
  info_.level = level;
  info_.tag = tag;
  info_.filename = file;
  info_.func_name = function;
  info_.line = line;
  info_.trace_log = trace_log;
  info_.pid = -1;
  info_.tid = -1;
  info_.maintid = -1;
  message_.reserve(512);
}

QLogger::~QLogger() {
  // An object that gathered no text sends nothing, and its hook is not asked.
  if (message_.empty()) return;
  log_gettimeofday(&info_.timeval, nullptr);
  // The hook sees the final time, but pid, tid and maintid are still -1, since logger_write fills
  // them in later.
  if (hook_ != nullptr && !hook_(info_, message_)) return;
  logger_write(without_info_ ? nullptr : &info_, message_.c_str());
}

// next counts the placeholders used so far, numbered ones included, not the last index: in "%1 %_"
// both take args[1], because "%1" moves next from 0 to 1. A single "%" at the end is dropped.
void QLogger::DoTypeSafeFormat(const char* format, const TypeSafeFormatArgs& args) {
  if (format == nullptr) return;
  size_t next = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      message_ += *p;
      continue;
    }
    const char c = p[1];
    if (c == '\0') break;
    ++p;
    if (c == '%') {
      message_ += '%';
    } else if (c >= '0' && c <= '9') {
      AppendArg(args, static_cast<size_t>(c - '0'));
      ++next;
    } else if (c == '_') {
      AppendArg(args, next);
      ++next;
    } else {
      message_ += "{!!! void QLogger::DoTypeSafeFormat: %";
      message_ += c;
      message_ += " not fit mode !!!}";
      info_.level = Fatal;
      // For "%x" this steps back to the "%", and the loop's increment then lands on "x", which
      // follows the notice in the message.
      --p;  // the character is then read as ordinary text
    }
  }
}

void QLogger::AppendArg(const TypeSafeFormatArgs& args, size_t index) {
  const TypeSafeFormatArg* arg = index < args.size() ? args[index] : nullptr;
  if (arg == nullptr) {
    message_ +=
        "{!!! void QLogger::DoTypeSafeFormat: _args[" + std::to_string(index) + "] == NULL !!!}";
    info_.level = Fatal;
  } else if (arg->str() == nullptr) {
    message_ += "{!!! void QLogger::DoTypeSafeFormat: _args[" + std::to_string(index) +
                "]->str() == NULL !!!}";
    info_.level = Fatal;
  } else {
    message_ += arg->str();
  }
}

}  // namespace kesk::qlog
