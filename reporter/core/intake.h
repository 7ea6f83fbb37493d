// The intake of a crash: the reporter's command line, the copy of the crash block and of the
// ext-info record out of the crashed process, and the reading of its texts. The crashed
// process is reached through CrashedProcess, so the intake itself runs anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reporter/core/crash_block_copy.h"

namespace pavoke::reporter {

// The values of "/buginfo:<event>:<process>:<block>:<pid>".
struct BugInfo {
  uint64_t exit_event = 0;
  uint64_t process = 0;  // 0: the reporter opens the process by its id
  uint64_t block_address = 0;
  uint32_t process_id = 0;
};

// Scans the text behind "/buginfo:" as the C run time scans "%p:%p:%p:%lu"; nothing when fewer
// than the four fields are there (text after them is ignored).
std::optional<BugInfo> ParseBugInfo(std::u16string_view text);
// Scans the text behind "/extinfo:" as "%p".
std::optional<uint64_t> ParseExtInfo(std::u16string_view text);

// The crashed process as the intake sees it.
class CrashedProcess {
 public:
  virtual ~CrashedProcess() = default;
  // Takes the handle of the command line, or opens the process by its id when that is 0.
  // False when no handle could be had.
  virtual bool Attach(const BugInfo& info) = 0;
  // Copies up to `size` bytes at `address` into `out`: the number of bytes copied, 0 when the
  // read failed.
  virtual size_t Read(uint64_t address, void* out, size_t size) = 0;
  // The system error of the last failure, for the log.
  virtual uint32_t LastError() = 0;
  // The process handle in use (0 when none), for the log.
  virtual uint64_t Handle() = 0;
};

// The NUL-terminated UTF-16 text at `address`, read page by page; what was read when a read
// fails first; empty for address 0. At most `max_units` units are kept: `cut` (when given)
// tells whether the text went on beyond them.
std::u16string ReadRemoteString(CrashedProcess& process, uint64_t address,
                                size_t max_units = SIZE_MAX, bool* cut = nullptr);

// The pointer-sized word (of `layout`) at base + offset; 0 when the base is 0 or the read fails
// or is short. Chained to walk structures of the crashed process.
uint64_t ReadRemotePointer(CrashedProcess& process, uint64_t base, uint64_t offset,
                           BlockLayout layout = kBuildLayout);

inline constexpr uint32_t kExtInfoSizeLimit = 4096;
// The largest block taken: the fixed part and five strings of any path or command line
// Windows allows fit many times over; a larger size field is refused before anything is copied.
inline constexpr uint32_t kCrashBlockSizeLimit = 1 << 20;
// The most of the extended text kept (64 KiB of UTF-16); the rest is left in the process.
inline constexpr size_t kExtendedTextUnits = 32768;

struct ExtInfo {
  uint32_t ext1 = 0;
  uint32_t ext2 = 0;
  std::u16string ext3;
};

struct Intake {
  bool bug_info_taken = false;  // a "/buginfo:" argument was taken in full
  BugInfo bug_info;
  bool attached = false;  // the process handle is known
  std::optional<CrashBlockCopy> block;
  std::optional<ExtInfo> ext_info;
};

using IntakeLog = std::function<void(const std::u16string& line)>;

// Handles every argument after the program path (`arguments[0]`) in order; `command_line` is
// the whole line, for the log.
Intake TakeCrash(const std::vector<std::u16string>& arguments, std::u16string_view command_line,
                 CrashedProcess& process, BlockLayout layout, const IntakeLog& log);

}  // namespace pavoke::reporter
