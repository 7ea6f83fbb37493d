// Small process operations of the IME code base: open a web address with the shell, start a
// program without waiting for it, wait for a process to end, and start the input method's
// tool in its error-dialog mode. Text is UTF-8. Windows build only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sorq {

class Process {
 public:
  // Opens an "http://" or "https://" address (case-sensitive scheme) with the shell; any
  // other text (file://, mailto:, ftp://, HTTP://) is refused and starts nothing, since the
  // addresses come from outside. True when the shell accepted it.
  static bool OpenBrowser(const std::string& url);

  // Starts "<path>" <arguments> in the system folder without waiting for it. True when the
  // process was created.
  static bool SpawnProcess(const std::string& path, const std::string& arguments);

  // Waits up to 10000 ms for the process to end. True when it ended, when `pid` is 0, and when
  // no such process exists; false when it is still running then, or when it exists but
  // cannot be opened for waiting (access denied), since it cannot be seen to end.
  static bool WaitProcess(size_t pid);
  // The same with another limit.
  static bool WaitProcess(size_t pid, uint32_t timeout_ms);

  // Starts the tool with "--mode=error_message_dialog --error_type=" + `error_type`.
  static bool ShowErrorDialogTool(const std::string& error_type);

  // The UTF-16 command line "\"<path>\"" followed by " <arguments>" when there are any.
  static std::u16string QuotedCommandLine(const std::string& path, const std::string& arguments);
};

}  // namespace sorq
