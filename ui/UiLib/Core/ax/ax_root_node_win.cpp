/*
 * Serves a window's root accessibility object by combining two sources: the engine's AxNode and
 * the standard object the system creates for the window. Parent, shortcut, default action,
 * geometry, navigation, hit testing and the two setters go only to the standard object. Name,
 * value, description, state and help ask the engine first and fall back to the standard object,
 * and the role does the same under a stricter test. Each forwarded call passes CheckStandard
 * first, so standard_ is not dereferenced while null.
 */
#include "ui/UiLib/Core/ax/ax_node.h"

namespace UiLib {

AxRootNode::AxRootNode(AxNodeDelegate* delegate, HWND window) : AxNode(delegate) {
  void* standard = nullptr;
  // A null window or a failed creation is not reported; standard_ is simply not assigned here.
  if (window != nullptr &&
      SUCCEEDED(CreateStdAccessibleObject(window, OBJID_CLIENT, IID_IAccessible, &standard))) {
    standard_ = static_cast<IAccessible*>(standard);
  }
}

AxRootNode::~AxRootNode() {
  // The creation call handed over one reference, which the node holds for its whole life and gives
  // back here.
  if (standard_ != nullptr) standard_->Release();
}

// A failing delegate check is passed on unchanged and takes precedence; S_FALSE then stands for a
// missing standard object.
HRESULT AxRootNode::CheckStandard() const {
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  return standard_ != nullptr ? S_OK : S_FALSE;
}

// Straight to the window's standard object.
#define PAVOKE_AX_STANDARD(call)                           \
  if (HRESULT hr = CheckStandard(); hr != S_OK) return hr; \
  return standard_->call

HRESULT AxRootNode::get_accParent(IDispatch** parent) {
  // Cleared before the check, because the macro can return without reaching the standard object
  // and the caller would then read an unset pointer.
  if (parent != nullptr) *parent = nullptr;
  PAVOKE_AX_STANDARD(get_accParent(parent));
}
HRESULT AxRootNode::get_accKeyboardShortcut(VARIANT id, BSTR* shortcut) {
  if (shortcut != nullptr) *shortcut = nullptr;
  PAVOKE_AX_STANDARD(get_accKeyboardShortcut(id, shortcut));
}
HRESULT AxRootNode::get_accDefaultAction(VARIANT id, BSTR* action) {
  if (action != nullptr) *action = nullptr;
  PAVOKE_AX_STANDARD(get_accDefaultAction(id, action));
}
HRESULT AxRootNode::accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT id) {
  PAVOKE_AX_STANDARD(accLocation(left, top, width, height, id));
}
HRESULT AxRootNode::accNavigate(LONG direction, VARIANT start, VARIANT* end) {
  // VariantInit marks the result empty without freeing old contents, which suits an out parameter
  // that may hold garbage.
  if (end != nullptr) VariantInit(end);
  PAVOKE_AX_STANDARD(accNavigate(direction, start, end));
}
HRESULT AxRootNode::accHitTest(LONG x, LONG y, VARIANT* hit) {
  if (hit != nullptr) VariantInit(hit);
  PAVOKE_AX_STANDARD(accHitTest(x, y, hit));
}
HRESULT AxRootNode::accDoDefaultAction(VARIANT id) { PAVOKE_AX_STANDARD(accDoDefaultAction(id)); }
HRESULT AxRootNode::put_accName(VARIANT id, BSTR name) {
  PAVOKE_AX_STANDARD(put_accName(id, name));
}
HRESULT AxRootNode::put_accValue(VARIANT id, BSTR value) {
  PAVOKE_AX_STANDARD(put_accValue(id, value));
}

#undef PAVOKE_AX_STANDARD

// The engine's answer first; the standard object's when the engine has none.
#define PAVOKE_AX_ENGINE_FIRST(engine, standard)         \
  HRESULT hr = AxNode::engine;                           \
  if (hr == S_OK || hr == RPC_E_DISCONNECTED) return hr; \
  if (CheckStandard() != S_OK) return S_FALSE;           \
  return standard_->standard

// S_OK and RPC_E_DISCONNECTED from the engine are final. Any other result, S_FALSE or an error
// code alike, moves on to the standard object, and S_FALSE comes back if that cannot be used.
HRESULT AxRootNode::get_accName(VARIANT id, BSTR* name) {
  PAVOKE_AX_ENGINE_FIRST(get_accName(id, name), get_accName(id, name));
}
HRESULT AxRootNode::get_accValue(VARIANT id, BSTR* value) {
  PAVOKE_AX_ENGINE_FIRST(get_accValue(id, value), get_accValue(id, value));
}
HRESULT AxRootNode::get_accDescription(VARIANT id, BSTR* description) {
  PAVOKE_AX_ENGINE_FIRST(get_accDescription(id, description), get_accDescription(id, description));
}
HRESULT AxRootNode::get_accState(VARIANT id, VARIANT* state) {
  PAVOKE_AX_ENGINE_FIRST(get_accState(id, state), get_accState(id, state));
}
HRESULT AxRootNode::get_accHelp(VARIANT id, BSTR* help) {
  PAVOKE_AX_ENGINE_FIRST(get_accHelp(id, help), get_accHelp(id, help));
}
HRESULT AxRootNode::get_accHelpTopic(BSTR* file, VARIANT id, LONG* topic) {
  PAVOKE_AX_ENGINE_FIRST(get_accHelpTopic(file, id, topic), get_accHelpTopic(file, id, topic));
}

#undef PAVOKE_AX_ENGINE_FIRST

HRESULT AxRootNode::get_accRole(VARIANT id, VARIANT* role) {
  const HRESULT hr = AxNode::get_accRole(id, role);
  if (hr == RPC_E_DISCONNECTED) return hr;
  // Success alone is not enough: the role must also be a positive integer. An engine answer of
  // S_OK with VT_I4 0 therefore still goes to the standard object. Testing hr first keeps role
  // from being read after a failed call.
  if (hr == S_OK && V_VT(role) == VT_I4 && V_I4(role) > 0) return S_OK;
  if (CheckStandard() != S_OK) return S_FALSE;
  return standard_->get_accRole(id, role);
}

}  // namespace UiLib
