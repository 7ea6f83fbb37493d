/*
 * Turns COM calls from accessibility clients into questions for the delegate and its node data,
 * and the answers into HRESULTs, variants and BSTRs. Code that dereferences delegate_ runs behind
 * CheckDelegate or an equal test, because clients can hold a node after Disconnect has cleared the
 * pointer. Child ids from clients count from 1 with 0 for the node itself, while the delegate's
 * children count from 0; ResolveChild and accNavigate convert between them. Roles, states and
 * events pass through the table functions on their way out, and requests to act reach the delegate
 * as an AxActionData.
 */
#include "ui/UiLib/Core/ax/ax_node.h"

#include <cstring>
#include <vector>

#include "ui/UiLib/Core/ax/ax_tables.h"

namespace UiLib {
namespace {

bool Same(REFIID a, const IID& b) { return IsEqualGUID(a, b) != 0; }

// A new BSTR, or S_FALSE and null for empty text.
HRESULT TextResult(const CUiString& text, BSTR* out) {
  // Leaves *out as it is, so callers must have set it to null before they come here.
  if (text.IsEmpty()) return S_FALSE;
  *out = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.GetData()),
                           static_cast<UINT>(text.GetLength()));
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The variant owns the reference added here, and the client drops it with VariantClear. Without
// the AddRef that release would take away a reference belonging to someone else.
void SetDispatch(VARIANT* v, AxNode* node) {
  V_VT(v) = VT_DISPATCH;
  V_DISPATCH(v) = node->AsDispatch();
  V_DISPATCH(v)->AddRef();
}

void SetI4(VARIANT* v, LONG value) {
  V_VT(v) = VT_I4;
  V_I4(v) = value;
}

}  // namespace

AxNode::AxNode(AxNodeDelegate* delegate) : delegate_(delegate) {}

void AxNode::FireEvent(int32_t event) {
  if (!connected_ || delegate_ == nullptr) return;
  // In-context hooks run before NotifyWinEvent returns and may query this object at once, so the
  // node data should already hold the new state when an event is fired. The delegate's unique id
  // serves as the object id, and CHILDID_SELF says that the event concerns that object itself.
  NotifyWinEvent(WinEventFromEngineEvent(event), delegate_->GetTargetWindow(),
                 delegate_->GetUniqueId(), CHILDID_SELF);
}

// Gives up no reference: the object lives on until the delegate and every client have released
// theirs. From here on CheckDelegate fails, FireEvent does nothing and GetData returns the default
// record.
void AxNode::Disconnect() {
  connected_ = false;
  // The delegate is being destroyed: nothing may reach it from here on.
  delegate_ = nullptr;
}

const AxNodeData& AxNode::GetData() {
  // Created on first use and never freed, so the reference stays valid however late it is read.
  // Its role is 0, with no states or attributes.
  static const AxNodeData* kDefault = new AxNodeData;
  return delegate_ != nullptr ? delegate_->GetData() : *kDefault;
}

// S_FALSE counts as success for the FAILED macro, so callers must compare with S_OK. With FAILED,
// a node that never had a delegate would slip through and dereference null.
HRESULT AxNode::CheckDelegate() const {
  if (!connected_) return RPC_E_DISCONNECTED;
  return delegate_ != nullptr ? S_OK : S_FALSE;
}

HRESULT AxNode::ResolveChild(const VARIANT& id, AxNode** node) {
  *node = nullptr;
  // Uses delegate_ below without testing it, so callers run CheckDelegate first. Id 0 yields this
  // node, id 1 becomes ChildAt(0) and id 3 becomes ChildAt(2). S_OK does not promise a node: *node
  // is null when the delegate has no such child, and callers test for that separately.
  if (V_VT(&id) != VT_I4 || V_I4(&id) < 0) return E_INVALIDARG;
  *node = V_I4(&id) == CHILDID_SELF ? this : delegate_->ChildAt(V_I4(&id) - 1);
  return S_OK;
}

bool AxNode::SupportsInvoke() {
  if (CheckDelegate() != S_OK) return false;
  // Engine roles whose default action counts as an invoke. RoleFromName knows five of them: 4
  // pushbutton, 9 checkbutton, 37 menuitem, 44 radiobutton and 57 pagetab. A role missing here
  // gets no Invoke pattern, though accDoDefaultAction still works on it.
  switch (GetData().role) {
    case 4:
    case 9:
    case 36:
    case 37:
    case 38:
    case 39:
    case 40:
    case 44:
    case 56:
    case 57:
    case 62:
      return true;
    default:
      return false;
  }
}

bool AxNode::SupportsScroll() {
  if (CheckDelegate() != S_OK) return false;
  const AxNodeData& data = GetData();
  // One scrollable axis is enough. An attribute that was never set reads as 0 and so counts as not
  // scrollable.
  return data.GetIntAttribute(kAxIntVScrollMax) > 0 || data.GetIntAttribute(kAxIntHScrollMax) > 0;
}

// ---- IUnknown.

HRESULT AxNode::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // All four answer with the same pointer. COM compares objects by their IUnknown pointer, so that
  // one must not vary between calls, and a plain cast to IUnknown would be ambiguous with this
  // many bases.
  if (Same(iid, IID_IUnknown) || Same(iid, IID_IAccessible) || Same(iid, IID_IDispatch) ||
      Same(iid, kIID_IAccessible2)) {
    *out = static_cast<IAccessible2*>(this);
  } else if (Same(iid, IID_IServiceProvider)) {
    *out = static_cast<IServiceProvider*>(this);
  } else if (Same(iid, kIID_IAccessibleText)) {
    *out = static_cast<IAccessibleText*>(this);
  } else if (Same(iid, IID_IAccessibleEx)) {
    *out = static_cast<IAccessibleEx*>(this);
  } else if (Same(iid, IID_IRawElementProviderSimple)) {
    *out = static_cast<IRawElementProviderSimple*>(this);
  } else if (Same(iid, kIID_IScrollProvider)) {
    *out = static_cast<IScrollProvider*>(this);
  } else if (Same(iid, kIID_IInvokeProvider)) {
    *out = static_cast<IInvokeProvider*>(this);
  } else {
    // IEnumVARIANT also ends here although the class implements it, so clients walk the children
    // through get_accChildCount and get_accChild.
    return E_NOINTERFACE;
  }
  // One AddRef serves each branch above, since the interfaces share a single count. The caller
  // owns this reference.
  AddRef();
  return S_OK;
}

ULONG AxNode::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG AxNode::Release() {
  // The new count is kept in a local because refs_ no longer exists after the delete.
  const LONG left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

// ---- IDispatch: no type information is served.

HRESULT AxNode::GetTypeInfoCount(UINT* count) {
  if (count != nullptr) *count = 0;
  return E_NOTIMPL;
}
HRESULT AxNode::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return E_NOTIMPL;
}
HRESULT AxNode::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) {
  if (ids != nullptr) std::memset(ids, 0, sizeof(DISPID) * count);
  return E_NOTIMPL;
}
HRESULT AxNode::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return connected_ ? E_NOTIMPL : RPC_E_DISCONNECTED;
}

// ---- IAccessible.

HRESULT AxNode::get_accParent(IDispatch** parent) {
  if (parent == nullptr) return E_INVALIDARG;
  *parent = nullptr;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  AxNode* node = delegate_->GetParentNode();
  if (node == nullptr) return S_FALSE;
  *parent = node->AsDispatch();
  (*parent)->AddRef();
  return S_OK;
}

HRESULT AxNode::get_accChildCount(LONG* count) {
  if (count == nullptr) return E_INVALIDARG;
  *count = 0;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  *count = delegate_->GetChildCount();
  return S_OK;
}

HRESULT AxNode::get_accChild(VARIANT id, IDispatch** child) {
  if (child == nullptr) return E_INVALIDARG;
  *child = nullptr;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  // Separates an id past the end from a child that merely cannot be supplied. With 3 children, id
  // 4 is E_INVALIDARG here, while id 3 with no object behind it becomes S_FALSE below. Negative
  // ids and other variant types are left to ResolveChild.
  if (V_VT(&id) == VT_I4 && V_I4(&id) > delegate_->GetChildCount()) return E_INVALIDARG;
  AxNode* node = nullptr;
  if (HRESULT hr = ResolveChild(id, &node); hr != S_OK) return hr;
  if (node == nullptr) return S_FALSE;
  *child = node->AsDispatch();
  (*child)->AddRef();
  return S_OK;
}

HRESULT AxNode::get_accName(VARIANT id, BSTR* name) {
  if (name == nullptr) return E_INVALIDARG;
  *name = nullptr;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  AxNode* node = nullptr;
  if (HRESULT hr = ResolveChild(id, &node); hr != S_OK) return hr;
  if (node == nullptr) return S_FALSE;
  // A child that is itself disconnected needs no extra test here: its GetData returns the default
  // record, which has no name, and the result is S_FALSE.
  return TextResult(node->GetData().GetStringAttribute(kAxStrName), name);
}

HRESULT AxNode::get_accValue(VARIANT id, BSTR* value) {
  if (value == nullptr) return E_INVALIDARG;
  *value = nullptr;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  AxNode* node = nullptr;
  if (HRESULT hr = ResolveChild(id, &node); hr != S_OK) return hr;
  // The child has its own connection state. Its delegate_ may be null even though this node's is
  // not, and the next line dereferences it.
  if (node == nullptr || node->CheckDelegate() != S_OK) return S_FALSE;
  CUiString text = node->delegate_->GetValue();
  if (text.IsEmpty()) text = GetData().GetStringAttribute(kAxStrValue);
  return TextResult(text, value);
}

HRESULT AxNode::get_accDescription(VARIANT id, BSTR* description) {
  if (description == nullptr) return E_INVALIDARG;
  *description = nullptr;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  AxNode* node = nullptr;
  if (HRESULT hr = ResolveChild(id, &node); hr != S_OK) return hr;
  if (node == nullptr) return S_FALSE;
  return TextResult(GetData().GetStringAttribute(kAxStrDescription), description);
}

HRESULT AxNode::get_accRole(VARIANT id, VARIANT* role) {
  if (role == nullptr) return E_INVALIDARG;
  // Makes the variant VT_EMPTY before any early return, so a client that clears it after a failure
  // does not act on uninitialized memory.
  VariantInit(role);
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  AxNode* node = nullptr;
  if (HRESULT hr = ResolveChild(id, &node); hr != S_OK) return hr;
  if (node == nullptr || node->CheckDelegate() != S_OK) return S_FALSE;
  int32_t engine_role = node->delegate_->GetRole();
  if (engine_role == kAxRoleUnspecified) engine_role = GetData().role;
  SetI4(role, MsaaRoleFromEngineRole(engine_role));
  return S_OK;
}

HRESULT AxNode::get_accState(VARIANT id, VARIANT* state) {
  if (state == nullptr) return E_INVALIDARG;
  VariantInit(state);
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  AxNode* node = nullptr;
  if (HRESULT hr = ResolveChild(id, &node); hr != S_OK) return hr;
  if (node == nullptr) return S_FALSE;
  SetI4(state, static_cast<LONG>(MsaaStatesFromEngineStates(GetData().states)));
  return S_OK;
}

HRESULT AxNode::get_accHelp(VARIANT, BSTR* help) {
  if (help != nullptr) *help = nullptr;
  return S_FALSE;
}
HRESULT AxNode::get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) {
  if (file != nullptr) *file = nullptr;
  if (topic != nullptr) *topic = 0;
  return E_NOTIMPL;
}
HRESULT AxNode::get_accKeyboardShortcut(VARIANT, BSTR* shortcut) {
  if (shortcut != nullptr) *shortcut = nullptr;
  return S_FALSE;
}
HRESULT AxNode::get_accDefaultAction(VARIANT, BSTR* action) {
  if (action != nullptr) *action = nullptr;
  return S_FALSE;
}

HRESULT AxNode::get_accFocus(VARIANT* focus) {
  if (focus == nullptr) return E_INVALIDARG;
  VariantInit(focus);
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  AxNode* node = delegate_->GetFocusedNode();
  if (node == nullptr) return S_FALSE;
  // A client reads CHILDID_SELF relative to the object it asked, so it can stand only for this
  // node; any other node has to go out as an object.
  if (node == this) {
    SetI4(focus, CHILDID_SELF);
  } else {
    SetDispatch(focus, node);
  }
  return S_OK;
}

HRESULT AxNode::get_accSelection(VARIANT* selection) {
  if (selection == nullptr) return E_INVALIDARG;
  VariantInit(selection);
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  int32_t index = 0;
  // The two-argument getter is needed here. The plain one reads a missing attribute as 0, which
  // would report the first child as selected.
  if (!GetData().GetIntAttribute(kAxIntSelectedChild, &index) || index < 0) return S_FALSE;
  // The stored index counts from 0 and child ids from 1: index 2 is reported as child 3.
  SetI4(selection, index + 1);
  return S_OK;
}

HRESULT AxNode::accSelect(LONG flags, VARIANT id) {
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  // The child id must be 0, since selecting a child through its parent is not accepted.
  if (flags > 3 || V_VT(&id) != VT_I4 || V_I4(&id) != CHILDID_SELF) return E_INVALIDARG;
  return S_FALSE;
}

HRESULT AxNode::accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT id) {
  if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) {
    return E_INVALIDARG;
  }
  *left = *top = *width = *height = 0;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  AxNode* node = nullptr;
  if (HRESULT hr = ResolveChild(id, &node); hr != S_OK) return hr;
  RECT r{};
  // Tests run from left to right: the node must exist and be connected before its delegate can be
  // asked for bounds. When any of them fails the four outputs keep the zeros set above.
  if (node == nullptr || node->CheckDelegate() != S_OK || !node->delegate_->GetBoundsInScreen(&r)) {
    return S_FALSE;
  }
  *left = r.left;
  *top = r.top;
  *width = r.right - r.left;
  *height = r.bottom - r.top;
  return S_OK;
}

HRESULT AxNode::accNavigate(LONG direction, VARIANT start, VARIANT* end) {
  if (end == nullptr) return E_INVALIDARG;
  VariantInit(end);
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  if (V_VT(&start) != VT_I4 || V_I4(&start) < 0) return E_INVALIDARG;
  const LONG s = V_I4(&start);
  const int count = delegate_->GetChildCount();
  int index = -1;
  if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
    // First and last child are defined only from the node itself, so a starting child id is
    // refused.
    if (s != CHILDID_SELF) return E_INVALIDARG;
    if (count <= 0) return S_FALSE;
    index = direction == NAVDIR_FIRSTCHILD ? 0 : count - 1;
  } else if (direction < NAVDIR_UP || direction > NAVDIR_PREVIOUS) {
    return S_FALSE;
  } else if (s == CHILDID_SELF) {
    // The delegate numbers right 3 and left 4.
    static const int kKinds[] = {0, 1, 2, 4, 3, 5, 6};
    // MSAA numbers left 3 and right 4, so kKinds[3] is 4 and kKinds[4] is 3, while the other
    // directions map to themselves. The range test above keeps direction within 1 to 6, so the
    // index stays inside the table and entry 0 is not used.
    if (AxNode* node = delegate_->GetNavigationTarget(kKinds[direction])) SetDispatch(end, node);
    return S_OK;
  } else if (direction == NAVDIR_LEFT || direction == NAVDIR_RIGHT) {
    return S_FALSE;
  } else {
    // Child s sits at index s - 1, so its predecessor is at s - 2 and its successor at s. From
    // child 3 of 5, previous is index 1 (child 2) and next is index 3 (child 4).
    index = (direction == NAVDIR_UP || direction == NAVDIR_PREVIOUS) ? s - 2 : s;
  }
  // Catches both ends: previous from child 1 gives index -1, and next from child 5 of 5 gives
  // index 5.
  if (index < 0 || index >= count) return S_FALSE;
  AxNode* node = delegate_->ChildAt(index);
  if (node == nullptr) return S_FALSE;
  SetDispatch(end, node);
  return S_OK;
}

HRESULT AxNode::accHitTest(LONG x, LONG y, VARIANT* hit) {
  if (hit == nullptr) return E_INVALIDARG;
  VariantInit(hit);
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  HWND window = delegate_->GetTargetWindow();
  RECT r{};
  // Points outside the window are turned away before the delegate is asked. This compares screen
  // coordinates, so it has to come before the conversion below.
  if (!GetWindowRect(window, &r) || x < r.left || x > r.right || y < r.top || y > r.bottom) {
    return S_FALSE;
  }
  POINT pt{x, y};
  // The delegate's HitTest expects client coordinates. The converted copy is used for that call
  // alone; x and y stay in screen coordinates for the nested accHitTest, which converts them
  // itself.
  ScreenToClient(window, &pt);
  AxNode* node = delegate_->HitTest(pt.x, pt.y);
  if (node == nullptr) return S_FALSE;
  if (node == this) {
    SetI4(hit, CHILDID_SELF);
    return S_OK;
  }
  VARIANT inner;
  VariantInit(&inner);
  const HRESULT hr = node->accHitTest(x, y, &inner);
  // Anything other than "the child itself" is passed on unchanged, including an object from deeper
  // down. The plain copy moves that object's reference to the caller, so inner must not be
  // cleared.
  if (hr != S_OK || V_VT(&inner) != VT_I4 || V_I4(&inner) != CHILDID_SELF) {
    *hit = inner;
    return hr;
  }
  // The child answered CHILDID_SELF, which the caller would take to mean this node, so it is
  // replaced by the child's own object.
  SetDispatch(hit, node);
  return S_OK;
}

HRESULT AxNode::PerformAndReport(const AxActionData& action, HRESULT handled, HRESULT unhandled) {
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  // A client therefore sees three outcomes: no connection, accepted, or declined by the delegate.
  return delegate_->PerformAction(action) ? handled : unhandled;
}

HRESULT AxNode::accDoDefaultAction(VARIANT) {
  AxActionData action;
  action.kind = kAxActionDefault;
  return PerformAndReport(action, S_OK, S_FALSE);
}

HRESULT AxNode::put_accName(VARIANT, BSTR) { return E_NOTIMPL; }

HRESULT AxNode::put_accValue(VARIANT, BSTR value) {
  AxActionData action;
  action.kind = kAxActionSetValue;
  // A null value is sent on as empty text. SysStringLen reads the length stored with the BSTR, so
  // text containing a zero character is not cut short.
  if (value != nullptr) {
    action.text.Assign(reinterpret_cast<const char16_t*>(value),
                       static_cast<int>(SysStringLen(value)));
  }
  return PerformAndReport(action, S_OK, S_FALSE);
}

// ---- IAccessible2.

HRESULT AxNode::get_nRelations(LONG*) { return E_NOTIMPL; }
HRESULT AxNode::get_relation(LONG, IAccessibleRelation**) { return E_NOTIMPL; }
HRESULT AxNode::get_relations(LONG, IAccessibleRelation**, LONG*) { return E_NOTIMPL; }
HRESULT AxNode::scrollTo(IA2ScrollType) { return E_NOTIMPL; }
HRESULT AxNode::scrollToPoint(IA2CoordinateType, LONG, LONG) { return E_NOTIMPL; }
HRESULT AxNode::get_groupPosition(LONG*, LONG*, LONG*) { return E_NOTIMPL; }
HRESULT AxNode::get_extendedRole(BSTR*) { return E_NOTIMPL; }
HRESULT AxNode::get_localizedExtendedRole(BSTR*) { return E_NOTIMPL; }
HRESULT AxNode::get_nExtendedStates(LONG*) { return E_NOTIMPL; }
HRESULT AxNode::get_extendedStates(LONG, BSTR**, LONG*) { return E_NOTIMPL; }
HRESULT AxNode::get_localizedExtendedStates(LONG, BSTR**, LONG*) { return E_NOTIMPL; }
HRESULT AxNode::get_indexInParent(LONG*) { return E_NOTIMPL; }
HRESULT AxNode::get_locale(IA2Locale*) { return E_NOTIMPL; }

HRESULT AxNode::role(LONG* out) {
  if (out == nullptr) return E_INVALIDARG;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  *out = MsaaRoleFromEngineRole(GetData().role);
  return S_OK;
}

HRESULT AxNode::get_states(AccessibleStates* states) {
  if (states == nullptr) return E_INVALIDARG;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  *states = static_cast<AccessibleStates>(Ia2StatesFromEngineStates(GetData().states));
  return S_OK;
}

HRESULT AxNode::get_uniqueID(LONG* id) {
  if (id == nullptr) return E_INVALIDARG;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  *id = delegate_->GetUniqueId();
  return S_OK;
}

HRESULT AxNode::get_windowHandle(HWND* window) {
  if (window == nullptr) return E_INVALIDARG;
  *window = nullptr;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  *window = delegate_->GetTargetWindow();
  // A null window is reported as S_FALSE, not as an error.
  return *window != nullptr ? S_OK : S_FALSE;
}

HRESULT AxNode::get_attributes(BSTR* attributes) {
  if (attributes == nullptr) return E_INVALIDARG;
  *attributes = nullptr;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  const AxNodeData& data = GetData();
  // Both the flag and the role are required. Any other node gets S_OK with a null string, meaning
  // that it has no attributes to report.
  if (data.GetBoolAttribute(kAxBoolTextField) && data.role == kAxRoleTextField) {
    *attributes = SysAllocString(reinterpret_cast<const OLECHAR*>(u"text-model:a1;"));
  }
  return S_OK;
}

// ---- IEnumVARIANT.

HRESULT AxNode::Next(ULONG, VARIANT*, ULONG*) { return E_NOTIMPL; }
HRESULT AxNode::Skip(ULONG) { return E_NOTIMPL; }
HRESULT AxNode::Reset() {
  if (!connected_) return RPC_E_DISCONNECTED;
  enum_position_ = 0;
  return S_OK;
}
HRESULT AxNode::Clone(IEnumVARIANT**) { return E_NOTIMPL; }

// ---- IServiceProvider.

HRESULT AxNode::QueryService(REFGUID service, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // The service id only has to be one of these four; iid then decides which interface comes back.
  // QueryInterface adds the reference and refuses interfaces the object does not offer.
  if (Same(service, IID_IAccessible) || Same(service, kIID_IAccessible2) ||
      Same(service, kIID_IAccessibleText) || Same(service, IID_IAccessibleEx)) {
    return QueryInterface(iid, out);
  }
  return E_NOINTERFACE;
}

// ---- IAccessibleText.

CUiString AxNode::Text() { return GetData().GetStringAttribute(kAxStrValue); }

CUiString AxNode::GetTextRange(int start, int end) {
  const AxNodeData& data = GetData();
  const CUiString text = data.GetStringAttribute(kAxStrValue);
  const int n = data.GetIntAttribute(kAxIntTextRuns);
  const std::vector<int32_t> starts = data.GetIntListAttribute(kAxListRunStarts);
  const std::vector<int32_t> ends = data.GetIntListAttribute(kAxListRunEnds);
  // The count must agree with both lists, otherwise the runs are ignored and the plain range is
  // used. This also keeps the indexing below inside both vectors.
  if (n > 0 && starts.size() == static_cast<size_t>(n) && ends.size() == static_cast<size_t>(n)) {
    for (int i = 0; i < n; ++i) {
      // Both ends of a run are inclusive here. With a run from 3 to 8, a request for 4 to 6
      // becomes 3 to 8, while 2 to 6 stays as it is because 2 lies outside. An empty request such
      // as 4 to 4 is widened too.
      if (starts[i] <= start && start <= ends[i] && starts[i] <= end && end <= ends[i]) {
        start = starts[i];
        end = ends[i];
        // The first matching run wins. Going on would test the widened range against later runs
        // instead of the one requested.
        break;
      }
    }
  }
  // Mid yields nothing for a range outside the text, so runs past its end read nothing.
  return end > start ? text.Mid(start, end - start) : CUiString();
}

HRESULT AxNode::addSelection(LONG, LONG) { return E_NOTIMPL; }
HRESULT AxNode::get_attributes(LONG, LONG*, LONG*, BSTR*) { return E_NOTIMPL; }
HRESULT AxNode::get_characterExtents(LONG, IA2CoordinateType, LONG*, LONG*, LONG*, LONG*) {
  return E_NOTIMPL;
}
HRESULT AxNode::get_textBeforeOffset(LONG, IA2TextBoundaryType, LONG*, LONG*, BSTR*) {
  return E_NOTIMPL;
}
HRESULT AxNode::get_textAfterOffset(LONG, IA2TextBoundaryType, LONG*, LONG*, BSTR*) {
  return E_NOTIMPL;
}
HRESULT AxNode::removeSelection(LONG) { return E_NOTIMPL; }
HRESULT AxNode::setCaretOffset(LONG) { return E_NOTIMPL; }
HRESULT AxNode::setSelection(LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT AxNode::scrollSubstringTo(LONG, LONG, IA2ScrollType) { return E_NOTIMPL; }
HRESULT AxNode::scrollSubstringToPoint(LONG, LONG, IA2CoordinateType, LONG, LONG) {
  return E_NOTIMPL;
}
HRESULT AxNode::get_newText(IA2TextSegment*) { return E_NOTIMPL; }
HRESULT AxNode::get_oldText(IA2TextSegment*) { return E_NOTIMPL; }

HRESULT AxNode::get_caretOffset(LONG* offset) {
  if (offset == nullptr) return E_INVALIDARG;
  *offset = 0;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  int32_t caret = -1;
  // As with the selected child, a missing attribute must not pass for position 0, so the getter's
  // return value is checked.
  if (!GetData().GetIntAttribute(kAxIntCaret, &caret) || caret < 0) return S_FALSE;
  *offset = caret;
  return S_OK;
}

HRESULT AxNode::get_nSelections(LONG* n) {
  if (n == nullptr) return E_INVALIDARG;
  *n = 0;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  const AxNodeData& data = GetData();
  // Missing attributes read as 0 and 0, which counts as no selection. Stored values of 2 and 5
  // count as one.
  const int32_t start = data.GetIntAttribute(kAxIntSelectionStart);
  const int32_t end = data.GetIntAttribute(kAxIntSelectionEnd);
  // An empty or reversed selection counts as none.
  *n = (start >= 0 && end >= 0 && start < end) ? 1 : 0;
  return S_OK;
}

HRESULT AxNode::get_offsetAtPoint(LONG, LONG, IA2CoordinateType, LONG* offset) {
  if (offset == nullptr) return E_INVALIDARG;
  *offset = 0;
  return S_OK;
}

HRESULT AxNode::get_selection(LONG index, LONG* start, LONG* end) {
  if (index != 0 || start == nullptr || end == nullptr) return E_INVALIDARG;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  const AxNodeData& data = GetData();
  const int32_t s = data.GetIntAttribute(kAxIntSelectionStart);
  const int32_t e = data.GetIntAttribute(kAxIntSelectionEnd);
  // Equal offsets mean there is no selection at index 0, which is also what a node without these
  // attributes gives (0 and 0). The outputs are not written in that case.
  if (s < 0 || e < 0 || s == e) return E_INVALIDARG;
  *start = s;
  *end = e;
  return S_OK;
}

HRESULT AxNode::get_text(LONG start, LONG end, BSTR* text) {
  if (text == nullptr) return E_INVALIDARG;
  *text = nullptr;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  const LONG length = Text().GetLength();
  // The limits apply to the range as requested, before GetTextRange may widen it. Start equal to
  // end is allowed.
  if (start < 0 || end < start || end > length) return E_INVALIDARG;
  const CUiString range = GetTextRange(start, end);
  *text = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(range.GetData()),
                            static_cast<UINT>(range.GetLength()));
  // An empty range yields an allocated empty string and S_OK, unlike TextResult, which answers
  // S_FALSE with null.
  return S_OK;
}

HRESULT AxNode::get_textAtOffset(LONG offset, IA2TextBoundaryType boundary, LONG* start, LONG* end,
                                 BSTR* text) {
  if (start == nullptr || end == nullptr || text == nullptr) return E_INVALIDARG;
  *start = *end = 0;
  *text = nullptr;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  const CUiString all = Text();
  const LONG length = all.GetLength();
  // The special offsets are replaced before the range check, so a caret stored beyond the text is
  // refused like any other bad offset. A missing caret reads as 0.
  if (offset == -1) {
    offset = length;
  } else if (offset == -2) {
    offset = GetData().GetIntAttribute(kAxIntCaret);
  }
  // The offset just behind the last character is accepted, since a caret can stand there.
  if (offset < 0 || offset > length) return E_INVALIDARG;
  auto put = [&](LONG s, LONG e, const CUiString& t) {
    *start = s;
    *end = e;
    *text = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(t.GetData()),
                              static_cast<UINT>(t.GetLength()));
    return S_OK;
  };
  switch (boundary) {
    case IA2_TEXT_BOUNDARY_CHAR:
    case IA2_TEXT_BOUNDARY_WORD:
      return put(offset, offset + 1, GetTextRange(offset, offset + 1));
    case IA2_TEXT_BOUNDARY_PARAGRAPH:
    case IA2_TEXT_BOUNDARY_ALL:
      return put(offset, offset + 1, all);
    case IA2_TEXT_BOUNDARY_LINE: {
      const std::vector<int32_t> lines = GetData().GetIntListAttribute(kAxListLineStarts);
      for (size_t i = lines.size(); i-- > 0;) {
        if (lines[i] > offset) continue;
        // The last line has no following start, so it runs to the end of the text.
        const LONG line_end = i + 1 < lines.size() ? lines[i + 1] : length;
        // Line starts and text are separate attributes and may disagree. Starts that are negative,
        // not ascending or past the end give S_FALSE instead of a wrong range, as does an empty
        // last line.
        if (lines[i] < 0 || line_end <= lines[i] || line_end > length) return S_FALSE;
        // Start and end name the line itself, even when GetTextRange widens the text to an atomic
        // run.
        return put(lines[i], line_end, GetTextRange(lines[i], line_end));
      }
      return S_FALSE;
    }
    default:
      return S_FALSE;
  }
}

HRESULT AxNode::get_nCharacters(LONG* n) {
  if (n == nullptr) return E_INVALIDARG;
  *n = 0;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  *n = Text().GetLength();
  return S_OK;
}

// ---- IAccessibleEx.

HRESULT AxNode::GetObjectForChild(LONG, IAccessibleEx** out) {
  if (out != nullptr) *out = nullptr;
  return S_OK;
}

HRESULT AxNode::GetIAccessiblePair(IAccessible** accessible, LONG* child) {
  // No CheckDelegate: the pair consists of this object and CHILDID_SELF, and neither depends on
  // the delegate. The caller owns the added reference.
  if (accessible == nullptr || child == nullptr) return E_INVALIDARG;
  *accessible = AsAccessible();
  (*accessible)->AddRef();
  *child = CHILDID_SELF;
  return S_OK;
}

HRESULT AxNode::GetRuntimeId(SAFEARRAY** id) {
  if (id == nullptr) return E_INVALIDARG;
  *id = nullptr;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 2);
  if (array == nullptr) return E_OUTOFMEMORY;
  // UiaAppendRuntimeId tells UI Automation to put its own prefix for the host window in front, so
  // the second number only has to be unique within that. A node with id 7 answers
  // {UiaAppendRuntimeId, 7}.
  LONG values[2] = {UiaAppendRuntimeId, delegate_->GetUniqueId()};
  // SafeArrayPutElement copies each value, so the local array may go out of scope. The caller
  // destroys the returned array.
  for (LONG i = 0; i < 2; ++i) SafeArrayPutElement(array, &i, &values[i]);
  *id = array;
  return S_OK;
}

HRESULT AxNode::ConvertReturnedElement(IRawElementProviderSimple*, IAccessibleEx**) {
  return E_NOTIMPL;
}

// ---- IRawElementProviderSimple.

HRESULT AxNode::get_ProviderOptions(enum ProviderOptions* options) {
  // UseComThreading makes UI Automation respect the COM apartment, so calls arrive on the thread
  // the object belongs to. The node and its delegate have no locking and depend on that.
  if (options == nullptr) return E_INVALIDARG;
  *options = static_cast<enum ProviderOptions>(ProviderOptions_ServerSideProvider |
                                               ProviderOptions_UseComThreading);
  return S_OK;
}

HRESULT AxNode::GetPatternProvider(PATTERNID pattern, IUnknown** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (pattern == UIA_InvokePatternId && SupportsInvoke()) {
    *out = static_cast<IInvokeProvider*>(this);
  } else if (pattern == UIA_ScrollPatternId && SupportsScroll()) {
    *out = static_cast<IScrollProvider*>(this);
  }
  // One AddRef covers either pattern, and an unsupported one leaves *out null and the count
  // unchanged.
  if (*out != nullptr) AddRef();
  return S_OK;
}

// No value: the platform falls back to the IAccessible answers.
HRESULT AxNode::GetPropertyValue(PROPERTYID, VARIANT* value) {
  if (value == nullptr) return E_INVALIDARG;
  VariantInit(value);
  return S_OK;
}

HRESULT AxNode::get_HostRawElementProvider(IRawElementProviderSimple** out) {
  if (out != nullptr) *out = nullptr;
  return S_OK;
}

// ---- IInvokeProvider.

HRESULT AxNode::Invoke() {
  // The same action as accDoDefaultAction, so MSAA and UI Automation clients trigger the same
  // behavior in the delegate.
  AxActionData action;
  action.kind = kAxActionDefault;
  return PerformAndReport(action, S_OK, S_FALSE);
}

// ---- IScrollProvider.

HRESULT AxNode::Scroll(ScrollAmountValue horizontal, ScrollAmountValue vertical) {
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  RECT bounds{};
  // The result is not checked: bounds start as zeros, so if the delegate leaves them alone the
  // large steps become 0 and the small ones still work.
  delegate_->GetBoundsInScreen(&bounds);
  // The action carries absolute positions: each amount moves from the current one.
  auto step = [](ScrollAmountValue amount, int page) {
    switch (amount) {
      case ScrollAmount_LargeDecrement:
        return -page;
      case ScrollAmount_SmallDecrement:
        return -40;
      case ScrollAmount_LargeIncrement:
        return page;
      case ScrollAmount_SmallIncrement:
        return 40;
      // Also covers ScrollAmount_NoAmount. A step of 0 sends that axis its current position, which
      // is needed because the action sets both axes at once.
      default:
        return 0;
    }
  };
  const AxNodeData& data = GetData();
  AxActionData action;
  action.kind = kAxActionScrollTo;
  // From position 100 in a node 300 wide, a large increment asks for 400 and a small decrement for
  // 60. The sum is not limited to the scroll range here.
  action.x = data.GetIntAttribute(kAxIntHScrollPos) + step(horizontal, bounds.right - bounds.left);
  action.y = data.GetIntAttribute(kAxIntVScrollPos) + step(vertical, bounds.bottom - bounds.top);
  return delegate_->PerformAction(action) ? S_OK : E_FAIL;
}

HRESULT AxNode::SetScrollPercent(double horizontal, double vertical) {
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  const AxNodeData& data = GetData();
  const int32_t h_max = data.GetIntAttribute(kAxIntHScrollMax);
  const int32_t v_max = data.GetIntAttribute(kAxIntVScrollMax);
  // Without a range on either axis there is nowhere to scroll, so the delegate is not asked.
  if (h_max == 0 && v_max == 0) return S_FALSE;
  AxActionData action;
  action.kind = kAxActionScrollTo;
  action.x = static_cast<int32_t>(h_max * horizontal);
  action.y = static_cast<int32_t>(v_max * vertical);
  return delegate_->PerformAction(action) ? S_OK : E_FAIL;
}

HRESULT AxNode::get_HorizontalScrollPercent(double* value) {
  if (value == nullptr) return E_INVALIDARG;
  *value = 0;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  const AxNodeData& data = GetData();
  const int32_t max = data.GetIntAttribute(kAxIntHScrollMax);
  // Guards the division; an axis without a range keeps the 0 set above.
  if (max > 0) *value = static_cast<double>(data.GetIntAttribute(kAxIntHScrollPos)) / max;
  return S_OK;
}

HRESULT AxNode::get_VerticalScrollPercent(double* value) {
  if (value == nullptr) return E_INVALIDARG;
  *value = 0;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  const AxNodeData& data = GetData();
  const int32_t max = data.GetIntAttribute(kAxIntVScrollMax);
  if (max > 0) *value = static_cast<double>(data.GetIntAttribute(kAxIntVScrollPos)) / max;
  return S_OK;
}

double AxNode::ViewSize(bool horizontal) {
  const int32_t max = GetData().GetIntAttribute(horizontal ? kAxIntHScrollMax : kAxIntVScrollMax);
  // Returns before the bounds are needed, and ensures a divisor of at least 1 below even when the
  // extent is 0.
  if (max < 1) return 1.0;
  RECT bounds{};
  delegate_->GetBoundsInScreen(&bounds);
  const double extent = horizontal ? bounds.right - bounds.left : bounds.bottom - bounds.top;
  return extent / (max + extent);
}

HRESULT AxNode::get_HorizontalViewSize(double* value) {
  if (value == nullptr) return E_INVALIDARG;
  *value = 1.0;
  // The 1.0 is written before this check, so a disconnected node leaves a defined value behind.
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  *value = ViewSize(true);
  return S_OK;
}

HRESULT AxNode::get_VerticalViewSize(double* value) {
  if (value == nullptr) return E_INVALIDARG;
  *value = 1.0;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  *value = ViewSize(false);
  return S_OK;
}

HRESULT AxNode::get_HorizontallyScrollable(BOOL* value) {
  if (value == nullptr) return E_INVALIDARG;
  *value = FALSE;
  // Each axis answers for itself. SupportsScroll accepts either one, so a node that offers the
  // scroll pattern may still say FALSE here.
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  *value = GetData().GetIntAttribute(kAxIntHScrollMax) > 0;
  return S_OK;
}

HRESULT AxNode::get_VerticallyScrollable(BOOL* value) {
  if (value == nullptr) return E_INVALIDARG;
  *value = FALSE;
  if (HRESULT hr = CheckDelegate(); hr != S_OK) return hr;
  *value = GetData().GetIntAttribute(kAxIntVScrollMax) > 0;
  return S_OK;
}

}  // namespace UiLib
