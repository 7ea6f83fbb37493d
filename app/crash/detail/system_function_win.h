// The crash client looks up exports of modules that are already loaded (kernel32, ntdll).
#pragma once

#include "platform/system_function.h"

namespace pavoke::app::detail {

using pavoke::platform::LoadedModuleFunction;

}  // namespace pavoke::app::detail
