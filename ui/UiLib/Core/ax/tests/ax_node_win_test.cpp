/*
 * Drives an accessibility node through its COM interfaces (MSAA, IAccessible2, UI Automation) and
 * checks results, output values and reference counts. A fake delegate supplies the answers the
 * node asks for and records the actions, navigation kinds and hit points it receives. The fixture
 * builds one owner with three named children; each test changes the owner's public fields and then
 * calls the node. Returned strings and objects belong to the caller, so the helpers that read them
 * also release them.
 */
#include <gtest/gtest.h>

#include "ui/UiLib/Core/ax/tests/ax_test_support.h"
#include "ui/UiLib/Core/ax/ax_node.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace UiLib {
namespace {

// Counts destroyed nodes. SetUp clears it, since nodes freed at the end of an earlier test add to
// it.
int g_freed = 0;

class CountingNode : public AxNode {
 public:
  using AxNode::AxNode;
  ~CountingNode() override { ++g_freed; }
};

// A delegate whose every answer the test sets.
class FakeDelegate : public AxNodeDelegate {
 public:
  // Puts a counting node into the base's node_, so tests can see when the node is really
  // destroyed.
  FakeDelegate() { node_ = new CountingNode(this); }

  HWND GetTargetWindow() override { return window; }
  AxNode* GetParentNode() override { return parent; }
  int32_t GetUniqueId() override { return id; }
  const AxNodeData& GetData() override { return data; }
  int GetChildCount() override { return static_cast<int>(children.size()); }
  // Indexes start at 0, while the child ids that clients pass start at 1, with 0 for the node
  // itself.
  AxNode* ChildAt(int index) override {
    if (index < 0 || index >= GetChildCount()) return nullptr;
    return children[index]->GetNode();
  }
  AxNode* GetFocusedNode() override { return focused; }
  // The action is recorded before the answer is given, so refused actions show up in the list too.
  bool PerformAction(const AxActionData& action) override {
    actions.push_back(action);
    return handles;
  }
  bool GetBoundsInScreen(RECT* r) override {
    *r = bounds;
    return true;
  }
  // Records each kind asked for, even when no target is set and the answer is null.
  AxNode* GetNavigationTarget(int kind) override {
    kinds.push_back(kind);
    auto it = targets.find(kind);
    return it == targets.end() ? nullptr : it->second;
  }
  AxNode* HitTest(int x, int y) override {
    hits.push_back({x, y});
    return hit;
  }
  CUiString GetName() override { return name; }
  CUiString GetValue() override { return value; }
  int32_t GetRole() override { return role; }

  HWND window = nullptr;
  AxNode* parent = nullptr;
  int32_t id = 7;
  AxNodeData data;
  // Not owned; in the fixture kids_ holds these delegates.
  std::vector<FakeDelegate*> children;
  AxNode* focused = nullptr;
  bool handles = true;
  std::vector<AxActionData> actions;
  RECT bounds{0, 0, 0, 0};
  std::vector<int> kinds;
  std::map<int, AxNode*> targets;
  std::vector<POINT> hits;
  AxNode* hit = nullptr;
  CUiString name, value;
  int32_t role = kAxRoleUnspecified;
};

// Takes over the string and frees it, so the caller must not use it again. Null becomes "<null>"
// to tell it from an empty string, and freeing null is allowed.
std::u16string Str(BSTR b) {
  std::u16string s = b != nullptr
                         ? std::u16string(reinterpret_cast<const char16_t*>(b), SysStringLen(b))
                         : u"<null>";
  SysFreeString(b);
  return s;
}

// The node a VT_DISPATCH result carries (its reference dropped), or null.
AxNode* NodeIn(VARIANT& v) {
  if (V_VT(&v) != VT_DISPATCH || V_DISPATCH(&v) == nullptr) return nullptr;
  // The cast must pass through IAccessible2, because the node has several COM bases and the
  // IDispatch pointer belongs to that one.
  auto* node = static_cast<AxNode*>(static_cast<IAccessible2*>(V_DISPATCH(&v)));
  // The node returned is borrowed: its delegate's own reference keeps it alive. Marking the
  // variant empty stops a second call from releasing it again.
  V_DISPATCH(&v)->Release();
  V_VT(&v) = VT_EMPTY;
  return node;
}

class AxNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_freed = 0;
    for (int i = 0; i < 3; ++i) {
      kids_.push_back(std::make_unique<FakeDelegate>());
      // Names run from child0 to child2, so child id 2 is the one called "child1".
      kids_.back()->data.SetName(CUiString(std::u16string(u"child").append(1, u'0' + i).c_str()));
      owner_.children.push_back(kids_.back().get());
    }
    node_ = owner_.GetNode();
  }

  FakeDelegate owner_;
  std::vector<std::unique_ptr<FakeDelegate>> kids_;
  AxNode* node_ = nullptr;
};

// Asks for each interface in turn and goes back to IUnknown from it. COM requires that this always
// gives the same pointer, which is how clients tell whether two interfaces belong to one object.
TEST_F(AxNodeTest, QueryInterfaceTable) {
  const struct {
    const char* name;
    IID iid;
    bool answered;
  } cases[] = {
      {"IUnknown", IID_IUnknown, true},
      {"IAccessible", IID_IAccessible, true},
      {"IDispatch", IID_IDispatch, true},
      {"IAccessible2", kIID_IAccessible2, true},
      {"IServiceProvider", IID_IServiceProvider, true},
      {"IAccessibleText", kIID_IAccessibleText, true},
      {"IAccessibleEx", IID_IAccessibleEx, true},
      {"IRawElementProviderSimple", IID_IRawElementProviderSimple, true},
      {"IScrollProvider", kIID_IScrollProvider, true},
      {"IInvokeProvider", kIID_IInvokeProvider, true},
      // Held by the object, but never handed out.
      {"IEnumVARIANT", IID_IEnumVARIANT, false},
      {"IOleWindow", IID_IOleWindow, false},
  };
  IUnknown* identity = nullptr;
  ASSERT_EQ(node_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  for (const auto& c : cases) {
    // Starts as a non-null value, so the check below proves that a refused request clears the
    // output.
    void* out = reinterpret_cast<void*>(1);
    const HRESULT hr = node_->QueryInterface(c.iid, &out);
    EXPECT_EQ(hr, c.answered ? S_OK : E_NOINTERFACE) << c.name;
    if (!c.answered) {
      EXPECT_EQ(out, nullptr) << c.name;
      continue;
    }
    // Every table leads back to the one object and its one count.
    IUnknown* back = nullptr;
    ASSERT_EQ(
        static_cast<IUnknown*>(out)->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)),
        S_OK);
    EXPECT_EQ(back, identity) << c.name;
    back->Release();
    static_cast<IUnknown*>(out)->Release();
  }
  // One reference remains, the one held for the delegate; a higher number would mean that an
  // interface above was not released.
  EXPECT_EQ(identity->Release(), 1u);
  EXPECT_EQ(node_->QueryInterface(IID_IAccessible, nullptr), E_POINTER);

  // The service provider answers the accessibility services only.
  IServiceProvider* services = nullptr;
  ASSERT_EQ(node_->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services)), S_OK);
  void* out = nullptr;
  // The service and the interface are separate arguments: the IAccessible service may hand out the
  // text interface.
  EXPECT_EQ(services->QueryService(IID_IAccessible, kIID_IAccessibleText, &out), S_OK);
  static_cast<IUnknown*>(out)->Release();
  EXPECT_EQ(services->QueryService(IID_IAccessibleEx, IID_IAccessibleEx, &out), S_OK);
  static_cast<IUnknown*>(out)->Release();
  // The service id decides: an unknown service is refused even though the node supports the
  // interface asked for.
  EXPECT_EQ(services->QueryService(IID_IOleWindow, IID_IAccessible, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  services->Release();
}

// Destroying the delegate while a client holds a reference must leave a live object that answers
// RPC_E_DISCONNECTED, and the client's last Release must then free it.
TEST_F(AxNodeTest, DisconnectedNodeRefusesAndReleaseStillFrees) {
  auto doomed = std::make_unique<FakeDelegate>();
  AxNode* held = doomed->GetNode();
  held->AddRef();  // a client's reference
  // Drops the delegate's reference; the count of freed nodes stays 0 because of the one taken
  // above.
  doomed.reset();
  EXPECT_EQ(g_freed, 0);
  EXPECT_FALSE(held->IsConnected());
  BSTR name = nullptr;
  EXPECT_EQ(held->get_accName(testing::AxChildId(0), &name), RPC_E_DISCONNECTED);
  EXPECT_EQ(held->Reset(), RPC_E_DISCONNECTED);
  LONG count = 5;
  EXPECT_EQ(held->get_accChildCount(&count), RPC_E_DISCONNECTED);
  EXPECT_EQ(held->Invoke(), RPC_E_DISCONNECTED);
  EXPECT_EQ(held->Release(), 0u);
  EXPECT_EQ(g_freed, 1);
}

// Id 0 is the node, 1 to 3 are the children, and other ids are refused in a way that depends on
// the method.
TEST_F(AxNodeTest, ChildIdsAreChecked) {
  IDispatch* child = nullptr;
  ASSERT_EQ(node_->get_accChild(testing::AxChildId(0), &child), S_OK);
  EXPECT_EQ(child, node_->AsDispatch());
  child->Release();
  ASSERT_EQ(node_->get_accChild(testing::AxChildId(3), &child), S_OK);
  EXPECT_EQ(child, kids_[2]->GetNode()->AsDispatch());
  child->Release();
  EXPECT_EQ(node_->get_accChild(testing::AxChildId(4), &child), E_INVALIDARG);
  EXPECT_EQ(node_->get_accChild(testing::AxChildId(-1), &child), E_INVALIDARG);
  // child still held the released pointer from before, so null here shows that the failing call
  // cleared it.
  EXPECT_EQ(child, nullptr);

  BSTR name = nullptr;
  ASSERT_EQ(node_->get_accName(testing::AxChildId(2), &name), S_OK);
  EXPECT_EQ(Str(name), u"child1");
  EXPECT_EQ(node_->get_accName(testing::AxChildId(0), &name), S_FALSE);  // this node has no name
  EXPECT_EQ(node_->get_accName(testing::AxChildId(-2), &name), E_INVALIDARG);
  EXPECT_EQ(node_->get_accName(testing::AxChildId(9), &name), S_FALSE);  // no such child
  VARIANT text;
  VariantInit(&text);
  V_VT(&text) = VT_BSTR;
  // An id that is not an integer variant is refused, whatever it contains.
  EXPECT_EQ(node_->get_accName(text, &name), E_INVALIDARG);
  LONG l, t, w, h;
  EXPECT_EQ(node_->accLocation(&l, &t, &w, &h, testing::AxChildId(-1)), E_INVALIDARG);
  EXPECT_EQ(node_->accSelect(SELFLAG_TAKEFOCUS, testing::AxChildId(-1)), E_INVALIDARG);
  // Selection can only be asked of the node itself; even an existing child id is refused.
  EXPECT_EQ(node_->accSelect(SELFLAG_TAKEFOCUS, testing::AxChildId(1)), E_INVALIDARG);
  EXPECT_EQ(node_->accSelect(4, testing::AxChildId(0)), E_INVALIDARG);
  EXPECT_EQ(node_->accSelect(SELFLAG_TAKEFOCUS, testing::AxChildId(0)), S_FALSE);
}

// Where the delegate and the data can both answer, the delegate's answer goes first and the data
// fills in when it gives none. The test changes one source at a time to show which of them is
// used.
TEST_F(AxNodeTest, MsaaAnswersFromTheDelegateAndData) {
  owner_.data.role = kAxRolePushButton;
  owner_.data.AddState(kAxStateFocusable);
  owner_.data.AddState(kAxStatePressed);
  owner_.data.AddStringAttribute(kAxStrValue, u"data value");
  owner_.data.AddStringAttribute(kAxStrDescription, u"about");
  owner_.data.AddIntAttribute(kAxIntSelectedChild, 1);
  owner_.bounds = {10, 20, 110, 70};

  VARIANT v;
  // The delegate's role 65 lets the data decide; another role wins over the data.
  ASSERT_EQ(node_->get_accRole(testing::AxChildId(0), &v), S_OK);
  EXPECT_EQ(V_VT(&v), VT_I4);
  EXPECT_EQ(V_I4(&v), ROLE_SYSTEM_PUSHBUTTON);
  owner_.role = 55;
  ASSERT_EQ(node_->get_accRole(testing::AxChildId(0), &v), S_OK);
  EXPECT_EQ(V_I4(&v), ROLE_SYSTEM_STATICTEXT);
  LONG ia2_role = 0;
  ASSERT_EQ(node_->role(&ia2_role), S_OK);
  EXPECT_EQ(ia2_role, ROLE_SYSTEM_PUSHBUTTON);  // IAccessible2 reads the data only
  ASSERT_EQ(node_->get_accState(testing::AxChildId(0), &v), S_OK);
  EXPECT_EQ(V_I4(&v), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_PRESSED);

  BSTR text = nullptr;
  ASSERT_EQ(node_->get_accValue(testing::AxChildId(0), &text), S_OK);
  EXPECT_EQ(Str(text), u"data value");
  // Until now the delegate's value was empty, so the data answered; a non-empty one takes over.
  owner_.value = u"delegate value";
  ASSERT_EQ(node_->get_accValue(testing::AxChildId(0), &text), S_OK);
  EXPECT_EQ(Str(text), u"delegate value");
  ASSERT_EQ(node_->get_accDescription(testing::AxChildId(0), &text), S_OK);
  EXPECT_EQ(Str(text), u"about");
  EXPECT_EQ(node_->get_accHelp(testing::AxChildId(0), &text), S_FALSE);
  EXPECT_EQ(node_->get_accHelpTopic(&text, testing::AxChildId(0), &ia2_role), E_NOTIMPL);

  ASSERT_EQ(node_->get_accSelection(&v), S_OK);
  // The data stores the 0-based index 1, and the client gets the 1-based child id 2.
  EXPECT_EQ(V_I4(&v), 2);
  LONG l, t, w, h;
  ASSERT_EQ(node_->accLocation(&l, &t, &w, &h, testing::AxChildId(0)), S_OK);
  // The delegate gives edges and accLocation gives sizes: 110 - 10 = 100 wide and 70 - 20 = 50
  // high.
  EXPECT_EQ(std::vector<LONG>({l, t, w, h}), std::vector<LONG>({10, 20, 100, 50}));

  EXPECT_EQ(node_->get_accFocus(&v), S_FALSE);
  // Focus on the node itself comes back as the number CHILDID_SELF; focus on another node comes
  // back as an object with a reference, which NodeIn drops.
  owner_.focused = node_;
  ASSERT_EQ(node_->get_accFocus(&v), S_OK);
  EXPECT_EQ(V_VT(&v), VT_I4);
  EXPECT_EQ(V_I4(&v), CHILDID_SELF);
  owner_.focused = kids_[1]->GetNode();
  ASSERT_EQ(node_->get_accFocus(&v), S_OK);
  EXPECT_EQ(NodeIn(v), kids_[1]->GetNode());

  // A non-null start value shows that the missing parent is written out as null.
  IDispatch* parent = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(node_->get_accParent(&parent), S_FALSE);
  EXPECT_EQ(parent, nullptr);

  EXPECT_EQ(node_->accDoDefaultAction(testing::AxChildId(0)), S_OK);
  BSTR typed = SysAllocString(reinterpret_cast<const OLECHAR*>(u"typed"));
  EXPECT_EQ(node_->put_accValue(testing::AxChildId(0), typed), S_OK);
  SysFreeString(typed);
  owner_.handles = false;
  EXPECT_EQ(node_->accDoDefaultAction(testing::AxChildId(0)), S_FALSE);
  // Two default actions and one set-value: the last default action was refused but still recorded.
  ASSERT_EQ(owner_.actions.size(), 3u);
  EXPECT_EQ(owner_.actions[0].kind, kAxActionDefault);
  EXPECT_EQ(owner_.actions[1].kind, kAxActionSetValue);
  EXPECT_EQ(owner_.actions[1].text, CUiString(u"typed"));
  EXPECT_EQ(node_->put_accName(testing::AxChildId(0), nullptr), E_NOTIMPL);

  LONG id = 0;
  ASSERT_EQ(node_->get_uniqueID(&id), S_OK);
  EXPECT_EQ(id, 7);
  HWND window = reinterpret_cast<HWND>(1);
  EXPECT_EQ(node_->get_windowHandle(&window), S_FALSE);
  EXPECT_EQ(node_->get_windowHandle(nullptr), E_INVALIDARG);
  EXPECT_EQ(node_->get_nRelations(&id), E_NOTIMPL);

  SAFEARRAY* runtime = nullptr;
  ASSERT_EQ(node_->GetRuntimeId(&runtime), S_OK);
  // The runtime id has two parts, the UI Automation prefix and then the delegate's unique id, 7.
  LONG values[2] = {};
  for (LONG i = 0; i < 2; ++i) SafeArrayGetElement(runtime, &i, &values[i]);
  EXPECT_EQ(values[0], UiaAppendRuntimeId);
  EXPECT_EQ(values[1], 7);
  SafeArrayDestroy(runtime);
  IAccessible* pair = nullptr;
  LONG child = -1;
  ASSERT_EQ(node_->GetIAccessiblePair(&pair, &child), S_OK);
  EXPECT_EQ(pair, node_->AsAccessible());
  EXPECT_EQ(child, 0);
  // The pair carries a reference of its own that the caller must give back.
  pair->Release();
}

TEST_F(AxNodeTest, NavigationFromTheNodeAndFromChildren) {
  // Only kind 3 has a target, so the other directions must return S_OK with an empty variant.
  owner_.targets[3] = kids_[0]->GetNode();
  VARIANT end;
  // From the node itself: the delegate is asked, with right and left swapped.
  const struct {
    LONG dir;
    int kind;
  } own[] = {{NAVDIR_UP, 1},    {NAVDIR_DOWN, 2}, {NAVDIR_LEFT, 4},
             {NAVDIR_RIGHT, 3}, {NAVDIR_NEXT, 5}, {NAVDIR_PREVIOUS, 6}};
  for (const auto& c : own) {
    EXPECT_EQ(node_->accNavigate(c.dir, testing::AxChildId(0), &end), S_OK) << c.dir;
    EXPECT_EQ(owner_.kinds.back(), c.kind) << c.dir;
    if (c.kind == 3) {
      EXPECT_EQ(NodeIn(end), kids_[0]->GetNode());
    } else {
      EXPECT_EQ(V_VT(&end), VT_EMPTY) << c.dir;
    }
  }
  // start is a 1-based child id and child a 0-based index, so NEXT from id 2 finds index 2, the
  // third child. Children have up/down and previous/next neighbours but none to the left or right,
  // and first/last child may only be asked of the node itself.
  const struct {
    LONG dir, start;
    HRESULT hr;
    int child;  // index of the child found, -1 none
  } cases[] = {
      {NAVDIR_NEXT, 2, S_OK, 2},
      {NAVDIR_DOWN, 1, S_OK, 1},
      {NAVDIR_PREVIOUS, 2, S_OK, 0},
      {NAVDIR_UP, 3, S_OK, 1},
      {NAVDIR_PREVIOUS, 1, S_FALSE, -1},
      {NAVDIR_NEXT, 3, S_FALSE, -1},
      {NAVDIR_LEFT, 2, S_FALSE, -1},
      {NAVDIR_RIGHT, 2, S_FALSE, -1},
      {NAVDIR_FIRSTCHILD, 0, S_OK, 0},
      {NAVDIR_LASTCHILD, 0, S_OK, 2},
      {NAVDIR_FIRSTCHILD, 1, E_INVALIDARG, -1},
      {NAVDIR_NEXT, -1, E_INVALIDARG, -1},
      {99, 0, S_FALSE, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(node_->accNavigate(c.dir, testing::AxChildId(c.start), &end), c.hr)
        << c.dir << " " << c.start;
    AxNode* found = NodeIn(end);
    // NodeIn returns null for an empty result, so one comparison covers both found and not found.
    EXPECT_EQ(found, c.child < 0 ? nullptr : kids_[c.child]->GetNode()) << c.dir << " " << c.start;
  }
  owner_.children.clear();
  EXPECT_EQ(node_->accNavigate(NAVDIR_LASTCHILD, testing::AxChildId(0), &end), S_FALSE);
}

// Uses a real window because the node tests the point against the window's screen rectangle before
// asking the delegate, and passes it on in client coordinates.
TEST_F(AxNodeTest, HitTestInsideTheTargetWindow) {
  HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 100, 100, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  RECT screen{};
  // The expected points are taken from the rectangle the system reports, not from the creation
  // arguments.
  GetWindowRect(window, &screen);
  owner_.window = window;
  // The child is hit-tested in its turn, so it needs a window too.
  kids_[0]->window = window;
  VARIANT hit;
  // One pixel left of the window: the node answers by itself and the delegate is never asked.
  EXPECT_EQ(node_->accHitTest(screen.left - 1, screen.top, &hit), S_FALSE);
  EXPECT_TRUE(owner_.hits.empty());
  EXPECT_EQ(node_->accHitTest(screen.right, screen.bottom, &hit), S_FALSE);  // nobody there
  // The corner at right and bottom still counts as inside, so the delegate was asked exactly once.
  ASSERT_EQ(owner_.hits.size(), 1u);
  POINT client{screen.right, screen.bottom};
  ScreenToClient(window, &client);
  EXPECT_EQ(owner_.hits[0].x, client.x);
  EXPECT_EQ(owner_.hits[0].y, client.y);

  owner_.hit = node_;
  ASSERT_EQ(node_->accHitTest(screen.left + 5, screen.top + 5, &hit), S_OK);
  EXPECT_EQ(V_VT(&hit), VT_I4);
  EXPECT_EQ(V_I4(&hit), CHILDID_SELF);
  // A child that answers for itself is returned as an object...
  owner_.hit = kids_[0]->GetNode();
  kids_[0]->hit = kids_[0]->GetNode();
  ASSERT_EQ(node_->accHitTest(screen.left + 5, screen.top + 5, &hit), S_OK);
  EXPECT_EQ(NodeIn(hit), kids_[0]->GetNode());
  // ... one that points further down passes its own answer on.
  kids_[0]->hit = kids_[1]->GetNode();
  kids_[1]->window = window;
  kids_[1]->hit = kids_[1]->GetNode();
  ASSERT_EQ(node_->accHitTest(screen.left + 5, screen.top + 5, &hit), S_OK);
  EXPECT_EQ(NodeIn(hit), kids_[1]->GetNode());
  DestroyWindow(window);
}

// Offsets run over 11 characters, with lines starting at 0 and 6 and the caret at 4. Offset -1
// stands for the text's length and -2 for the caret.
TEST_F(AxNodeTest, TextOffsetsAreCheckedAndLinesFound) {
  owner_.data.SetValue(u"hello\nworld");
  owner_.data.AddIntListAttribute(kAxListLineStarts, {0, 6});
  owner_.data.AddIntAttribute(kAxIntCaret, 4);
  LONG start = -9, end = -9;
  BSTR text = nullptr;
  // Lines include their newline, so offset 3 gives 0 to 6. WORD yields a single character, so the
  // caret at 4 gives "o". ALL and PARAGRAPH return the whole text, while start and end still
  // describe one character. Offset 11, just past the text, is accepted and gives an empty string,
  // but 12 is refused.
  const struct {
    LONG offset;
    IA2TextBoundaryType boundary;
    HRESULT hr;
    LONG start, end;
    std::u16string text;
  } cases[] = {
      {-1, IA2_TEXT_BOUNDARY_LINE, S_OK, 6, 11, u"world"},
      {3, IA2_TEXT_BOUNDARY_LINE, S_OK, 0, 6, u"hello\n"},
      {6, IA2_TEXT_BOUNDARY_LINE, S_OK, 6, 11, u"world"},
      {3, IA2_TEXT_BOUNDARY_CHAR, S_OK, 3, 4, u"l"},
      {-2, IA2_TEXT_BOUNDARY_WORD, S_OK, 4, 5, u"o"},
      {2, IA2_TEXT_BOUNDARY_ALL, S_OK, 2, 3, u"hello\nworld"},
      {2, IA2_TEXT_BOUNDARY_PARAGRAPH, S_OK, 2, 3, u"hello\nworld"},
      {2, IA2_TEXT_BOUNDARY_SENTENCE, S_FALSE, 0, 0, u"<null>"},
      {11, IA2_TEXT_BOUNDARY_CHAR, S_OK, 11, 12, u""},
      {12, IA2_TEXT_BOUNDARY_CHAR, E_INVALIDARG, 0, 0, u"<null>"},
      {-3, IA2_TEXT_BOUNDARY_CHAR, E_INVALIDARG, 0, 0, u"<null>"},
      {INT32_MIN, IA2_TEXT_BOUNDARY_LINE, E_INVALIDARG, 0, 0, u"<null>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(node_->get_textAtOffset(c.offset, c.boundary, &start, &end, &text), c.hr)
        << c.offset << " " << c.boundary;
    // Refused rows expect 0, so the outputs must be reset on failure and not keep the values of
    // the row before.
    EXPECT_EQ(start, c.start) << c.offset;
    EXPECT_EQ(end, c.end) << c.offset;
    EXPECT_EQ(Str(text), c.text) << c.offset;
    // Str has freed the string, so the pointer is cleared before the next call.
    text = nullptr;
  }
  // A caret outside the text is refused like any other offset.
  owner_.data.AddIntAttribute(kAxIntCaret, 40);
  EXPECT_EQ(node_->get_textAtOffset(-2, IA2_TEXT_BOUNDARY_CHAR, &start, &end, &text), E_INVALIDARG);
  // Line starts beyond the text give no line.
  owner_.data.AddIntListAttribute(kAxListLineStarts, {0, 60});
  EXPECT_EQ(node_->get_textAtOffset(8, IA2_TEXT_BOUNDARY_LINE, &start, &end, &text), S_FALSE);

  // The end is exclusive, and 3..3 gives an empty string, not null. Here -1 has no special meaning
  // and is refused, as are reversed ranges.
  const struct {
    LONG start, end;
    HRESULT hr;
    std::u16string text;
  } ranges[] = {
      {0, 5, S_OK, u"hello"},
      {6, 11, S_OK, u"world"},
      {3, 3, S_OK, u""},
      {-1, 3, E_INVALIDARG, u"<null>"},
      {0, 12, E_INVALIDARG, u"<null>"},
      {5, 2, E_INVALIDARG, u"<null>"},
  };
  for (const auto& r : ranges) {
    EXPECT_EQ(node_->get_text(r.start, r.end, &text), r.hr) << r.start << ".." << r.end;
    EXPECT_EQ(Str(text), r.text) << r.start << ".." << r.end;
    text = nullptr;
  }
  // Inside an atomic run the whole run is read.
  owner_.data.AddIntAttribute(kAxIntTextRuns, 1);
  // The two lists run in parallel: run 0 covers 6 to 11, so asking for 7 to 8 reads all of
  // "world".
  owner_.data.AddIntListAttribute(kAxListRunStarts, {6});
  owner_.data.AddIntListAttribute(kAxListRunEnds, {11});
  ASSERT_EQ(node_->get_text(7, 8, &text), S_OK);
  EXPECT_EQ(Str(text), u"world");
  LONG n = -1;
  ASSERT_EQ(node_->get_nCharacters(&n), S_OK);
  EXPECT_EQ(n, 11);
  ASSERT_EQ(node_->get_caretOffset(&n), S_OK);
  // The stored caret is reported as it stands, even beyond the 11 characters; only the negative
  // one below gives S_FALSE.
  EXPECT_EQ(n, 40);
  owner_.data.AddIntAttribute(kAxIntCaret, -1);
  EXPECT_EQ(node_->get_caretOffset(&n), S_FALSE);
}

TEST_F(AxNodeTest, SelectionsCountOnlyNonEmptyRanges) {
  // The count and the range are judged separately. Equal or negative ends are refused by both, but
  // the backward range 5..2 counts as 0 selections while get_selection still returns 5 and 2
  // unswapped.
  const struct {
    int32_t start, end;
    LONG count;
    HRESULT selection;
  } cases[] = {
      {2, 5, 1, S_OK},          {3, 3, 0, E_INVALIDARG}, {-1, 4, 0, E_INVALIDARG},
      {2, -1, 0, E_INVALIDARG}, {5, 2, 0, S_OK},
  };
  for (const auto& c : cases) {
    // Adding a key again replaces its value, so each row starts clean.
    owner_.data.AddIntAttribute(kAxIntSelectionStart, c.start);
    owner_.data.AddIntAttribute(kAxIntSelectionEnd, c.end);
    LONG n = -7;
    ASSERT_EQ(node_->get_nSelections(&n), S_OK);
    EXPECT_EQ(n, c.count) << c.start << ".." << c.end;
    LONG s = -9, e = -9;
    EXPECT_EQ(node_->get_selection(0, &s, &e), c.selection) << c.start << ".." << c.end;
    if (c.selection == S_OK) {
      EXPECT_EQ(s, c.start);
      EXPECT_EQ(e, c.end);
    }
  }
  LONG s, e;
  // There is at most one selection, so index 1 is out of range.
  EXPECT_EQ(node_->get_selection(1, &s, &e), E_INVALIDARG);
  EXPECT_EQ(node_->get_selection(0, nullptr, &e), E_INVALIDARG);
}

TEST_F(AxNodeTest, Ia2AttributesMarkEditableTextFields) {
  BSTR attributes = nullptr;
  ASSERT_EQ(node_->get_attributes(&attributes), S_OK);
  // With nothing to report the call succeeds and gives a null string.
  EXPECT_EQ(attributes, nullptr);
  owner_.data.role = kAxRoleTextField;
  owner_.data.AddTextFieldFlag();
  owner_.data.AddState(kAxStateEditable);
  owner_.data.AddState(kAxStateMultiLine);
  ASSERT_EQ(node_->get_attributes(&attributes), S_OK);
  EXPECT_EQ(Str(attributes), u"text-model:a1;");
  AccessibleStates states = 0;
  ASSERT_EQ(node_->get_states(&states), S_OK);
  EXPECT_EQ(states, IA2_STATE_EDITABLE | IA2_STATE_MULTI_LINE);
}

// An unavailable pattern is not an error: the call returns S_OK with a null provider, so the
// pointer is what has to be checked.
TEST_F(AxNodeTest, PatternsFollowTheRoleAndScrollRanges) {
  IUnknown* provider = reinterpret_cast<IUnknown*>(1);
  const struct {
    int32_t role;
    bool invoke;
  } roles[] = {{kAxRolePushButton, true}, {kAxRoleCheckButton, true}, {62, true}, {57, true},
               {kAxRolePane, false},      {kAxRoleTextField, false}};
  for (const auto& r : roles) {
    owner_.data.role = r.role;
    ASSERT_EQ(node_->GetPatternProvider(UIA_InvokePatternId, &provider), S_OK);
    EXPECT_EQ(provider != nullptr, r.invoke) << r.role;
    if (provider != nullptr) {
      // The node has several IUnknown bases; this comparison holds only if the provider was handed
      // out through IInvokeProvider.
      EXPECT_EQ(provider, static_cast<IInvokeProvider*>(node_));
      provider->Release();
    }
  }
  ASSERT_EQ(node_->GetPatternProvider(UIA_ScrollPatternId, &provider), S_OK);
  EXPECT_EQ(provider, nullptr);
  // A vertical range alone is enough for the scroll pattern to appear.
  owner_.data.AddIntAttribute(kAxIntVScrollMax, 10);
  ASSERT_EQ(node_->GetPatternProvider(UIA_ScrollPatternId, &provider), S_OK);
  EXPECT_EQ(provider, static_cast<IScrollProvider*>(node_));
  provider->Release();
  ASSERT_EQ(node_->GetPatternProvider(UIA_ValuePatternId, &provider), S_OK);
  EXPECT_EQ(provider, nullptr);
  enum ProviderOptions options;
  ASSERT_EQ(node_->get_ProviderOptions(&options), S_OK);
  EXPECT_EQ(static_cast<int>(options), 0x22);
  VARIANT value;
  ASSERT_EQ(node_->GetPropertyValue(UIA_NamePropertyId, &value), S_OK);
  EXPECT_EQ(V_VT(&value), VT_EMPTY);

  owner_.data.role = kAxRolePushButton;
  // Invoke reaches the delegate as the same default action that MSAA's accDoDefaultAction sends.
  EXPECT_EQ(node_->Invoke(), S_OK);
  EXPECT_EQ(owner_.actions.back().kind, kAxActionDefault);
}

TEST_F(AxNodeTest, ScrollMovesFromTheCurrentPosition) {
  owner_.data.AddIntAttribute(kAxIntHScrollMax, 500);
  owner_.data.AddIntAttribute(kAxIntHScrollPos, 100);
  owner_.data.AddIntAttribute(kAxIntVScrollMax, 200);
  owner_.data.AddIntAttribute(kAxIntVScrollPos, 30);
  owner_.bounds = {0, 0, 300, 150};
  // A small step is 40 and a large one is the size of the bounds: 100 + 300 = 400 across and 30 -
  // 150 = -120 down. The target is sent without limiting it to the scroll range. The fake never
  // changes the stored position, so each row starts from 100, 30.
  const struct {
    ScrollAmountValue h, v;
    int x, y;
  } cases[] = {
      {ScrollAmount_SmallIncrement, ScrollAmount_NoAmount, 140, 30},
      {ScrollAmount_SmallDecrement, ScrollAmount_SmallIncrement, 60, 70},
      {ScrollAmount_LargeIncrement, ScrollAmount_LargeDecrement, 400, -120},
      {ScrollAmount_NoAmount, ScrollAmount_LargeIncrement, 100, 180},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(node_->Scroll(c.h, c.v), S_OK);
    EXPECT_EQ(owner_.actions.back().kind, kAxActionScrollTo);
    EXPECT_EQ(owner_.actions.back().x, c.x) << c.h << " " << c.v;
    EXPECT_EQ(owner_.actions.back().y, c.y) << c.h << " " << c.v;
  }
  // The arguments are fractions of the maximum: 0.5 of 500 is 250 and 0.25 of 200 is 50.
  ASSERT_EQ(node_->SetScrollPercent(0.5, 0.25), S_OK);
  EXPECT_EQ(owner_.actions.back().x, 250);
  EXPECT_EQ(owner_.actions.back().y, 50);
  double d = 0;
  ASSERT_EQ(node_->get_HorizontalScrollPercent(&d), S_OK);
  // Position over maximum: 100 / 500, and 30 / 200 for the vertical one.
  EXPECT_DOUBLE_EQ(d, 0.2);
  ASSERT_EQ(node_->get_VerticalScrollPercent(&d), S_OK);
  EXPECT_DOUBLE_EQ(d, 0.15);
  ASSERT_EQ(node_->get_HorizontalViewSize(&d), S_OK);
  // The visible share is the view over the view plus the scroll range: 300 / (300 + 500).
  EXPECT_DOUBLE_EQ(d, 300.0 / 800.0);
  ASSERT_EQ(node_->get_VerticalViewSize(&d), S_OK);
  EXPECT_DOUBLE_EQ(d, 150.0 / 350.0);
  BOOL scrollable = FALSE;
  ASSERT_EQ(node_->get_HorizontallyScrollable(&scrollable), S_OK);
  EXPECT_TRUE(scrollable);

  owner_.handles = false;
  // A delegate that refuses the scroll turns into E_FAIL for the client.
  EXPECT_EQ(node_->Scroll(ScrollAmount_SmallIncrement, ScrollAmount_NoAmount), E_FAIL);
  EXPECT_EQ(node_->SetScrollPercent(0, 0), E_FAIL);
  owner_.data.AddIntAttribute(kAxIntHScrollMax, 0);
  owner_.data.AddIntAttribute(kAxIntVScrollMax, 0);
  // With no range in either direction the answer is S_FALSE, although the delegate would still
  // refuse.
  EXPECT_EQ(node_->SetScrollPercent(0.5, 0.5), S_FALSE);
  ASSERT_EQ(node_->get_VerticalViewSize(&d), S_OK);
  // A range of 0 means that everything is visible, so the view size is 1 and the position 0, with
  // no division by the zero maximum.
  EXPECT_DOUBLE_EQ(d, 1.0);
  ASSERT_EQ(node_->get_VerticalScrollPercent(&d), S_OK);
  EXPECT_DOUBLE_EQ(d, 0.0);
}

}  // namespace
}  // namespace UiLib
