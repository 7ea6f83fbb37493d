// Dictionary names from the back end become folder names under the profile's "Dict\": they
// are checked and compared as Windows treats file names.
#pragma once

#include <string>

namespace pavoke::app {

// A single plain path component that names no other file: not empty, no control character,
// separator or colon, not "." or "..", not ending in a dot or a blank (Windows drops those,
// so "a." is the folder "a"), and not a device name ("CON", "nul.dict", "COM1 .txt") in any
// case.
bool IsSafeDictName(const std::string& name);

// The form names are compared in: Windows compares file names without case, each UTF-16
// unit upper-cased. Two names with equal keys are one folder.
std::u16string DictNameKey(const std::string& name);

}  // namespace pavoke::app
