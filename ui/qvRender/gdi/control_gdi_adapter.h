// The control base paints its device-context path and reads its canvas image descriptions
// through these GDI drawing functions once they are installed; the engine itself never links
// the GDI helpers.
#pragma once

namespace UiLib {

// Installs the GDI drawing functions as the control base's helpers. A manager that serves
// GDI images and fonts implements GdiPaintHost beside CPaintManagerUI; images drawn for any
// other manager fail.
void RegisterControlGdiHelpers();

}  // namespace UiLib
