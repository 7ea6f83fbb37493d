// The UI engine as every window needs it, brought up by the one call that the program and the
// tests share: the module instance, the GDI drawing helpers under the control base (reading
// images from the packages), the standard
// controls in the built-in tag table, the program's package as the global resource loader, and the
// engine object (LumoResource's package and theme, the popup-shadow class, the control and fragment
// registries). It lives beside the controls because the engine itself links neither them nor the
// GDI helpers. GDI+ starts at the first control drawing through it and stays for the process
// (detail/gdiplus_start.h).
#pragma once

#include "platform/win32.h"
#include "ui/UiLib/Core/resources/lumo_engine.h"

namespace UiLib {

class IResLoader;

// UI thread, before the first window. `program_package` (null for none; not owned) becomes the
// global loader before the engine loads its theme, which falls back to it. A second call
// initialises the same engine object again (theme kept, registries replaced). Returns the
// engine object, which lives until StopUiEngine.
LumoEngine* StartUiEngine(HINSTANCE instance, IResLoader* program_package);
// After the last window: the engine object goes (its theme, library and registries) and the
// global loader is taken out. The helpers and the tag table stay for the process.
void StopUiEngine();

}  // namespace UiLib
