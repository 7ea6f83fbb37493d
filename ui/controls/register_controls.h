// The one start-up call that makes the standard controls known to the engine: the built-in
// tags of the layouts and the scroll bar that containers make, and the device-context paint
// path of the controls that draw through GDI (its helpers and its image reader).
#pragma once

namespace UiLib {

void RegisterStandardControls();

}  // namespace UiLib
