// Where a Windows path of the Wine prefix lies on the Unix side, for tests that look at the
// files the program writes.
#pragma once

#include <filesystem>
#include <string>

namespace pavoke::testing {

// Empty when Wine has no Unix path for it.
std::filesystem::path UnixPathOf(const std::u16string& windows_path);

}  // namespace pavoke::testing
