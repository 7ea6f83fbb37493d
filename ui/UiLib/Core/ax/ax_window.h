// A window's answer to WM_GETOBJECT.
#pragma once

#include "platform/win32.h"

namespace UiLib {

class CPaintManagerUI;

// For OBJID_CLIENT the window's root object (which turns accessibility on in the manager),
// for a positive object id the object of the control registered under it, each through
// LresultFromObject. False, with *result untouched, leaves the message to the default
// procedure.
bool AxHandleGetObject(CPaintManagerUI* manager, WPARAM wparam, LPARAM lparam, LRESULT* result);

}  // namespace UiLib
