// Checks of the reporter's system calls, run under Wine (MinGW has no test framework here):
//   analysis_checks_win crash <crasher.exe> <out folder>   dumps, walk and text of a real crash
//   analysis_checks_win overflow <crasher.exe>            the TEB's stack bounds around the walk
//   analysis_checks_win system <crasher.exe>              a fault inside a system library
//   analysis_checks_win callback                            DumpCallback over a range table
//   analysis_checks_win retry <out folder>                  the writer's attempts and torn files
//   analysis_checks_win streams                             the summary streams of this process
// Exit code 0 when every check held; each failed check prints a line.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "reporter/analysis/crash_text_win.h"
#include "reporter/analysis/minidump_win.h"
#include "reporter/analysis/process_reader_win.h"
#include "reporter/analysis/stack_walk_win.h"
#include "reporter/analysis/teb_stack_bounds_win.h"
#if defined(__i386__)
#include "reporter/analysis/x86_stack_walk.h"
#include "reporter/analysis/x86_stack_walk_win.h"
#endif
#include "reporter/analysis/tests/fake_process.h"
#include "reporter/analysis/text_format.h"
#include "reporter/core/intake.h"

namespace pavoke::reporter {
namespace {

// Failed checks so far in this run. Each check function turns it into the exit code, and some read
// it right after starting the crasher to stop early; that works because one run performs one
// check.
int g_failures = 0;

// Counts and prints a failure but goes on, so a run reports more than the first broken
// expectation. Code that depends on the condition therefore needs its own return. The do/while
// makes it a single statement, usable as the body of an unbraced loop.
#define CHECK(cond)                                                        \
  do {                                                                     \
    if (!(cond)) {                                                         \
      std::printf("%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++g_failures;                                                        \
    }                                                                      \
  } while (0)

// For printing and searching only: each UTF-16 unit outside ASCII becomes one '?', so the length
// stays the same and a surrogate pair gives two.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::u16string Wide(const char* text) { return WidenBytes(text); }

// A path as Wine's Windows side names it.
std::u16string WindowsPath(const char* path) {
  // Only a path that begins with a slash is changed: "/tmp/out" becomes "Z:\tmp\out". Anything
  // else passes through, so a path already in Windows form can be given too.
  std::u16string out = Wide(path);
  if (!out.empty() && out[0] == u'/') {
    for (char16_t& c : out) {
      if (c == u'/') c = u'\\';
    }
    out = u"Z:" + out;
  }
  return out;
}

// The lines kLog has received since the last clear. A check that counts or searches log lines
// clears it first.
std::vector<std::u16string> g_log;
const AnalysisLog kLog = [](const std::u16string& line) {
  g_log.push_back(line);
  std::printf("log: %s\n", Narrow(line).c_str());
};

// Used as the create_txt_file helper of the crash text. It replaces an existing file and returns
// true only if every byte was written; empty text leaves a file of just the three mark bytes.
bool WriteUtf8WithMark(const std::u16string& path, const std::u16string& text) {
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.c_str());
  // With no output buffer the call only returns the number of bytes needed. The length is passed
  // explicitly, so no terminator is counted.
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  // The mark takes bytes 0 to 2, and the conversion below fills exactly the n bytes from offset 3.
  // Text that needs 2 bytes gives a file of 5.
  std::string bytes = "\xEF\xBB\xBF" + std::string(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(text.size()), bytes.data() + 3, n, nullptr,
                      nullptr);
  HANDLE file =
      CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_WRITE, FILE_SHARE_READ,
                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  CloseHandle(file);
  return ok;
}

// Goes by the attributes, so a folder counts as well, and a path that cannot be queried reads as
// absent.
bool Exists(const std::u16string& path) {
  return GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str())) !=
         INVALID_FILE_ATTRIBUTES;
}

// The crasher, started with its output on a pipe, stopped in its exception filter.
struct Crashed {
  PROCESS_INFORMATION info{};
  // Address of the crash block, then address and size of the marked memory, all in the crasher's
  // address space and taken from the line it prints.
  uint64_t block = 0, mark = 0, mark_size = 0;
  // Ends the crasher together with the check that started it. The object is declared before
  // whatever borrows its handles, so it is destroyed after them. A null process handle means the
  // process was never created.
  ~Crashed() {
    if (info.hProcess != nullptr) {
      TerminateProcess(info.hProcess, 0);
      CloseHandle(info.hProcess);
      CloseHandle(info.hThread);
    }
  }
};

// Starts the crasher in the given mode and blocks until its first output line has arrived, since
// that line carries the addresses the checks need. If the line cannot be parsed the result is
// false, but the process handle is already in crashed, whose destructor ends the process.
bool StartCrasher(const std::u16string& crasher, const char16_t* mode, Crashed* crashed) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) return false;
  // The security attributes make both ends of the pipe inheritable. This takes the read end out
  // again, so the child receives only the end it writes to.
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write;
  startup.hStdError = write;
  // The quotes keep a path with spaces in one piece. CreateProcessW may modify the command line,
  // hence the string's own writable storage instead of a constant.
  std::u16string command = u"\"" + crasher + u"\" " + mode;
  const BOOL started = CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(command.data()), nullptr,
                                      nullptr, TRUE, 0, nullptr, nullptr, &startup, &crashed->info);
  // Taken before the CloseHandle below, which may overwrite the last error.
  const DWORD error = started ? 0 : GetLastError();
  // The child has its own copy by now. If this one stayed open, the pipe would never report its
  // end, and the read loop would wait forever on a crasher that exits without printing a line.
  CloseHandle(write);
  if (!started) {
    std::printf("CreateProcessW of %ls failed: error %lu\n",
                reinterpret_cast<const wchar_t*>(crasher.c_str()), error);
    CloseHandle(read);
    return false;
  }
  std::string line;
  char c = 0;
  // The loop reads one byte at a time and stops at the newline, at the end of the pipe or on an
  // error. Whatever was read by then goes to the parser, which decides whether it is usable.
  DWORD got = 0;
  while (ReadFile(read, &c, 1, &got, nullptr) && got == 1 && c != '\n') line += c;
  CloseHandle(read);
  unsigned long long block = 0, mark = 0, size = 0;
  // All three numbers must be there, and all are hexadecimal: "BLOCK 1A000 MARK 2B000 40" gives a
  // mark of 64 bytes.
  if (std::sscanf(line.c_str(), "BLOCK %llX MARK %llX %llX", &block, &mark, &size) != 3) {
    std::printf("crasher said: %s\n", line.c_str());
    return false;
  }
  crashed->block = block;
  crashed->mark = mark;
  crashed->mark_size = size;
  return true;
}

// Calls seen by CountingCallback, in total and for memory alone. They are printed for information;
// no check depends on them.
int g_callbacks = 0;
int g_memory_callbacks = 0;
// Hands every call on to DumpCallback with the same arguments and returns its answer, so counting
// does not change what the writer is told.
BOOL CALLBACK CountingCallback(PVOID param, PMINIDUMP_CALLBACK_INPUT input,
                               PMINIDUMP_CALLBACK_OUTPUT output) {
  ++g_callbacks;
  if (input != nullptr && input->CallbackType == MemoryCallback) ++g_memory_callbacks;
  return DumpCallback(param, input, output);
}

// The block through the reporter's own intake, as its command line hands it over.
std::optional<CrashBlockCopy> TakeBlock(const Crashed& crashed) {
  HandleProcess process(crashed.info.hProcess);
  // The process handle and the block address are written as pointer text of the build's layout,
  // the process id in decimal, with colons between them. For process id 1234 the argument ends in
  // ":1234".
  const std::u16string arg =
      u"/buginfo:0:" +
      WidenBytes(PointerText(reinterpret_cast<uintptr_t>(crashed.info.hProcess), kBuildLayout)) +
      u":" + WidenBytes(PointerText(crashed.block, kBuildLayout)) + u":" +
      WidenBytes(DecimalDigits(crashed.info.dwProcessId));
  Intake intake = TakeCrash({u"crashdesk_64.exe", arg}, arg, process, kBuildLayout, kLog);
  CHECK(intake.block.has_value());
  // May be empty: the CHECK above only counts the failure, so each caller tests the result before
  // using it.
  return std::move(intake.block);
}

// Takes one access violation through the whole chain. The order matters: the outcome of the mini
// dump is an input of the walk, and the result of the walk is an input of the text.
int CheckCrash(const char* crasher_path, const char* out_folder) {
  // Ends in a backslash so that file names can be appended directly.
  const std::u16string folder = WindowsPath(out_folder) + u"\\";
  // The result is ignored because the folder may exist already.
  CreateDirectoryW(reinterpret_cast<const wchar_t*>(folder.c_str()), nullptr);
  Crashed crashed;
  CHECK(StartCrasher(WindowsPath(crasher_path), u"av", &crashed));
  // Without a started crasher there is neither a process handle nor a block address to go on with.
  if (g_failures != 0) return 1;
  std::optional<CrashBlockCopy> taken = TakeBlock(crashed);
  if (!taken) return 1;
  const CrashBlockCopy& block = *taken;
  // The "av" crash comes with no saved stack bounds; the "so" mode used by CheckOverflow is the
  // one that has them.
  CHECK(!HasSavedStackBounds(block));

  DumpRequest request;
  request.process = crashed.info.hProcess;
  request.process_id = crashed.info.dwProcessId;
  // Borrowed by pointer: the copy lives in taken until the function returns, longer than any use
  // of the request.
  request.block = &block;
  request.log = kLog;
  request.path = folder + u"crasher.dmp";
  // The same request serves all three dumps; between them only the path, the type, the writer and
  // the policy callback are changed.
  request.type = kDumpTypeMini;
  // The system writer, with its callbacks counted on the way to DumpCallback.
  request.writer = [](HANDLE p, DWORD id, HANDLE f, MINIDUMP_TYPE t,
                      PMINIDUMP_EXCEPTION_INFORMATION e, PMINIDUMP_USER_STREAM_INFORMATION s,
                      PMINIDUMP_CALLBACK_INFORMATION c) {
    // Only the routine is swapped. The original parameter has to stay, because CountingCallback
    // passes it on to DumpCallback. A local is enough, as it is needed only during the call.
    MINIDUMP_CALLBACK_INFORMATION counted{CountingCallback, c->CallbackParam};
    return MiniDumpWriteDump(p, id, f, t, e, s, &counted);
  };
  const bool mini = WriteDump(request);
  CHECK(mini);
  std::printf("writer callbacks: %d, memory callbacks: %d\n", g_callbacks, g_memory_callbacks);
  // Drops the counting writer, so both counters cover the mini dump alone.
  request.writer = nullptr;
  request.path = folder + u"MidDump.dmp";
  request.type = kDumpTypeMid;
  CHECK(WriteDump(request));
  // The full dump is the same write with more memory; Wine's writer needs most of a minute for
  // it, so only its preparation is checked here, through a writer that records its call.
  bool cleared = false, written_after_clearing = false;
  request.path = folder + u"FullDump.dmp";
  request.type = kDumpTypeFull;
  // Only sets a flag, which the writer below reads to prove that this callback ran first.
  request.clear_full_dump_policy = [&] { cleared = true; };
  request.writer = [&](HANDLE, DWORD, HANDLE, MINIDUMP_TYPE type, PMINIDUMP_EXCEPTION_INFORMATION e,
                       PMINIDUMP_USER_STREAM_INFORMATION streams, PMINIDUMP_CALLBACK_INFORMATION) {
    // Evaluated inside the writer, so it also proves the order: the policy callback must have run
    // by then. ClientPointers says that the exception pointers are addresses in the crasher, not
    // in this process. Three user streams are expected, the last one 8 + 3 * 16 = 56 bytes long.
    written_after_clearing = cleared && type == 2407 && e->ClientPointers &&
                             streams->UserStreamCount == 3 &&
                             streams->UserStreamArray[2].Type == 0x10FFF &&
                             streams->UserStreamArray[2].BufferSize == 8 + 3 * 16;
    return TRUE;
  };
  // Succeeds without writing a dump, as the recording writer returns TRUE. The next check then
  // looks at what it recorded.
  CHECK(WriteDump(request));
  CHECK(written_after_clearing);

  const CallStackResult walk =
      WalkCallStack(crashed.info.hProcess, block, mini, SystemErrorModuleQuery(kLog), kLog);
  std::printf("call stack:\n%s\nsignature: %s\n", walk.call_stack.c_str(),
              walk.stack_signature.c_str());
  // rfind with position 0 is a prefix test: it can match only at the very start, so the top frame
  // must lie in the crasher.
  CHECK(walk.call_stack.rfind("crasher + 0x", 0) == 0);
  CHECK(walk.stack_signature.rfind("crasher.exe::", 0) == 0);
  CHECK(walk.first_module == "crasher.exe");
  CHECK(walk.error_module == "crasher.exe");
  CHECK(walk.error_info.valid);
  // Outer, Middle and Fault are three frames of the crasher.
  size_t crasher_frames = 0;
  // Counts the crasher's frames in the signature. Stepping one character past each hit keeps the
  // search from finding the same one again.
  for (size_t at = 0; (at = walk.stack_signature.find("crasher.exe::", at)) != std::string::npos;
       ++at) {
    ++crasher_frames;
  }
  // A lower bound, since the code that calls Outer may add frames of the crasher too.
  CHECK(crasher_frames >= 3);

  // Fixed answers take the place of the system queries, so the report can be compared with exact
  // strings further down.
  CrashTextHelpers helpers;
  helpers.os_cpu_line = [] { return std::u16string(u"Test OS\r\nCPU: test"); };
  helpers.exception_name = [](const CrashBlockCopy&) {
    return std::u16string(u"EXCEPTION_ACCESS_VIOLATION");
  };
  helpers.file_info = [](const std::u16string& path, std::u16string* copyright,
                         std::u16string* signer, bool* untrusted) {
    *untrusted = path.find(u"crasher") != std::u16string::npos;
    *copyright = u"(none)";
    *signer = u"";
    return std::u16string(u"0.0.0.0");
  };
  helpers.create_txt_file = WriteUtf8WithMark;
  const CrashText text =
      ComposeCrashText(crashed.info.hProcess, block, walk, folder + u"crasher.txt", helpers, kLog);
  CHECK(text.written);
  const std::string report = Narrow(text.text);
  // Each section is searched for from the start of the report, so this proves that it is present,
  // not where it stands. A missing one is printed by name, which CHECK could not do here.
  for (const char* section :
       {"Test OS\r\nCPU: test\r\nCrasher 4.02.1234 ", "Type: EXCEPTION_ACCESS_VIOLATION\r\n",
        "CallStack:\r\ncrasher + 0x", "Regs:\r\nRAX=", "DWORD_PTRs at CS:EIP:\r\n",
        "DWORD_PTRs at teb:\r\n", "Modules(By Load Order):\r\n[", "\r\nThirdPartyModules:\r\n",
        "Windows:\r\nTopLevelHwnd ", ",    PavokeCrasherWindow,crasher window\r\n",
        "Crash Signature: "}) {
    if (report.find(section) == std::string::npos) {
      std::printf("missing section: %s\n", section);
      ++g_failures;
    }
  }
  CHECK(report.find("(failed to read)") == std::string::npos);
  // 17 words after the TEB heading.
  const size_t teb = report.find("DWORD_PTRs at teb:\r\n");
  // A missing heading was already counted by the section loop, so it is only skipped here.
  if (teb != std::string::npos) {
    const size_t start = teb + std::strlen("DWORD_PTRs at teb:\r\n");
    const std::string words = report.substr(start, report.find("\r\n", start) - start);
    // The line under the heading must hold 17 words of 17 characters, 289 in all: 16 hexadecimal
    // digits of a 64-bit word and one separator each.
    CHECK(words.size() == 17 * 17);
  }
  const std::string crasher_name = Narrow(WindowsPath(crasher_path));
  // The module list shows the path followed by the version text that the file_info helper
  // returned.
  CHECK(report.find("] " + crasher_name + " [0.0.0.0] [") != std::string::npos);
  CHECK(report.find("ThirdPartyModules:\r\n" + crasher_name + ",(none),\r\n") != std::string::npos);
  // An MD5 digest has 16 bytes, so its text is 32 digits, here in upper case. The report must end
  // with exactly these digits, with no line break after them.
  CHECK(text.crash_hash.size() == 32);
  CHECK(Narrow(text.crash_hash).find_first_not_of("0123456789ABCDEF") == std::string::npos);
  CHECK(report.substr(report.size() - 32) == Narrow(text.crash_hash));
  // A fixed input with a known result checks the digest and its text form independently of this
  // crash. strlen leaves the terminator out of the hashed bytes.
  const char signature[] = "appver=4021234&code=c0000005&";
  const Md5Digest digest = Md5Of(signature, std::strlen(signature));
  CHECK(CrashHashText(digest) == "8446173D69028855BA320CA97BB330C4");
  // 24 bytes are 32 Base64 characters without padding; "+" and "/" are percent-encoded.
  size_t escapes = 0;
  for (size_t at = 0; (at = text.crash_info.find('%', at)) != std::string::npos; ++at) {
    const std::string code = text.crash_info.substr(at + 1, 2);
    // No other character may be escaped. A '%' without two characters after it yields a shorter
    // code and fails here as well.
    CHECK(code == "2B" || code == "2F");
    ++escapes;
  }
  // An escape turns one character into three and so adds two: with 3 escapes the length is 32 + 6
  // = 38.
  CHECK(text.crash_info.size() == 32 + 2 * escapes);
  // 24 is a multiple of 3, so Base64 adds no "=", and "+" and "/" may appear only in their escaped
  // form.
  CHECK(text.crash_info.find_first_of("+/=") == std::string::npos);

  // What the dump reader checks against.
  std::ofstream facts(std::string(out_folder) + "/facts.txt");
  // The mark's address and size go out in decimal here, although the crasher prints them in
  // hexadecimal.
  facts << "thread " << block.U32(field::kCrashThreadId) << "\n"
        << "mark " << crashed.mark << " " << crashed.mark_size << "\n";
  return g_failures == 0 ? 0 : 1;
}

// Follows the stack bounds in the crashed thread's TEB through three readings: before they are
// replaced, while they are, and after they are restored. Each reading comes from the crasher's own
// memory, not from what TebStackBounds reports.
int CheckOverflow(const char* crasher_path) {
  Crashed crashed;
  CHECK(StartCrasher(WindowsPath(crasher_path), u"so", &crashed));
  if (g_failures != 0) return 1;
  std::optional<CrashBlockCopy> taken = TakeBlock(crashed);
  if (!taken) return 1;
  const CrashBlockCopy& block = *taken;
  CHECK(HasSavedStackBounds(block));
  HandleProcess process(crashed.info.hProcess);
  const uint64_t teb = block.Word(field::kCrashThreadTeb);
  uint64_t before[2] = {}, during[2] = {}, after[2] = {};
  // In a 64-bit TEB the stack base is the word at offset 8 and the stack limit the one after it,
  // so 16 bytes fetch both.
  CHECK(process.Read(teb + 8, before, 16) == 16);
  {
    // The inner block limits the object's life, so that the effect of its destructor can be read
    // after the closing brace.
    TebStackBounds bounds(crashed.info.hProcess, block);
    CHECK(bounds.replaced());
    CHECK(process.Read(teb + 8, during, 16) == 16);
    // Comparing with the literal too rules out a match between two fields that both read as zero.
    // The base lies above the limit because stacks grow downwards: 0x55550000 - 0x55540000 is a
    // stack of 0x10000 bytes.
    CHECK(during[0] == block.Word(field::kSavedStackBase) && during[0] == 0x55550000);
    CHECK(during[1] == block.Word(field::kSavedStackLimit) && during[1] == 0x55540000);
    // Without a mini dump the walk may go the long way; the crasher's frames are still found.
    const CallStackResult walk =
        WalkCallStack(crashed.info.hProcess, block, false, SystemErrorModuleQuery(kLog), kLog);
    CHECK(walk.call_stack.rfind("crasher + 0x", 0) == 0);
    // Called while the object still exists, so the reading that follows shows the effect of
    // Restore itself and not of the destructor.
    CHECK(bounds.Restore());
    CHECK(process.Read(teb + 8, after, 16) == 16);
    CHECK(after[0] == before[0] && after[1] == before[1]);
    CHECK(bounds.Restore());  // a second restore changes nothing
  }
  // The destructor has run by now. After an explicit restore it must leave the original bounds as
  // they are.
  CHECK(process.Read(teb + 8, after, 16) == 16);
  CHECK(after[0] == before[0] && after[1] == before[1]);
  return g_failures == 0 ? 0 : 1;
}

// The first module is the system library; the error module is the crasher that called it.
int CheckSystemCaller(const char* crasher_path) {
  Crashed crashed;
  CHECK(StartCrasher(WindowsPath(crasher_path), u"sys", &crashed));
  if (g_failures != 0) return 1;
  std::optional<CrashBlockCopy> taken = TakeBlock(crashed);
  if (!taken) return 1;
  // Drops the lines logged while the block was taken, so the search below sees only those of the
  // walk.
  g_log.clear();
  const CallStackResult walk =
      WalkCallStack(crashed.info.hProcess, *taken, true, SystemErrorModuleQuery(kLog), kLog);
  std::printf("call stack:\n%s\n", walk.call_stack.c_str());
  CHECK(walk.first_module == "ntdll.dll");
  CHECK(walk.error_module == "crasher.exe");
  CHECK(walk.error_info.valid);
  CHECK(walk.error_info.file_name == u"crasher.exe");
  bool system_status = false;
  for (const std::u16string& line : g_log) {
    const std::string text = Narrow(line);
    // The log has to show that ntdll.dll was examined and given a status of its own, besides the
    // crasher being chosen as the error module.
    if (text.rfind("error module : ", 0) == 0 &&
        text.find("ntdll.dll, estatus:3") != std::string::npos) {
      system_status = true;
    }
  }
  CHECK(system_status);
  // The offset is the exception address's distance from the crasher's base: the fault lies in
  // ntdll, above the crasher's image.
  CHECK(walk.error_offset != "0" && !walk.error_offset.empty());
  return g_failures == 0 ? 0 : 1;
}

int CheckCallback() {
  // Expects one range per memory callback, in the order they were added. The input is the same
  // each time, so the position must be remembered from one call to the next.
  DumpPreparation prep(kBuildLayout);
  prep.AddMemoryRange(0x1000, 0x10);
  prep.AddMemoryRange(0x2000, 0x20);
  MINIDUMP_CALLBACK_INPUT input{};
  MINIDUMP_CALLBACK_OUTPUT output{};
  input.CallbackType = MemoryCallback;
  CHECK(DumpCallback(&prep, &input, &output));
  CHECK(output.MemoryBase == 0x1000 && output.MemorySize == 0x10);
  CHECK(DumpCallback(&prep, &input, &output));
  CHECK(output.MemoryBase == 0x2000 && output.MemorySize == 0x20);
  // With both ranges handed out the answer is FALSE, and the output keeps the values of the last
  // range, as the next line checks.
  CHECK(!DumpCallback(&prep, &input, &output));
  CHECK(output.MemoryBase == 0x2000);
  input.CallbackType = ThreadCallback;
  // A marker value: any write to the output during a callback of another type would change it.
  output.MemoryBase = 0x77;
  CHECK(DumpCallback(&prep, &input, &output));
  CHECK(output.MemoryBase == 0x77);
  return g_failures == 0 ? 0 : 1;
}

// Drives WriteMiniDump with a writer that fails by script, and checks how often it is called, what
// is logged and whether a file remains.
int CheckRetry(const char* out_folder) {
  const std::u16string folder = WindowsPath(out_folder) + u"\\";
  CreateDirectoryW(reinterpret_cast<const wchar_t*>(folder.c_str()), nullptr);
  // Shared by all cases on purpose: the second leaves a finished file here, and the failing third
  // must end without one.
  const std::u16string path = folder + u"retry.dmp";
  // The writer picks its error by attempt number, so errors needs an entry for each expected
  // attempt. 0x80070057 is tried again, up to five attempts in all; access denied ends the tries
  // after the first.
  struct Case {
    std::vector<DWORD> errors;  // 0 succeeds
    bool ok;
    size_t attempts;
  } cases[] = {
      {{0x80070057, 0x80070057, 0x80070057, 0x80070057, 0x80070057}, false, 5},
      {{0x80070057, 0}, true, 2},
      {{ERROR_ACCESS_DENIED}, false, 1},
  };
  for (const Case& c : cases) {
    size_t attempts = 0;
    MINIDUMP_EXCEPTION_INFORMATION exception{};
    DumpPreparation prep(kBuildLayout);
    // One range is enough to make the preparation pass a user stream, which the writer below looks
    // for.
    prep.AddMemoryRange(0x1000, 512);
    g_log.clear();
    const bool ok = WriteMiniDump(
        prep, &exception, path, GetCurrentProcessId(), GetCurrentProcess(), kDumpTypeMini, kLog,
        [&](HANDLE, DWORD, HANDLE file, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
            PMINIDUMP_USER_STREAM_INFORMATION streams, PMINIDUMP_CALLBACK_INFORMATION) {
          CHECK(streams->UserStreamCount == 1 && streams->UserStreamArray[0].Type == 0x10FFF);
          DWORD written = 0;
          // Leaves bytes in the file even when the attempt is going to fail, so that a failed run
          // has something to remove.
          WriteFile(file, "MDMP-part", 9, &written, nullptr);  // what a torn write leaves
          const DWORD error = c.errors[attempts++];
          // The failure reason travels through the last error, so it is set after WriteFile, which
          // could overwrite it.
          SetLastError(error);
          return error == 0 ? TRUE : FALSE;
        });
    CHECK(ok == c.ok);
    CHECK(attempts == c.attempts);
    // The file may remain only after success.
    CHECK(Exists(path) == c.ok);
    // One line for the run plus one per failed attempt. Five failures give 6 lines; a failure
    // followed by success gives 1 + 2 - 1 = 2; a single refused attempt gives 2.
    CHECK(g_log.size() == 1 + (c.ok ? c.attempts - 1 : c.attempts));
  }
  MINIDUMP_EXCEPTION_INFORMATION exception{};
  DumpPreparation prep(kBuildLayout);
  // A missing exception record and, below, an empty path must each be refused. No writer is
  // passed, and the process handle is null.
  CHECK(!WriteMiniDump(prep, nullptr, path, 0, nullptr, kDumpTypeMini, kLog));
  CHECK(!WriteMiniDump(prep, &exception, u"", 0, nullptr, kDumpTypeMini, kLog));
  return g_failures == 0 ? 0 : 1;
}

// Runs the stream builders on this process, where the values can be judged only by plausibility.
// The order of the two calls matters, because the streams are read back by index.
int CheckStreams() {
  DumpPreparation prep(kBuildLayout);
  CHECK(AddGuiResourceStream(prep, GetCurrentProcess()));
  CHECK(AddProcessInfoStream(prep, GetCurrentProcessId(), GetCurrentProcess()));
  CHECK(!AddProcessInfoStream(prep, GetCurrentProcessId(), GetCurrentProcess()));  // once only
  DumpPreparation other(kBuildLayout);
  CHECK(!AddProcessInfoStream(other, 0xFFFFFFF0u, GetCurrentProcess()));  // no such process
  // The code below indexes both streams, so a wrong count has to end the check here. The CHECK
  // inside is what prints and counts the failure.
  if (prep.streams().size() != 2) {
    CHECK(prep.streams().size() == 2);
    return 1;
  }
  // Words of the build: 8 bytes in the x64 reporter, 4 in the x86 one.
  using Word = uintptr_t;
  // Two words: 16 bytes in a 64-bit build, 8 in a 32-bit one.
  CHECK(prep.streams()[0].type == kStreamGuiCounts &&
        prep.streams()[0].data.size() == 2 * sizeof(Word));
  const std::vector<uint8_t>& summary = prep.streams()[1].data;
  // 14 words make 112 bytes in a 64-bit build and 56 in a 32-bit one. Words that a short stream
  // does not fill stay zero and fail the checks below.
  Word words[14] = {};
  CHECK(prep.streams()[1].type == kStreamProcessSummary && summary.size() == sizeof words);
  // The smaller of the two sizes keeps the copy inside both buffers when the size check above has
  // failed but the run goes on.
  std::memcpy(words, summary.data(), std::min(sizeof words, summary.size()));
  // The summary begins with its own size in bytes.
  CHECK(words[0] == sizeof words);
  CHECK(words[2] > 0);                            // working set
  CHECK(words[7] > 0 && words[9] > 0);            // committed and free bytes
  CHECK(words[10] > 0);                           // image bytes
  CHECK(words[13] > 0 && words[13] <= words[9]);  // largest free within free
  return g_failures == 0 ? 0 : 1;
}

// The module list over a loader list of this build's layout: only drive-letter paths are
// opened for their information, and only until the time budget is spent.
int CheckModules() {
  const bool wide = kBuildLayout == BlockLayout::k64;
  const size_t word = wide ? 8 : 4;
  // Made-up addresses in the fake process. The head of the load-order list sits inside the loader
  // data, at 0x10 in the 64-bit layout and 0x0C in the 32-bit one.
  const uint64_t peb = 0x7000, ldr = 0x8000, head = ldr + (wide ? 0x10 : 0x0C);
  FakeProcess p;
  // Stores one word of the target layout. On a little-endian machine the first 4 bytes of the
  // 64-bit value are its low half, so the same copy serves both widths.
  auto put_word = [&](uint64_t at, uint64_t value) {
    std::vector<uint8_t> bytes(word);
    std::memcpy(bytes.data(), &value, word);
    p.Map(at, bytes);
  };
  // The PEB's pointer to the loader data.
  put_word(peb + (wide ? 0x18 : 0x0C), ldr);
  // The positions matter to the checks below: entries 0, 7 and 8 have a path that may be opened,
  // and the time budget is meant to run out before entry 8.
  const std::vector<std::u16string> paths = {
      u"C:\\windows\\system32\\kernel32.dll", u"\\\\server\\share\\net.dll",
      u"\\\\.\\pipe\\dev.dll", u"\\\\?\\C:\\long.dll", u"\\??\\C:\\nt.dll", u"relative.dll",
      // A letter with no drive behind it.
      u"Q:\\nowhere.dll",
      // Wine's Z: is a local drive (the root).
      u"z:\\late1.dll", u"Z:\\late2.dll"};
  // The forward link of the head points at the first entry built in the loop.
  put_word(head, 0x10000);
  for (size_t i = 0; i < paths.size(); ++i) {
    // Entries lie 0x1000 apart, each with its path 0x100 bytes in, beyond the entry's own bytes.
    // Entry 2 is at 0x12000, its text at 0x12100 and its module base at 0x420000.
    const uint64_t at = 0x10000 + i * 0x1000;
    std::vector<uint8_t> entry(wide ? 0x68 : 72, 0);
    // The last entry links back to the head, which is how a walk over this circular list knows its
    // end.
    const uint64_t next = i + 1 < paths.size() ? at + 0x1000 : head;
    const uint64_t base = 0x400000 + i * 0x10000;
    // Counted strings in the loader list hold their length in bytes: "relative.dll" has 12
    // characters and gives 24.
    const uint16_t bytes = static_cast<uint16_t>(paths[i].size() * 2);
    const uint64_t text = at + 0x100;
    std::memcpy(entry.data(), &next, word);
    std::memcpy(entry.data() + (wide ? 0x30 : 0x18), &base, word);
    // Fills the full name and the base name of the entry, both with the whole path. The text
    // pointer stands one word after the length in either layout, because the two 16-bit lengths
    // are padded to 8 bytes in the 64-bit one.
    for (size_t name : {wide ? size_t{0x48} : size_t{0x24}, wide ? size_t{0x58} : size_t{0x2C}}) {
      std::memcpy(entry.data() + name, &bytes, 2);
      std::memcpy(entry.data() + name + word, &text, word);
    }
    p.Map(at, entry);
    p.MapText(text, paths[i]);
  }
  // The smallest block this check needs: the fixed part and 16 zero bytes behind it, with the
  // total size in the first 4 bytes.
  std::vector<uint8_t> block_bytes(FixedBlockSize(kBuildLayout) + 16, 0);
  const uint32_t size = static_cast<uint32_t>(block_bytes.size());
  std::memcpy(block_bytes.data(), &size, 4);
  for (BlockField f :
       {field::kAppNameOffset, field::kDisplayNameOffset, field::kRestartProgramOffset,
        field::kRestartCommandLineOffset, field::kModulePathOffset}) {
    // All the text offsets point just past the fixed part, into the spare zero bytes, so each
    // refers to a place inside the block.
    const uint64_t offset = FixedBlockSize(kBuildLayout);
    std::memcpy(block_bytes.data() + FieldOffset(f, kBuildLayout), &offset, word);
  }
  std::memcpy(block_bytes.data() + FieldOffset(field::kProcessPeb, kBuildLayout), &peb, word);
  const std::optional<CrashBlockCopy> block = CrashBlockCopy::Take(kBuildLayout, block_bytes);
  CHECK(block.has_value());
  if (!block) return 1;

  std::vector<std::u16string> opened;
  // A clock that moves only when a file is opened, which makes the budget check independent of the
  // machine's speed. It reads 0 before the first file, 6000 after it and 12000 after the second.
  uint64_t clock = 0;
  CrashTextHelpers helpers;
  helpers.file_info = [&](const std::u16string& path, std::u16string*, std::u16string*, bool*) {
    opened.push_back(path);
    clock += 6000;  // each file takes 6 s: the third opened starts past the 10 s budget
    return std::u16string(u"info");
  };
  helpers.now_ms = [&] { return clock; };
  g_log.clear();
  const std::u16string text = ListModules(p, *block, helpers, kLog);
  CHECK(opened.size() == 2);
  // The size is tested again because CHECK does not stop the run, and the indexing needs two
  // elements.
  CHECK(opened.size() == 2 && opened[0] == paths[0] && opened[1] == paths[7]);
  // Every module is listed, the unopened ones without information.
  for (const std::u16string& path : paths) CHECK(text.find(path) != std::u16string::npos);
  // Unopened entries show empty brackets, whatever kept them closed: here a network path, then a
  // letter without a drive, then the spent budget.
  CHECK(text.find(u"\\\\server\\share\\net.dll [] [0]") != std::u16string::npos);
  CHECK(text.find(u"Q:\\nowhere.dll [] [0]") != std::u16string::npos);
  CHECK(text.find(u"Z:\\late2.dll [] [0]") != std::u16string::npos);
  CHECK(std::count(g_log.begin(), g_log.end(),
                   u"module list over 10000 ms: the rest without file information") == 1);
  return g_failures == 0 ? 0 : 1;
}

// Both events are manual-reset: once set they stay set, so a wait that begins late still returns.
struct WaitingThread {
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

// The start is signalled before the wait begins, so a caller may find the thread still on its way
// into WaitForSingleObject.
DWORD WINAPI Waiting(void* argument) {
  auto* waiting = static_cast<WaitingThread*>(argument);
  SetEvent(waiting->started);
  WaitForSingleObject(waiting->stop, INFINITE);
  return 0;
}

// The walk of a held thread of this process, whose frames each take long (the error-module
// query, once per frame until one is chosen, takes 300 ms and chooses none): with the release's
// deadline it stops at it, logged, with the frames so far; without, it walks them all.
int CheckWalkDeadline() {
  WaitingThread waiting;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, Waiting, &waiting, 0, &id);
  CHECK(thread != nullptr && WaitForSingleObject(waiting.started, 10000) == WAIT_OBJECT_0);
  CONTEXT context{};
  // Chooses which registers GetThreadContext fills in, so it has to be set before that call.
  context.ContextFlags = CONTEXT_FULL;
  // The context of a running thread is not meaningful, and its stack would change under the walk.
  // The thread therefore stays suspended until both walks are done.
  CHECK(SuspendThread(thread) != static_cast<DWORD>(-1) && GetThreadContext(thread, &context));
  const bool wide = kBuildLayout == BlockLayout::k64;
  const size_t word = wide ? 8 : 4;
  std::vector<uint8_t> block_bytes(FixedBlockSize(kBuildLayout) + 16, 0);
  const uint32_t size = static_cast<uint32_t>(block_bytes.size());
  std::memcpy(block_bytes.data(), &size, 4);
  for (BlockField f :
       {field::kAppNameOffset, field::kDisplayNameOffset, field::kRestartProgramOffset,
        field::kRestartCommandLineOffset, field::kModulePathOffset}) {
    const uint64_t offset = FixedBlockSize(kBuildLayout);
    std::memcpy(block_bytes.data() + FieldOffset(f, kBuildLayout), &offset, word);
  }
  // The PEB from the TEB's own word (0x60 in x64, 0x30 in x86).
  const auto* teb = reinterpret_cast<const uint8_t*>(NtCurrentTeb());
  const uint64_t peb = *reinterpret_cast<const uintptr_t*>(teb + (wide ? 0x60 : 0x30));
  std::memcpy(block_bytes.data() + FieldOffset(field::kProcessPeb, kBuildLayout), &peb, word);
  std::memcpy(block_bytes.data() + FieldOffset(field::kCrashThreadId, kBuildLayout), &id, 4);
  // The context goes in whole, in the build's own format, and is where both walks start.
  std::memcpy(block_bytes.data() + FieldOffset(field::kContext, kBuildLayout), &context,
              sizeof context);
  const std::optional<CrashBlockCopy> block = CrashBlockCopy::Take(kBuildLayout, block_bytes);
  CHECK(block.has_value());
  if (!block) return 1;

  int queries = 0;
  // Answers kSystem for every module, so no error module is chosen and the query is repeated for
  // each frame. That makes queries a count of the frames that have a module.
  const ErrorModuleQuery counting = [&](const std::u16string&, ErrorModuleInfo*) {
    ++queries;
    return ModuleStatus::kSystem;
  };
  g_log.clear();
  const CallStackResult whole = WalkCallStack(GetCurrentProcess(), *block, true, counting, kLog);
  // Saved because the counter is reset before the second walk.
  const int frames = queries;
  std::printf("call stack:\n%s\nframes with a module: %d\n", whole.call_stack.c_str(), frames);
  CHECK(frames >= 3);

  // The deadline falls 500 ms after the first frame's query begins, however long the walk took
  // to get there.
  WalkBounds bounds;
  // Ten minutes away, just to get the walk to its first query, which then sets the real deadline.
  // That change counts only if the walk reads this same object and not a copy.
  bounds.deadline_ms = GetTickCount64() + 600000;
  const ErrorModuleQuery slow = [&](const std::u16string& path, ErrorModuleInfo* info) {
    // Still zero during the first query, since counting is called last. The first query ends after
    // about 300 ms and the second after about 600, past the 500 allowed.
    if (queries == 0) bounds.deadline_ms = GetTickCount64() + 500;
    Sleep(300);
    return counting(path, info);
  };
  // Both queries share this counter by reference. Without the reset, slow would never take its
  // first-frame branch and the deadline would stay ten minutes away.
  queries = 0;
  g_log.clear();
  const CallStackResult cut = WalkCallStack(GetCurrentProcess(), *block, true, slow, kLog, bounds);
  std::printf("cut call stack:\n%s\nframes with a module: %d\n", cut.call_stack.c_str(), queries);
  // Past 500 ms after two frames of 300 ms: no third frame is walked.
  CHECK(queries >= 1 && queries <= 2);
  // The shortened walk must give the beginning of the full one: the same frames in the same order,
  // and at least one of them.
  CHECK(!cut.call_stack.empty() && whole.call_stack.rfind(cut.call_stack, 0) == 0);
  // Exactly one line may report the stop.
  CHECK(std::count_if(g_log.begin(), g_log.end(), [](const std::u16string& line) {
          return Narrow(line).find(": no time left before the release") != std::string::npos;
        }) == 1);

  // A suspended thread cannot react to the stop event, so it is resumed as well. The wait for its
  // end comes before the return because the thread uses waiting, a local of this function.
  ResumeThread(thread);
  SetEvent(waiting.stop);
  WaitForSingleObject(thread, 10000);
  CloseHandle(thread);
  return g_failures == 0 ? 0 : 1;
}

#if defined(__i386__)
// The x86 walker on another thread than its own: the stack bounds are that thread's, from its
// TEB (the FS descriptor of another thread names the caller's own TEB under Wine).
int CheckOtherThread() {
  WaitingThread idle;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, Waiting, &idle, 0, &id);
  CHECK(thread != nullptr && WaitForSingleObject(idle.started, 10000) == WAIT_OBJECT_0);
  CONTEXT context{};
  context.ContextFlags = CONTEXT_FULL;
  CHECK(SuspendThread(thread) != static_cast<DWORD>(-1) && GetThreadContext(thread, &context));
  // Opened as the walk opens the crashed thread.
  HANDLE query = OpenThread(THREAD_QUERY_INFORMATION, FALSE, id);
  // Only the instruction pointer and the frame pointer are given, each as offset, segment and
  // address mode; the rest of the frame starts as zero.
  STACKFRAME frame{};
  frame.AddrPC = {context.Eip, 0, AddrModeFlat};
  frame.AddrFrame = {context.Ebp, 0, AddrModeFlat};
  // A single step, so frame holds the first frame afterwards.
  const bool walked =
      StackWalkFallbackX86(kMachineI386, GetCurrentProcess(), query, &frame, &context, nullptr,
                           nullptr, nullptr, nullptr, kX86WalkChainThenScan);
  CHECK(walked);
  // The stack grows downwards, so a frame of this thread cannot lie below its ESP. A walk that
  // used the bounds of the calling thread would be looking at another stack.
  CHECK(frame.AddrFrame.Offset >= context.Esp);
  std::printf("other thread: esp %08lX ebp %08lX, first frame %08lX\n", context.Esp, context.Ebp,
              frame.AddrFrame.Offset);
  // Resumed and joined before idle goes out of scope, since the thread still reads its events.
  ResumeThread(thread);
  SetEvent(idle.stop);
  WaitForSingleObject(thread, 10000);
  CloseHandle(query);
  CloseHandle(thread);
  return g_failures == 0 ? 0 : 1;
}
#endif

}  // namespace
}  // namespace pavoke::reporter

// Chooses one check by name. Exit code 2 stands for a check that did not run, be it an unknown
// name or too few arguments, and is distinct from 1 for a failed one.
int main(int argc, char** argv) {
  using namespace pavoke::reporter;
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "crash" && argc > 3) return CheckCrash(argv[2], argv[3]);
  if (what == "overflow" && argc > 2) return CheckOverflow(argv[2]);
  if (what == "system" && argc > 2) return CheckSystemCaller(argv[2]);
  if (what == "callback") return CheckCallback();
  if (what == "retry" && argc > 2) return CheckRetry(argv[2]);
  if (what == "streams") return CheckStreams();
  if (what == "modules") return CheckModules();
  if (what == "walk_deadline") return CheckWalkDeadline();
#if defined(__i386__)
  if (what == "other_thread") return CheckOtherThread();
#endif
  std::printf("unknown check\n");
  return 2;
}
