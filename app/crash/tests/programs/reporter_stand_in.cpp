// Stands in for the crash reporter: reads the crash block out of the crashed process the way the
// reporter does, writes what it read as key=value lines to "reporter.txt" beside itself, and
// sets the release event unless PAVOKE_STAND_IN_MODE is "no-release".
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/crash/block/crash_block.h"
#include "ime/base/wide_string.h"
#include "platform/win32.h"

namespace {

using pavoke::app::CrashMemoryRange;
using pavoke::app::CrashReportBlock;

std::string Utf8(const std::u16string& text) {
  return pavoke::ime::WideString(text.c_str()).ToUtf8();
}

// Gives upper case without leading zeros, the form the tests compare: 0xC0000005 becomes C0000005
// and zero becomes 0. A 64-bit value needs at most 16 digits and the terminator, so 24 is enough.
std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof(text), "%llX", static_cast<unsigned long long>(value));
  return text;
}

// Reads hexadecimal (or decimal) digits at `p`, as "%p" (or "%lu") would.
uint64_t ParseNumber(const char16_t*& p, unsigned base) {
  // Stops at the first character that is no digit of the base and leaves `p` on it, so the caller
  // can step over the colon. "1A:" in base 16 gives 1, then 1 * 16 + 10 = 26.
  uint64_t value = 0;
  for (;; ++p) {
    const char16_t c = *p;
    unsigned digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (base == 16 && c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else if (base == 16 && c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else {
      return value;
    }
    value = value * base + digit;
  }
}

// A partial read counts as a failure, so true means that `out` is completely filled.
bool Read(HANDLE process, uint64_t address, void* out, size_t size) {
  SIZE_T got = 0;
  return ReadProcessMemory(process, reinterpret_cast<void*>(address), out, size, &got) &&
         got == size;
}

// Goes unit by unit because the length is unknown and a larger read could run into unmapped memory
// and fail as a whole. A failed read ends the text with what was read so far; 4096 units are the
// limit.
std::u16string ReadText(HANDLE process, uint64_t address) {
  std::u16string text;
  char16_t unit;
  while (text.size() < 4096 && Read(process, address + 2 * text.size(), &unit, 2) && unit != 0) {
    text.push_back(unit);
  }
  return text;
}

class Record {
 public:
  void Add(const char* key, const std::string& value) {
    text_ += key;
    text_ += '=';
    text_ += value;
    text_ += '\n';
  }
  void Write() const {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::u16string file(reinterpret_cast<const char16_t*>(path));
    // Keeps the folder with its backslash. If there is none, rfind gives npos, npos + 1 is 0, and
    // only the bare name is left.
    file = file.substr(0, file.rfind(u'\\') + 1) + u"reporter.txt";
    HANDLE out = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(out, text_.data(), static_cast<DWORD>(text_.size()), &written, nullptr);
    CloseHandle(out);
  }

 private:
  std::string text_;
};

// The other threads of the crashed process and whether each was found suspended.
void RecordOtherThreads(DWORD process_id, DWORD crash_thread_id, Record& record) {
  // A thread snapshot covers the whole system whatever process id is passed, hence the owner check
  // in the loop.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  // Thread32First fails unless dwSize is set.
  entry.dwSize = sizeof(entry);
  int others = 0;
  int suspended = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != process_id || entry.th32ThreadID == crash_thread_id) continue;
    ++others;
    if (HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID)) {
      // The count before this call: 1 or more when the crash client suspended the thread.
      if (SuspendThread(thread) >= 1) ++suspended;
      // Takes back the suspension made just above, so the count is again what the crash client
      // left.
      ResumeThread(thread);
      CloseHandle(thread);
    }
  }
  CloseHandle(snapshot);
  record.Add("other_threads", std::to_string(others));
  record.Add("other_threads_suspended", std::to_string(suspended));
}

// Reads the block in two steps, since its length is in its own Size field: first the fixed part,
// then the whole. Details are recorded only for a valid copy; otherwise the record says valid=0
// and the keys below are absent.
void ReadCrash(HANDLE process, uint64_t block_address, Record& record) {
  CrashReportBlock fixed;
  if (!Read(process, block_address, &fixed, sizeof(fixed))) {
    record.Add("valid", "0");
    return;
  }
  // Holds at least the fixed part, so that copying back into `fixed` stays inside the buffer even
  // when Size is small.
  std::vector<uint8_t> copy(fixed.Size >= sizeof(fixed) ? fixed.Size : sizeof(fixed));
  const bool valid = Read(process, block_address, copy.data(), copy.size()) &&
                     pavoke::app::IsValidCrashBlock(copy.data(), copy.size());
  record.Add("valid", valid ? "1" : "0");
  if (!valid) return;
  std::memcpy(&fixed, copy.data(), sizeof(fixed));
  const CrashReportBlock& b = fixed;
  record.Add("size", std::to_string(b.Size));
  record.Add("flags", std::to_string(b.Flags));
  record.Add("process_id", std::to_string(b.ProcessId));
  record.Add("init_thread_id", std::to_string(b.InitThreadId));
  record.Add("crash_thread_id", std::to_string(b.CrashThreadId));
  record.Add("lcid", std::to_string(b.Lcid));
  record.Add("version", std::to_string(b.VersionMajor) + "." + std::to_string(b.VersionMinor) +
                            "." + std::to_string(b.VersionBuild));
  record.Add("report_flag", std::to_string(b.ReportFlag));
  record.Add("time_bit", std::to_string(b.CrashInfoTimeBit));
  record.Add("log_info_off", std::to_string(b.dwGetLogInfoOff));
  record.Add("tick_count", std::to_string(b.CrashTickCount));
  record.Add("peb", Hex(b.ProcessPeb));
  record.Add("app_name", Utf8(pavoke::app::CrashBlockString(copy.data(), b.AppNameOffset)));
  record.Add("display_name", Utf8(pavoke::app::CrashBlockString(copy.data(), b.DisplayNameOffset)));
  record.Add("restart_program",
             Utf8(pavoke::app::CrashBlockString(copy.data(), b.RestartProgramOffset)));
  record.Add("restart_command_line",
             Utf8(pavoke::app::CrashBlockString(copy.data(), b.RestartCommandLineOffset)));
  record.Add("module_path", Utf8(pavoke::app::CrashBlockString(copy.data(), b.ModulePathOffset)));
  record.Add("extended_text_read", b.ExtendedTextAddress != 0 ? "1" : "0");
  record.Add("extended_text", Utf8(ReadText(process, b.ExtendedTextAddress)));

  EXCEPTION_RECORD exception;
  // Copied out because the block is packed and its bytes need not be aligned for an
  // EXCEPTION_RECORD.
  std::memcpy(&exception, b.ExceptionRecord, sizeof(exception));
  record.Add("exception_code", Hex(exception.ExceptionCode));
  // The records the handler received, read through the pointers' record.
  EXCEPTION_POINTERS pointers;
  EXCEPTION_RECORD live_exception;
  std::vector<uint8_t> live_context(sizeof(CONTEXT));
  // Follows the pointers inside the crashed process; each read must succeed before the next one
  // uses its result. On failure neither key is written.
  if (Read(process, b.ExceptionPointersAddress, &pointers, sizeof(pointers)) &&
      Read(process, reinterpret_cast<uintptr_t>(pointers.ExceptionRecord), &live_exception,
           sizeof(live_exception)) &&
      Read(process, reinterpret_cast<uintptr_t>(pointers.ContextRecord), live_context.data(),
           live_context.size())) {
    record.Add("pointers_code", Hex(live_exception.ExceptionCode));
    record.Add("context_matches",
               std::memcmp(live_context.data(), b.Context, sizeof(b.Context)) == 0 ? "1" : "0");
  }

  CrashMemoryRange header{};
  // The first 16-byte entry is the header, with the capacity in `address` and the entries in use
  // in `size`; the ranges start 16 bytes later.
  if (b.MemoryRangeListAddress != 0 && Read(process, b.MemoryRangeListAddress, &header, 16)) {
    record.Add("range_capacity", std::to_string(header.address));
    record.Add("range_count", std::to_string(header.size));
    std::vector<CrashMemoryRange> ranges(header.size);
    if (Read(process, b.MemoryRangeListAddress + 16, ranges.data(), ranges.size() * 16)) {
      std::string list;
      for (const CrashMemoryRange& r : ranges)
        list += Hex(r.address) + ":" + std::to_string(r.size) + ";";
      record.Add("ranges", list);
      if (ranges.size() == 3) {
        // Compares by position, so the order of the three ranges is checked along with their
        // addresses.
        const bool match =
            ranges[0].address == b.ExceptionPointersAddress &&
            ranges[1].address == reinterpret_cast<uintptr_t>(pointers.ExceptionRecord) &&
            ranges[2].address == reinterpret_cast<uintptr_t>(pointers.ContextRecord);
        record.Add("ranges_match_pointers", match ? "1" : "0");
      }
    }
  }

  RecordOtherThreads(b.ProcessId, b.CrashThreadId, record);
  record.Add("saved_stack_base", Hex(b.SavedStackBase));
  record.Add("saved_stack_limit", Hex(b.SavedStackLimit));
  // The TEB begins with an NT_TIB, so a read at the TEB address gives the stack bounds the thread
  // has now.
  NT_TIB tib{};
  if (Read(process, b.CrashThreadTeb, &tib, sizeof(tib))) {
    record.Add("teb_stack_base", Hex(reinterpret_cast<uintptr_t>(tib.StackBase)));
    record.Add("teb_stack_limit", Hex(reinterpret_cast<uintptr_t>(tib.StackLimit)));
  }
}

}  // namespace

// Parses /buginfo: as event, process, block and process id, the first three hexadecimal, reads the
// crash through them and releases the crashed process last. Unless both switches are present it
// records only the command line and returns 1.
extern "C" int wmain(int, WCHAR**) {
  Record record;
  const std::u16string command_line(reinterpret_cast<const char16_t*>(GetCommandLineW()));
  record.Add("command_line", Utf8(command_line));
  const size_t bug = command_line.find(u"/buginfo:");
  const size_t ext = command_line.find(u"/extinfo:");
  if (bug == std::u16string::npos || ext == std::u16string::npos) {
    record.Write();
    return 1;
  }
  // 9 is the length of "/buginfo:", and of "/extinfo:" below.
  const char16_t* p = command_line.c_str() + bug + 9;
  const uint64_t event = ParseNumber(p, 16);
  p += *p == u':';
  const uint64_t process_value = ParseNumber(p, 16);
  p += *p == u':';
  const uint64_t block = ParseNumber(p, 16);
  p += *p == u':';
  const uint64_t process_id = ParseNumber(p, 10);
  p = command_line.c_str() + ext + 9;
  record.Add("extinfo", Hex(ParseNumber(p, 16)));
  record.Add("pid", std::to_string(process_id));

  // Handle values from the command line mean something only if this process inherited them; a
  // process value of zero makes it open the process by id instead.
  HANDLE process = reinterpret_cast<HANDLE>(process_value);
  if (process == nullptr) {
    process = OpenProcess(PROCESS_VM_READ | PROCESS_QUERY_INFORMATION, FALSE,
                          static_cast<DWORD>(process_id));
  }
  ReadCrash(process, block, record);
  // The record is written before the event is set, because once released the crashed process may
  // end and the test may read the file.
  record.Write();

  WCHAR mode[32] = {};
  GetEnvironmentVariableW(u"PAVOKE_STAND_IN_MODE", mode, 32);
  if (std::u16string(reinterpret_cast<const char16_t*>(mode)) != u"no-release") {
    SetEvent(reinterpret_cast<HANDLE>(event));
  }
  return 0;
}
