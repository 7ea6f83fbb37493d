/*
 * Assembles the text report of a crashed process, has a helper write it, and derives the crash
 * hash and CrashInfo from the same block and walk. ComposeCrashText collects the template's
 * values, with ListModules and ListWindows supplying the two long sections, and expands the
 * template in one step. The window enumeration passes one WindowWalk by pointer through the
 * system's callbacks, which append to its text. The hash is taken over the signature text and not
 * the report, so the local time, module paths and windows do not change it.
 */
#include "reporter/analysis/crash_text_win.h"

#include <ctime>
#include <map>
#include <vector>

#include "reporter/analysis/crash_text.h"
#include "reporter/analysis/process_reader_win.h"
#include "reporter/analysis/stack_walk_win.h"
#include "reporter/analysis/text_format.h"
#include "reporter/analysis/win_text_p.h"
#include "reporter/common/text_helpers.h"
#include "reporter/upload/payload_codec.h"

namespace pavoke::reporter {
namespace {

// Room for long module lists without reallocation.
constexpr size_t kModuleSectionReserve = 130000;
constexpr int kWindowTextUnits = 100;

uint64_t FileSizeOf(const std::u16string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // A file that cannot be queried is listed with size 0, just like an empty one.
  if (!GetFileAttributesExW(W(path), GetFileExInfoStandard, &data)) return 0;
  return static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

WindowFacts FactsOf(HWND window) {
  WindowFacts facts;
  facts.handle = reinterpret_cast<uintptr_t>(window);
  facts.ex_style = static_cast<uint32_t>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  // The cast to 32 bits keeps a style with its top bit set, such as WS_POPUP (0x80000000), from
  // appearing sign-extended in a 64-bit build.
  facts.style = static_cast<uint32_t>(GetWindowLongPtrW(window, GWL_STYLE));
  facts.procedure = static_cast<uintptr_t>(GetWindowLongPtrW(window, GWLP_WNDPROC));
  facts.instance = static_cast<uintptr_t>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  facts.parent = static_cast<uintptr_t>(GetWindowLongPtrW(window, GWLP_HWNDPARENT));
  facts.id = static_cast<uintptr_t>(GetWindowLongPtrW(window, GWLP_ID));
  facts.user_data = static_cast<uintptr_t>(GetWindowLongPtrW(window, GWLP_USERDATA));
  wchar_t text[kWindowTextUnits + 1] = {};
  GetClassNameW(window, text, kWindowTextUnits + 1);
  facts.class_name = U(text);
  // The buffer still holds the class name; clearing it keeps that name from passing as the
  // window's text if the next call writes nothing.
  text[0] = 0;
  // For another process's window this reads the stored caption without sending a message, so a
  // hung program does not block the report.
  GetWindowTextW(window, text, kWindowTextUnits + 1);
  facts.text = U(text);
  return facts;
}

struct WindowWalk {
  DWORD process_id;
  std::u16string text;
};

BOOL CALLBACK ChildWindow(HWND window, LPARAM param) {
  auto* walk = reinterpret_cast<WindowWalk*>(param);
  walk->text += WindowLine(false, FactsOf(window), kBuildLayout);
  return TRUE;
}

BOOL CALLBACK TopWindow(HWND window, LPARAM param) {
  auto* walk = reinterpret_cast<WindowWalk*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // TRUE goes on to the next window; FALSE would end the whole enumeration at the first window of
  // another process.
  if (owner != walk->process_id) return TRUE;
  walk->text += WindowLine(true, FactsOf(window), kBuildLayout);
  // EnumChildWindows visits descendants at every depth itself, so ChildWindow does not recurse.
  EnumChildWindows(window, ChildWindow, param);
  return TRUE;
}

}  // namespace

std::u16string ListModules(CrashedProcess& process, const CrashBlockCopy& block,
                           const CrashTextHelpers& helpers, const AnalysisLog& log) {
  std::u16string modules;
  std::u16string third_party;
  modules.reserve(kModuleSectionReserve);
  third_party.reserve(kModuleSectionReserve);
  const auto now = [&helpers]() -> uint64_t {
    return helpers.now_ms ? helpers.now_ms() : GetTickCount64();
  };
  const uint64_t start = now();
  bool over_time = false;
  size_t left_out = 0;
  std::vector<LoaderModule> read;
  if (helpers.modules == nullptr) {
    read = ReadLoaderModules(process, block.Word(field::kProcessPeb), block.layout(), log, nullptr,
                             helpers.name_bytes_left);
  }
  for (const LoaderModule& module : helpers.modules != nullptr ? *helpers.modules : read) {
    // The path counts twice because an untrusted module is written to both texts, and 200 units
    // are allowed for the rest. A path of 60 units needs 320, so it is listed only while both
    // texts hold at most 1048256 of the 1048576 units. After the first module left out, all later
    // ones are only counted, even short ones that would fit, so the list stays an unbroken start
    // of the load order.
    if (left_out != 0 || modules.size() + third_party.size() + module.full_path.size() * 2 + 200 >
                             kModuleSectionUnits) {
      ++left_out;
      continue;
    }
    // The time is tested between modules, so a file lookup under way is not interrupted and may
    // run past the budget. Once set, the flag stays set: the message is logged once, and later
    // modules get empty information and size 0.
    if (!over_time && now() - start > helpers.module_info_ms) {
      over_time = true;
      log(u"module list over " + WidenBytes(DecimalDigits(helpers.module_info_ms)) +
          u" ms: the rest without file information");
    }
    // A network or device path would have the reporter reach out while the program waits.
    const bool opened = !over_time && IsLocalDrivePath(module.full_path);
    std::u16string copyright, signer;
    bool untrusted = false;
    const std::u16string info =
        opened && helpers.file_info
            ? helpers.file_info(module.full_path, &copyright, &signer, &untrusted)
            : std::u16string();
    modules += ModuleLine(module.base, module.size, module.full_path, info,
                          opened ? FileSizeOf(module.full_path) : 0, block.layout());
    if (untrusted) third_party += ThirdPartyLine(module.full_path, copyright, signer);
  }
  if (left_out != 0) {
    const std::u16string line = WidenBytes(DecimalDigits(left_out)) +
                                u" modules more, left out past " +
                                WidenBytes(DecimalDigits(kModuleSectionUnits)) + u" units";
    log(u"module list: " + line);
    // The note closes the load-order list, ahead of the untrusted modules gathered so far.
    modules += u"(" + line + u")\r\n";
  }
  return modules + u"\r\nThirdPartyModules:\r\n" + third_party;
}

std::u16string ListWindows(DWORD process_id) {
  WindowWalk walk{process_id, {}};
  EnumWindows(TopWindow, reinterpret_cast<LPARAM>(&walk));
  return walk.text;
}

CrashText ComposeCrashText(HANDLE process, const CrashBlockCopy& block, const CallStackResult& walk,
                           const std::u16string& path, const CrashTextHelpers& helpers,
                           const AnalysisLog& log) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  const std::u16string time =
      ReportTimeText(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
  const std::u16string call_stack = FromAnsi(walk.call_stack);
  HandleProcess reader(process);
  std::map<std::u16string, std::u16string> keys;
  keys[u"OSINFO"] = helpers.os_cpu_line ? helpers.os_cpu_line() : std::u16string();
  keys[u"APPNAME"] = block.String(BlockString::kAppName);
  keys[u"APPCALLNAME"] = block.String(BlockString::kDisplayName);
  keys[u"VERINFO"] = VersionText(block);
  keys[u"TIME"] = time;
  keys[u"Exception"] = helpers.exception_name ? helpers.exception_name(block) : std::u16string();
  keys[u"CALLSTACK"] = call_stack;
  keys[u"CONTEXT"] = UnreadablePointersNote(reader, block) + FormatRegisters(block, reader);
  keys[u"MODULES"] = ListModules(reader, block, helpers, log);
  keys[u"WINDOWS"] = ListWindows(block.U32(field::kProcessId));

  CrashText out;
  out.text = ExpandKeyTemplate(CrashTextTemplate().c_str(), keys);
  const std::string signature = CrashSignatureText(
      block.U16(field::kVersionMajor), block.U16(field::kVersionMinor),
      block.U32(field::kVersionBuild), ExceptionOf(block).code, walk.stack_signature);
  const Md5Digest digest = Md5Of(signature.data(), signature.size());
  out.crash_hash = WidenBytes(CrashHashText(digest));
  log(u"Hash=" + out.crash_hash);
  // Appended after the expansion, since the template has no key for the hash.
  out.text += u"Crash Signature: " + out.crash_hash;
  const std::array<uint8_t, 24> info =
      CrashInfoBytes(digest, std::time(nullptr), block.U8(field::kCrashInfoTimeBit) != 0);
  out.crash_info = UrlEncodeBase64(info.data(), info.size());
  // With no writer set, nothing is written and `written` is false.
  out.written = helpers.create_txt_file && helpers.create_txt_file(path, out.text);
  return out;
}

}  // namespace pavoke::reporter
