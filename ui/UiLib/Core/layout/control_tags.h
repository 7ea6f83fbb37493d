// The built-in tag table: the control classes a layout names by tag. It starts with the
// engine's own ("Control", "Container", "VerticalLayout", "HorizontalLayout"); the standard
// controls fill in theirs at engine start-up, and the engine never sees their classes.
#pragma once

#include "ui/UiLib/Core/control/control_ui.h"

namespace UiLib {

using BuiltInControlCreator = CControlUI* (*)();

// A later registration of the same tag replaces the earlier one; a null creator removes it.
void RegisterBuiltInControl(const char16_t* tag, BuiltInControlCreator creator);
// A new control for the tag (compared exactly); null for an unknown tag.
CControlUI* CreateBuiltInControl(const char16_t* tag);

}  // namespace UiLib
