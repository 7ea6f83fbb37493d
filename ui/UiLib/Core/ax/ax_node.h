// The COM objects that assistive technology holds: one per accessible control, one root per
// window. They answer MSAA, IAccessible2 with its text interface, and the UI Automation
// bridge from their delegate and its node data. UI thread only.
#pragma once

#include <atomic>

#include "ui/UiLib/Core/ax/ax_ia2.h"
#include "ui/UiLib/Core/ax/ax_node_delegate.h"

namespace UiLib {

// Presents one control through many COM interfaces that share one delegate and one reference
// count. A client's call enters through any of them, passes CheckDelegate, is answered from
// delegate_ or GetData() and leaves as COM values; requests to act go the other way as an
// AxActionData for the delegate's PerformAction. The delegate holds the first reference, and
// Disconnect cuts the link when it goes, so an object still held by clients outlives it and
// refuses the calls that need it. AxRootNode overrides part of the IAccessible answers and adds
// the window's standard object as a second source.
class AxNode : public IAccessible2,
               public IEnumVARIANT,
               public IServiceProvider,
               public IAccessibleText,
               public IAccessibleEx,
               public IRawElementProviderSimple,
               public IInvokeProvider,
               public IScrollProvider {
 public:
  // Reference count 1, owned by the delegate.
  explicit AxNode(AxNodeDelegate* delegate);
  // Virtual because Release deletes through an AxNode pointer; without it, an AxRootNode would be
  // destroyed without running its own destructor.
  virtual ~AxNode() = default;
  AxNode(const AxNode&) = delete;
  AxNode& operator=(const AxNode&) = delete;

  // Engine side.
  // Sends the engine event's WinEvent for this object (object id = the delegate's id).
  void FireEvent(int32_t event);
  // The delegate is going: every later call answers RPC_E_DISCONNECTED.
  void Disconnect();
  // Stays true for a node built with a null delegate. Code about to use delegate_ therefore needs
  // CheckDelegate, which tests both conditions.
  bool IsConnected() const { return connected_; }
  // The delegate's data, or a shared default record without one.
  const AxNodeData& GetData();
  // This and AsDispatch add no reference, so code that hands the pointer to a client calls AddRef
  // itself. The cast names IAccessible2 because that base carries both IAccessible and IDispatch.
  IAccessible* AsAccessible() { return static_cast<IAccessible2*>(this); }
  IDispatch* AsDispatch() { return static_cast<IAccessible2*>(this); }
  // Decided from the node data's role alone, and false once the delegate is gone.
  // GetPatternProvider asks this before it offers IInvokeProvider.
  bool SupportsInvoke();
  bool SupportsScroll();

  // IUnknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  // Deletes the object when the count reaches 0, so a caller must not touch the node after giving
  // up its own reference.
  ULONG STDMETHODCALLTYPE Release() override;

  // IDispatch.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID,
                                          DISPID* ids) override;
  // Shares its name with the parameterless Invoke of IInvokeProvider further down, but does
  // nothing similar: this one answers that automation calls by DISPID are not served, while the
  // other performs the default action.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override;

  // IAccessible.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override;
  // Id 0 gives this node and 1 to the child count give the children, each with a reference for the
  // caller. An id above the count is E_INVALIDARG; a child the delegate cannot supply is S_FALSE
  // with null.
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT id, IDispatch** child) override;
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT id, BSTR* name) override;
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT id, BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT id, BSTR* description) override;
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* role) override;
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* state) override;
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT id, BSTR* help) override;
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT id, LONG* topic) override;
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT id, BSTR* shortcut) override;
  // Answers VT_I4 0 when this node itself has the focus and a VT_DISPATCH with its own reference
  // when another node has it. Without a focused node the variant stays VT_EMPTY and the result is
  // S_FALSE.
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override;
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override;
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT id, BSTR* action) override;
  // Changes no selection. A request on the node itself with flags up to 3 gets S_FALSE; higher
  // flags or a child id get E_INVALIDARG.
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT id) override;
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT id) override;
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
  // Takes screen coordinates and works down the tree: the node that is hit is asked again until
  // one reports itself, so the client receives the deepest node rather than a direct child.
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* hit) override;
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT id) override;
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT id, BSTR name) override;
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT id, BSTR value) override;

  // IAccessible2.
  HRESULT STDMETHODCALLTYPE get_nRelations(LONG* n) override;
  HRESULT STDMETHODCALLTYPE get_relation(LONG, IAccessibleRelation** relation) override;
  HRESULT STDMETHODCALLTYPE get_relations(LONG, IAccessibleRelation**, LONG* n) override;
  // Translates the role in the node data only, whereas get_accRole asks the delegate's GetRole
  // first. The two can differ when the delegate overrides its role.
  HRESULT STDMETHODCALLTYPE role(LONG* role) override;
  HRESULT STDMETHODCALLTYPE scrollTo(IA2ScrollType) override;
  HRESULT STDMETHODCALLTYPE scrollToPoint(IA2CoordinateType, LONG, LONG) override;
  HRESULT STDMETHODCALLTYPE get_groupPosition(LONG*, LONG*, LONG*) override;
  HRESULT STDMETHODCALLTYPE get_states(AccessibleStates* states) override;
  HRESULT STDMETHODCALLTYPE get_extendedRole(BSTR*) override;
  HRESULT STDMETHODCALLTYPE get_localizedExtendedRole(BSTR*) override;
  HRESULT STDMETHODCALLTYPE get_nExtendedStates(LONG*) override;
  HRESULT STDMETHODCALLTYPE get_extendedStates(LONG, BSTR**, LONG*) override;
  HRESULT STDMETHODCALLTYPE get_localizedExtendedStates(LONG, BSTR**, LONG*) override;
  // The same number that FireEvent sends as the object id and that GetRuntimeId puts in its array,
  // so a client can match an event to an object.
  HRESULT STDMETHODCALLTYPE get_uniqueID(LONG* id) override;
  HRESULT STDMETHODCALLTYPE get_windowHandle(HWND* window) override;
  HRESULT STDMETHODCALLTYPE get_indexInParent(LONG*) override;
  HRESULT STDMETHODCALLTYPE get_locale(IA2Locale*) override;
  HRESULT STDMETHODCALLTYPE get_attributes(BSTR* attributes) override;

  // IEnumVARIANT (held, but not handed out by QueryInterface).
  HRESULT STDMETHODCALLTYPE Next(ULONG, VARIANT*, ULONG*) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT**) override;

  // IServiceProvider.
  HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** out) override;

  // IAccessibleText. Offsets count UTF-16 units; an offset outside the text is refused.
  HRESULT STDMETHODCALLTYPE addSelection(LONG, LONG) override;
  HRESULT STDMETHODCALLTYPE get_attributes(LONG, LONG*, LONG*, BSTR*) override;
  HRESULT STDMETHODCALLTYPE get_caretOffset(LONG* offset) override;
  HRESULT STDMETHODCALLTYPE get_characterExtents(LONG, IA2CoordinateType, LONG*, LONG*, LONG*,
                                                 LONG*) override;
  // At most one selection is ever reported, which is why get_selection accepts index 0 and refuses
  // the rest.
  HRESULT STDMETHODCALLTYPE get_nSelections(LONG* n) override;
  HRESULT STDMETHODCALLTYPE get_offsetAtPoint(LONG, LONG, IA2CoordinateType, LONG* offset) override;
  HRESULT STDMETHODCALLTYPE get_selection(LONG index, LONG* start, LONG* end) override;
  // Accepts 0 <= start <= end <= length. The text returned can be longer than the range asked for
  // when both offsets lie in one atomic run.
  HRESULT STDMETHODCALLTYPE get_text(LONG start, LONG end, BSTR* text) override;
  HRESULT STDMETHODCALLTYPE get_textBeforeOffset(LONG, IA2TextBoundaryType, LONG*, LONG*,
                                                 BSTR*) override;
  HRESULT STDMETHODCALLTYPE get_textAfterOffset(LONG, IA2TextBoundaryType, LONG*, LONG*,
                                                BSTR*) override;
  // Besides real offsets, -1 stands for the end of the text and -2 for the caret, the special
  // offsets of IAccessible2.
  HRESULT STDMETHODCALLTYPE get_textAtOffset(LONG offset, IA2TextBoundaryType boundary, LONG* start,
                                             LONG* end, BSTR* text) override;
  HRESULT STDMETHODCALLTYPE removeSelection(LONG) override;
  HRESULT STDMETHODCALLTYPE setCaretOffset(LONG) override;
  HRESULT STDMETHODCALLTYPE setSelection(LONG, LONG, LONG) override;
  HRESULT STDMETHODCALLTYPE get_nCharacters(LONG* n) override;
  HRESULT STDMETHODCALLTYPE scrollSubstringTo(LONG, LONG, IA2ScrollType) override;
  HRESULT STDMETHODCALLTYPE scrollSubstringToPoint(LONG, LONG, IA2CoordinateType, LONG,
                                                   LONG) override;
  HRESULT STDMETHODCALLTYPE get_newText(IA2TextSegment*) override;
  HRESULT STDMETHODCALLTYPE get_oldText(IA2TextSegment*) override;

  // IAccessibleEx.
  HRESULT STDMETHODCALLTYPE GetObjectForChild(LONG, IAccessibleEx** out) override;
  // Works without a delegate, since the answer is this object and child id 0.
  HRESULT STDMETHODCALLTYPE GetIAccessiblePair(IAccessible** accessible, LONG* child) override;
  HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** id) override;
  HRESULT STDMETHODCALLTYPE ConvertReturnedElement(IRawElementProviderSimple*,
                                                   IAccessibleEx**) override;

  // IRawElementProviderSimple.
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(enum ProviderOptions* options) override;
  // An unsupported pattern is S_OK with a null pointer, not an error, as UI Automation expects.
  // Whether a pattern is offered can change from call to call, because it follows the current node
  // data.
  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** out) override;
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID, VARIANT* value) override;
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override;

  // IInvokeProvider.
  HRESULT STDMETHODCALLTYPE Invoke() override;

  // IScrollProvider.
  HRESULT STDMETHODCALLTYPE Scroll(ScrollAmountValue horizontal,
                                   ScrollAmountValue vertical) override;
  HRESULT STDMETHODCALLTYPE SetScrollPercent(double horizontal, double vertical) override;
  HRESULT STDMETHODCALLTYPE get_HorizontalScrollPercent(double* value) override;
  HRESULT STDMETHODCALLTYPE get_VerticalScrollPercent(double* value) override;
  HRESULT STDMETHODCALLTYPE get_HorizontalViewSize(double* value) override;
  HRESULT STDMETHODCALLTYPE get_VerticalViewSize(double* value) override;
  HRESULT STDMETHODCALLTYPE get_HorizontallyScrollable(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE get_VerticallyScrollable(BOOL* value) override;

 protected:
  // S_OK when the node may ask its delegate; RPC_E_DISCONNECTED or S_FALSE otherwise.
  HRESULT CheckDelegate() const;
  // A VT_I4 child id: 0 is this node, n > 0 the delegate's child n - 1 (null when there is
  // none). Other types and negative ids are E_INVALIDARG.
  HRESULT ResolveChild(const VARIANT& id, AxNode** node);

  // Not owned: the ownership runs the other way. Null after Disconnect, or from the start if the
  // node was built without one, so check before each use.
  AxNodeDelegate* delegate_;

 private:
  // The value attribute from the node data, not the delegate's GetValue. Offsets, lengths and
  // ranges of the text interface all refer to this string.
  CUiString Text();
  // The text of [start, end), widened to an atomic run that holds both offsets.
  CUiString GetTextRange(int start, int end);
  // Sends the action and picks the result: handled when the delegate accepts it, unhandled when it
  // declines. A failed CheckDelegate takes precedence over both.
  HRESULT PerformAndReport(const AxActionData& action, HRESULT handled, HRESULT unhandled);
  // Call only after CheckDelegate has returned S_OK, because it uses delegate_ directly when the
  // axis can scroll.
  double ViewSize(bool horizontal);

  // Starts at 1 for the delegate's reference, so a new node needs no AddRef from its owner.
  std::atomic<LONG> refs_{1};
  // Goes from true to false once, in Disconnect; nothing sets it back.
  bool connected_ = true;
  int32_t enum_position_ = 0;
};

// The window's root: the engine's answers first, the window's standard client object for
// what the engine does not describe (location, navigation, hit tests, the window's name).
class AxRootNode : public AxNode {
 public:
  AxRootNode(AxNodeDelegate* delegate, HWND window);
  ~AxRootNode() override;

  // What is not redeclared here runs the AxNode code unchanged: child count and lookup, focus,
  // selection, and the IAccessible2, text and UI Automation methods.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT id, BSTR* name) override;
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT id, BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT id, BSTR* description) override;
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* role) override;
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* state) override;
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT id, BSTR* help) override;
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT id, LONG* topic) override;
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT id, BSTR* shortcut) override;
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT id, BSTR* action) override;
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT id) override;
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* hit) override;
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT id) override;
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT id, BSTR name) override;
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT id, BSTR value) override;

 private:
  // S_OK when the standard object may be asked.
  HRESULT CheckStandard() const;

  IAccessible* standard_ = nullptr;
};

}  // namespace UiLib
