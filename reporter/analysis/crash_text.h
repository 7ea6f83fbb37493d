// The pieces of the crash text report that need no system: its template and filler, the
// lines of the module and window sections, and the names the summary reports.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "reporter/common/local_drive.h"
#include "reporter/core/crash_block_copy.h"

namespace pavoke::reporter {

// The report's fixed frame: OS line, program line, exception, call stack, registers, modules
// and windows, with "$KEY$" for each value.
std::u16string CrashTextTemplate();

// Filled by ExpandKeyTemplate (reporter/common/text_helpers.h).

// "%d.%02d.%04lu" of the block's version.
std::u16string VersionText(const CrashBlockCopy& block);
// "%d/%d/%d %02d:%02d:%02d".
std::u16string ReportTimeText(int year, int month, int day, int hour, int minute, int second);

// "[%p,%06X] %s [%s] [%llu]\r\n".
std::u16string ModuleLine(uint64_t base, uint32_t size, std::u16string_view path,
                          std::u16string_view file_info, uint64_t file_size, BlockLayout layout);
// "%s,%s,%s\r\n".
std::u16string ThirdPartyLine(std::u16string_view path, std::u16string_view copyright,
                              std::u16string_view signer);

struct WindowFacts {
  uint64_t handle = 0, ex_style = 0, style = 0, procedure = 0, instance = 0, parent = 0, id = 0,
           user_data = 0;
  std::u16string class_name;
  std::u16string text;
};
// "TopLevelHwnd %p:..." or, for a descendant, "   ChildHwnd %p:...".
std::u16string WindowLine(bool top_level, const WindowFacts& window, BlockLayout layout);

// The module name of the summary: for the program whose restart command line is
// "dorvelapp.exe" the decimal session number, otherwise the first module of the walk.
std::string GetReportModuleName(const CrashBlockCopy& block, const std::string& first_module);
// The crashed program's file name without its extension is exactly "KX".
bool IsKXApp(std::u16string_view program_path);

}  // namespace pavoke::reporter
