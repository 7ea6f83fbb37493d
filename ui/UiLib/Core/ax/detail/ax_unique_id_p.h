// Lets a test put the id counter next to its wrap without taking two billion ids.
#pragma once

#include <cstdint>

namespace UiLib::detail {

void SetAxUniqueIdCounter(int32_t value);

}  // namespace UiLib::detail
