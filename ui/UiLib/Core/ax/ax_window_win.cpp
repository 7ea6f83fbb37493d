/*
 * Turns the object id of a WM_GETOBJECT message into a root or control node and hands that node's
 * IAccessible to the system for marshalling.
 */
#include "ui/UiLib/Core/ax/ax_window.h"

#include "ui/UiLib/Core/ax/ax_control.h"
#include "ui/UiLib/Core/ax/ax_node.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace UiLib {

bool AxHandleGetObject(CPaintManagerUI* manager, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  if (manager == nullptr || result == nullptr) return false;
  // The object id arrives as a 32-bit value in a pointer-sized parameter.
  const LONG id = static_cast<LONG>(static_cast<DWORD>(lparam));
  AxNode* node = nullptr;
  // OBJID_CLIENT is negative (-4), so it cannot collide with the positive control ids.
  if (id == OBJID_CLIENT) {
    node = manager->GetAxRootNode();
  } else if (id > 0) {
    if (AxControl* control = manager->FindAxNode(id)) node = control->GetNode();
  }
  if (node == nullptr) return false;
  *result = LresultFromObject(IID_IAccessible, wparam, node->AsAccessible());
  // Still true if LresultFromObject failed; its error code is then the message result.
  return true;
}

}  // namespace UiLib
