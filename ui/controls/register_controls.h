// The one start-up call that makes the standard controls known to the engine: the built-in
// tags of the layouts and the scroll bar that containers make.
#pragma once

namespace UiLib {

void RegisterStandardControls();

}  // namespace UiLib
