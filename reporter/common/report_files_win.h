// Where the reporter keeps its files: the report folder under LocalAppDataLow, the names of
// the text report, the dumps and the inventory, the event counters of "BREvent.ini", and the
// small file helpers of the report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32.h"
#include "reporter/common/zip_writer.h"

namespace pavoke::reporter {

// LocalAppDataLow + "\Veltrix\", created when missing. Without the known folder, or when the
// folder cannot be made, the reporter logs why, writes its log out and ends with exit code 34.
std::u16string GetReportFolder();

// Remember the crash block's flags bit 2 (no time stamp), its tick count and its LCID; set
// once during start-up, before the first report path is asked for.
bool SetNoTimeStampFlag(bool flag);
void SetReportTickCount(uint32_t tick_count);
bool SetLcidPreference(uint32_t lcid);
uint32_t GetLcidPreference();

// The report folder + the program's file title + the tick count in hexadecimal (unless the
// no-time-stamp flag is set) + suffix, as ReportFileNameIn makes it; empty for a null
// program. ReportFileIn's fallbacks apply.
std::u16string BuildReportFileName(const char16_t* program, std::u16string_view suffix);
// ReportFileNameIn in `folder` (ending in '\'), with the fallback stem when the name does not
// resolve to a file of the folder itself, or when no file of that name can be created there.
std::u16string ReportFileIn(const std::u16string& folder, const char16_t* program,
                            uint32_t tick_count, bool no_time_stamp, std::u16string_view suffix);
// Built on the first call and kept for the process; later calls ignore `program`.
std::u16string GetTxtReportPath(const char16_t* program);
// Types 32 (mini), 2400 (mid) and 2407 (full); empty for any other type.
std::u16string GetDumpFilePath(const char16_t* program, uint32_t type);
std::u16string GetMd5FilePath(const char16_t* program);

// Adds one to the event's count in the application's section of "BREvent.ini".
bool AddEventLog(const char16_t* application, const char16_t* event);

// Writes the text as UTF-8 after a byte-order mark, replacing the file.
bool CreateTxtFile(const std::u16string& path, const std::u16string& text);

// Adds the file under `entry_name` (UTF-8). Files over 5 MiB are refused unless in internal
// mode, and over 64 MiB in any mode. With `budget`, a file larger than what is left of it is
// refused too, and what a file took is taken from it. True when the file was read, whatever the
// zip made of it.
bool AddFileToZip(ZipWriter& zip, const std::u16string& path, std::string_view entry_name,
                  uint64_t* budget = nullptr);

// "vxupd.exe" beside the reporter, else in the folder above it: the last path tried.
std::u16string FindUpdaterPath();

// The folder the language files are looked up under (see ReportBaseDirOf).
bool GetReportBaseDir(std::u16string& folder);
// The reporter's folder with its trailing '\'.
std::u16string GetProgramFolder();
// 0 when the file cannot be opened.
uint64_t GetFileSizeByName(const std::u16string& path);
HMODULE GetReportModuleHandle();

}  // namespace pavoke::reporter
