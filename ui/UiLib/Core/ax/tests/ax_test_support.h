// Helpers for the tests that talk to the accessibility objects through IAccessible.
#pragma once

#include "platform/win32.h"

namespace UiLib::testing {

// A VT_I4 child id (CHILDID_SELF is the object itself).
inline VARIANT AxChildId(LONG id) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_I4;
  V_I4(&v) = id;
  return v;
}

}  // namespace UiLib::testing
