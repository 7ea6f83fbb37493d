// The file inventory over the system: the folders of the application's registry key, the
// files as FindFirstFileW lists them, times in the current time zone.
#pragma once

#include <string>

namespace pavoke::reporter {

bool LogFilesMd5ToFile(const std::u16string& output, const std::u16string& application);

}  // namespace pavoke::reporter
