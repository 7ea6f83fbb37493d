// The one start-up call that makes the standard controls known to the engine: the built-in
// tags of the layouts, the scroll bar that containers make, and the GDI drawing functions the
// controls paint with, which read their images from the resource packages.
#pragma once

namespace UiLib {

void RegisterStandardControls();

}  // namespace UiLib
