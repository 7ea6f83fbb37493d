// A client reaching an engine window's tree as assistive technology does: through
// WM_GETOBJECT, AccessibleObjectFromWindow and WinEvents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/UiLib/Core/ax/tests/ax_test_support.h"
#include "ui/UiLib/Core/ax/ax_ia2.h"
#include "ui/UiLib/Core/ax/ax_node.h"
#include "ui/UiLib/Core/ax/ax_window.h"
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/horizontal_layout_ui.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"
#include "testing/wait.h"

namespace UiLib {
namespace {

CPaintManagerUI* g_manager = nullptr;

// AxHandleGetObject gets the first look at WM_GETOBJECT and its result is returned only when it
// reports true. Requests it declines fall through to DefWindowProcW, which provides the system's
// standard objects.
LRESULT CALLBACK TestProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  if (msg == WM_GETOBJECT && AxHandleGetObject(g_manager, wparam, lparam, &result)) return result;
  return DefWindowProcW(window, msg, wparam, lparam);
}

struct SeenEvent {
  DWORD event;
  HWND window;
  LONG object, child;
};
// Filled by OnWinEvent and shared by the tests, so SetUp empties it before each one.
std::vector<SeenEvent> g_events;

void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                         DWORD) {
  g_events.push_back({event, window, object, child});
}

// Lets queued out-of-context events arrive.
void Pump(size_t want, DWORD timeout_ms) {
  const DWORD until = GetTickCount() + pavoke::testing::ScaledMs(timeout_ms);
  // Stops as soon as enough events are in or the time is up, without telling which; callers check
  // g_events themselves. The hook is out of context, so its callback runs only while this thread
  // handles messages.
  while (g_events.size() < want && GetTickCount() < until) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    // Sleeps until a message arrives, but no longer than 20 ms, so the deadline is looked at again
    // even when nothing comes.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

std::u16string Name(IAccessible* acc, LONG child = CHILDID_SELF) {
  BSTR name = nullptr;
  if (acc->get_accName(testing::AxChildId(child), &name) != S_OK) return u"<none>";
  std::u16string s(reinterpret_cast<const char16_t*>(name), SysStringLen(name));
  SysFreeString(name);
  return s;
}

// Returns a reference the caller must release, or null when there is no such child. The dispatch
// pointer is released once QueryInterface has taken its own reference.
IAccessible* Child(IAccessible* parent, LONG id) {
  IDispatch* dispatch = nullptr;
  if (parent->get_accChild(testing::AxChildId(id), &dispatch) != S_OK || dispatch == nullptr)
    return nullptr;
  IAccessible* acc = nullptr;
  dispatch->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&acc));
  dispatch->Release();
  return acc;
}

// Builds a real popup window whose fake paint manager holds a horizontal layout with two controls:
// a button with a name and a role, and a label that has only text. The tests reach these controls
// both directly and through COM.
class AxWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // At 96 DPI the scale factor is 1, so the positions below can be compared with screen pixels
    // unchanged.
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    // SUCCEEDED also accepts S_FALSE, which COM returns when the thread is already initialized;
    // that case needs the matching CoUninitialize as well.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    WNDCLASSW wc{};
    wc.lpfnWndProc = TestProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"PavokeAxTestWnd";
    // The result is not checked: from the second test on the class already exists, and
    // CreateWindowExW finds it by name.
    RegisterClassW(&wc);
    // A plain WS_POPUP window has no frame, so its client area starts at the window's own corner.
    // The location checks rely on that.
    window_ = CreateWindowExW(0, u"PavokeAxTestWnd", u"Ax window", WS_POPUP, 100, 100, 300, 200,
                              nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
    manager_.window = window_;
    g_manager = &manager_;

    root_ = new CHorizontalLayoutUI;
    button_ = new CControlUI;
    button_->SetAccessibilityName(u"OK");
    button_->SetAccessibilityRole(u"pushbutton");
    label_ = new CControlUI;
    label_->SetText(u"Hello");
    root_->Add(button_);
    root_->Add(label_);
    root_->SetManager(&manager_, nullptr, true);
    manager_.root = root_;
    root_->SetPos({0, 0, 300, 200});
    button_->SetPos({10, 10, 90, 40});
    label_->SetPos({100, 10, 200, 40});
    // The range runs from 0x8002 to 0x800E and so takes in the hide, name change and value change
    // events the tests wait for. Only events of this process are delivered.
    hook_ = SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_VALUECHANGE, nullptr, OnWinEvent,
                            GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook_, nullptr);
    g_events.clear();
  }
  void TearDown() override {
    UnhookWinEvent(hook_);
    // The manager lets go of the root before the tree is deleted, so it never points at a dead
    // control. A test that has already deleted the tree leaves root_ null, which makes the delete
    // a no-op.
    manager_.root = nullptr;
    delete root_;
    manager_.ax_client.reset();
    g_manager = nullptr;
    DestroyWindow(window_);
    CoUninitialize();
  }

  HWND window_ = nullptr;
  testing::FakePaintManager manager_;
  CContainerUI* root_ = nullptr;
  CControlUI* button_ = nullptr;
  CControlUI* label_ = nullptr;
  HWINEVENTHOOK hook_ = nullptr;
};

TEST_F(AxWindow, ClientReachesTheTreeThroughTheWindow) {
  IAccessible* window_acc = nullptr;
  // Sends WM_GETOBJECT with OBJID_CLIENT to the window, which lands in TestProc. This request is
  // also what turns accessibility on in the manager, as the next check shows.
  ASSERT_EQ(AccessibleObjectFromWindow(window_, OBJID_CLIENT, IID_IAccessible,
                                       reinterpret_cast<void**>(&window_acc)),
            S_OK);
  ASSERT_NE(window_acc, nullptr);
  EXPECT_TRUE(manager_.IsAxActive());
  // The engine's object (a standard one has no IAccessible2).
  IUnknown* ia2 = nullptr;
  ASSERT_EQ(window_acc->QueryInterface(kIID_IAccessible2, reinterpret_cast<void**>(&ia2)), S_OK);
  ia2->Release();
  // No engine name for the client area: the standard object's, the window's title.
  EXPECT_EQ(Name(window_acc), u"Ax window");
  VARIANT role;
  ASSERT_EQ(window_acc->get_accRole(testing::AxChildId(0), &role), S_OK);
  EXPECT_EQ(V_I4(&role), ROLE_SYSTEM_CLIENT);
  LONG count = 0;
  ASSERT_EQ(window_acc->get_accChildCount(&count), S_OK);
  // The window's object has a single child, the root layout; the button and the label are one
  // level further down.
  EXPECT_EQ(count, 1);

  // Child ids count from 1, since 0 is CHILDID_SELF.
  IAccessible* root = Child(window_acc, 1);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  IDispatch* parent = nullptr;
  ASSERT_EQ(root->get_accParent(&parent), S_OK);
  ASSERT_NE(parent, nullptr);
  parent->Release();

  IAccessible* button = Child(root, 1);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(Name(button), u"OK");
  ASSERT_EQ(button->get_accRole(testing::AxChildId(0), &role), S_OK);
  EXPECT_EQ(V_I4(&role), ROLE_SYSTEM_PUSHBUTTON);
  VARIANT state;
  ASSERT_EQ(button->get_accState(testing::AxChildId(0), &state), S_OK);
  // An exact match: the button must report no other state, such as focused or pressed.
  EXPECT_EQ(V_I4(&state), STATE_SYSTEM_FOCUSABLE);
  IAccessible* label = Child(root, 2);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(Name(label), u"Hello");  // the text stands in for a missing name
  ASSERT_EQ(label->get_accRole(testing::AxChildId(0), &role), S_OK);
  // No role was set on the label, so it is reported as a pane.
  EXPECT_EQ(V_I4(&role), ROLE_SYSTEM_PANE);
  LONG l, t, w, h;
  ASSERT_EQ(label->accLocation(&l, &t, &w, &h, testing::AxChildId(0)), S_OK);
  RECT screen{};
  GetWindowRect(window_, &screen);
  // The label was placed at {100, 10, 200, 40} in the window, so on screen it starts 100 to the
  // right of and 10 below the window's corner, and is 200 - 100 = 100 wide.
  EXPECT_EQ(l, screen.left + 100);
  EXPECT_EQ(t, screen.top + 10);
  EXPECT_EQ(w, 100);

  // Arrows along the horizontal layout; none beyond its last child.
  VARIANT end;
  ASSERT_EQ(button->accNavigate(NAVDIR_RIGHT, testing::AxChildId(0), &end), S_OK);
  ASSERT_EQ(V_VT(&end), VT_DISPATCH);
  // The casts are valid only because the variant holds one of the engine's own AxNode objects.
  // They take no reference, so the name has to be read before VariantClear releases the object.
  EXPECT_EQ(Name(static_cast<IAccessible*>(static_cast<IAccessible2*>(
                static_cast<AxNode*>(static_cast<IAccessible2*>(V_DISPATCH(&end)))))),
            u"Hello");
  VariantClear(&end);
  ASSERT_EQ(label->accNavigate(NAVDIR_RIGHT, testing::AxChildId(0), &end), S_OK);
  // Having no neighbour is not an error: the call succeeds with an empty variant.
  EXPECT_EQ(V_VT(&end), VT_EMPTY);

  // A hit on the button through the layout's object names the button.
  VARIANT hit;
  // Hit tests take screen coordinates. The point is (20, 20) in the window, inside the button's
  // {10, 10, 90, 40}.
  ASSERT_EQ(root->accHitTest(screen.left + 20, screen.top + 20, &hit), S_OK);
  ASSERT_EQ(V_VT(&hit), VT_DISPATCH);
  IAccessible* hit_acc = nullptr;
  // QueryInterface adds a reference, which keeps hit_acc valid after the variant is cleared.
  V_DISPATCH(&hit)->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&hit_acc));
  VariantClear(&hit);
  ASSERT_NE(hit_acc, nullptr);
  EXPECT_EQ(Name(hit_acc), u"OK");
  hit_acc->Release();
  EXPECT_EQ(root->accHitTest(screen.left - 5, screen.top, &hit), S_FALSE);

  // The tree goes while the client still holds its objects.
  manager_.root = nullptr;
  delete root_;
  root_ = nullptr;
  BSTR name = nullptr;
  // The client's references keep the COM object alive after its control is gone, and calls on it
  // then report the lost connection.
  EXPECT_EQ(button->get_accName(testing::AxChildId(0), &name), RPC_E_DISCONNECTED);
  // The window's own object does not depend on the tree: it still answers, now with no children.
  EXPECT_EQ(window_acc->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  button->Release();
  label->Release();
  root->Release();
  window_acc->Release();
}

TEST_F(AxWindow, EventsReachAHookOnlyOnceAClientIsActive) {
  button_->SetAccessibilityName(u"Before");
  // With no client yet nothing is expected, so this waits out the whole timeout to give a stray
  // event the chance to show up.
  Pump(1, 300);
  EXPECT_TRUE(g_events.empty());

  IAccessible* window_acc = nullptr;
  // From here on a client is active, and the same kind of change that was silent above raises an
  // event.
  ASSERT_EQ(AccessibleObjectFromWindow(window_, OBJID_CLIENT, IID_IAccessible,
                                       reinterpret_cast<void**>(&window_acc)),
            S_OK);
  button_->SetAccessibilityName(u"Cancel");
  button_->SetAccessibilityName(u"Cancel");  // unchanged: no event
  label_->SetAccessibilityValue(u"42");
  label_->SetVisible(false);
  Pump(3, 5000);
  // Four calls give exactly three events, in the order of the changes, because the repeated name
  // adds none.
  ASSERT_EQ(g_events.size(), 3u);
  EXPECT_EQ(g_events[0].event, static_cast<DWORD>(EVENT_OBJECT_NAMECHANGE));
  EXPECT_EQ(g_events[0].window, window_);
  EXPECT_EQ(g_events[0].object, button_->GetAccessibilityId());
  EXPECT_EQ(g_events[0].child, CHILDID_SELF);
  EXPECT_EQ(g_events[1].event, static_cast<DWORD>(EVENT_OBJECT_VALUECHANGE));
  EXPECT_EQ(g_events[2].event, static_cast<DWORD>(EVENT_OBJECT_HIDE));
  EXPECT_EQ(g_events[2].object, label_->GetAccessibilityId());
  // The system's own object ids, such as OBJID_WINDOW (0) and OBJID_CLIENT (-4), are zero or
  // negative, so a positive id cannot be mistaken for one.
  EXPECT_GT(g_events[0].object, 0);

  // The event's object id leads back to the control through WM_GETOBJECT.
  IAccessible* from_event = nullptr;
  VARIANT child;
  ASSERT_EQ(AccessibleObjectFromEvent(g_events[0].window, g_events[0].object, g_events[0].child,
                                      &from_event, &child),
            S_OK);
  ASSERT_NE(from_event, nullptr);
  EXPECT_EQ(Name(from_event), u"Cancel");
  from_event->Release();
  window_acc->Release();

  // An id nobody holds is left to the default procedure.
  LRESULT result = 0;
  EXPECT_FALSE(AxHandleGetObject(&manager_, 0, 0x7FFFFFF0, &result));
  // OBJID_WINDOW is declined too, which leaves the window's standard object to the system.
  EXPECT_FALSE(AxHandleGetObject(&manager_, 0, static_cast<LPARAM>(OBJID_WINDOW), &result));
}

}  // namespace
}  // namespace UiLib
