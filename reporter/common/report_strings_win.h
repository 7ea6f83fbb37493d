// The reporter's texts by key, from the process's own string table and the language files.
#pragma once

#include <string>

namespace pavoke::reporter {

// The key's text, empty for an unknown key. The table is built once, on the first call, with
// the crash block's language (SetLcidPreference) in place by then.
std::u16string GetBRString(const std::u16string& key);

}  // namespace pavoke::reporter
