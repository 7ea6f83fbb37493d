// The engine's typed look-up of system functions.
#pragma once

#include "platform/system_function.h"

namespace UiLib::detail {

using pavoke::platform::SystemFunction;

}  // namespace UiLib::detail
