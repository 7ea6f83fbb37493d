// The registry values that steer the reporter for one crashed program, under
// HKEY_CURRENT_USER "SOFTWARE\Veltrix\bugReport\<application name>".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pavoke::reporter {

std::u16string GetBugReportRegKey(const char16_t* application);

// A full dump is wanted: "FullDump" 1 with "HASH" equal to the crash hash, or "FullDump" 2;
// otherwise, and without the key, the internal mode decides.
bool ReadFullDumpPolicy(const std::u16string& crash_hash, const char16_t* application);
// Sets "FullDump" and, for a value with a bit other than bit 1, "HASH" (else deletes it).
// Value 0 on a missing key creates nothing. False when the key cannot be created.
bool WriteFullDumpPolicy(uint32_t value, const std::u16string& crash_hash,
                         const char16_t* application);

// "ExtRptFile" split at ";", empty pieces kept. False without the name, key or value.
bool ReadExtRptFiles(std::vector<std::u16string>& list, const char16_t* application);
// "InstallDir" and, when present, "ExcDir", split at ";". False without the name, the key or
// "InstallDir".
bool ReadInstallDirs(std::vector<std::u16string>& install, std::vector<std::u16string>& excluded,
                     const char16_t* application);

// "bUseInterMod" 1 switches the process's internal mode on; nothing switches it off.
void ReadUseInterMod(const char16_t* application);
uint32_t IsInterMode();

}  // namespace pavoke::reporter
