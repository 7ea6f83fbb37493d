// The layout of one line in a log file, and the console variant of a line.
#pragma once

#include <cstddef>

#include "log/comm/ptr_buffer.h"
#include "log/qlog.h"

namespace kesk::qlog {

// Appends one line to `out`: the header (when `info` is given), the body cut to at most
// 65535 bytes and 130 bytes short of the buffer's end, and a newline unless the body ends
// with one. With less than 5120 bytes of room the line is replaced by a short notice.
void log_format_line(const LogEntryInfo* info, const char* body, comm::PtrBuffer& out);

using ConsoleOutputFunc = void (*)(const char* line);
// Receives the logger's own error reports; none is installed in the companion.
ConsoleOutputFunc log_set_console_output(ConsoleOutputFunc output);
void log_format_console_line(const LogEntryInfo* info, const char* text);

// The part of `path` after the last backslash, else after the last slash; the whole path
// when neither is there or nothing follows it. "" for null.
const char* extract_file_name(const char* path);
// The bare function name of a signature ("void __cdecl Widget::Paint(int)" gives "Paint");
// writes nothing for a null signature.
void extract_function_name(const char* sig, char* out, size_t size);

}  // namespace kesk::qlog
