// Small text helpers of the base library.
#pragma once

#include <string>
#include <string_view>

namespace kesk::comm {

// An empty prefix (suffix) matches every text.
bool starts_with(std::string_view text, std::string_view prefix);
bool ends_with(std::string_view text, std::string_view suffix);

}  // namespace kesk::comm
