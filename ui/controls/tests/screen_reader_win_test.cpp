// A skinned window of standard controls seen by a screen reader under Wine: it hears focus
// moves through WinEvents and reaches the controls through IAccessible, and acts on them with
// the default action and UI Automation's invoke pattern.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/UiLib/Core/ax/ax_ia2.h"
#include "ui/controls/check_box.h"
#include "ui/controls/testing/skin_window_test_support.h"
#include "testing/wait.h"

namespace UiLib {
namespace {

using testing::SkinWindow;

// The names serve as keys for Find, Focused and Count below. The last button is disabled to give
// the case in which an action succeeds but no click follows.
constexpr char kLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="240,120">
  <VerticalLayout>
    <Button name="ok" text="OK" height="30"/>
    <CheckBox name="remember" text="Remember" height="30"/>
    <Button name="off" text="Off" height="30" enabled="false"/>
  </VerticalLayout>
</Window>)";

// Holds the three values AccessibleObjectFromEvent needs to turn an event back into an object.
struct FocusEvent {
  HWND window;
  LONG object, child;
};
// Global because a WinEvent callback gets no user pointer. SetUp empties it, so events from an
// earlier test do not count.
std::vector<FocusEvent> g_focus_events;

// An out-of-context hook calls this on the thread that set it, while that thread handles its
// messages, so the list needs no lock.
void CALLBACK OnFocusEvent(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD,
                           DWORD) {
  g_focus_events.push_back({window, object, child});
}

// CHILDID_SELF as a VT_I4 addresses the object itself and not one of its child elements.
VARIANT Self() {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_I4;
  V_I4(&v) = CHILDID_SELF;
  return v;
}

std::u16string Name(IAccessible* acc) {
  BSTR name = nullptr;
  if (acc->get_accName(Self(), &name) != S_OK) return u"<none>";
  std::u16string s(reinterpret_cast<const char16_t*>(name), SysStringLen(name));
  SysFreeString(name);
  return s;
}

LONG State(IAccessible* acc) {
  VARIANT state;
  VariantInit(&state);
  if (acc->get_accState(Self(), &state) != S_OK || V_VT(&state) != VT_I4) return -1;
  return V_I4(&state);
}

class ScreenReader : public ::testing::Test {
 protected:
  // COM has to be up before the first accessibility call. The window is opened before the list is
  // cleared and the hook set, so focus changes made by opening it are left out of the counts.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_NE(hwnd = wnd.Open(), nullptr);
    ASSERT_EQ(AccessibleObjectFromWindow(hwnd, OBJID_CLIENT, IID_IAccessible,
                                         reinterpret_cast<void**>(&client)),
              S_OK);
    g_focus_events.clear();
    // The process id limits the hook to this process; thread 0 stands for all of its threads.
    hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, OnFocusEvent,
                           GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
  }
  // gtest runs this even when an assertion in SetUp failed, so the hook and the client object may
  // still be null. The client object is released before COM shuts down.
  void TearDown() override {
    if (hook != nullptr) UnhookWinEvent(hook);
    if (client != nullptr) client->Release();
    CoUninitialize();
  }

  // Out-of-context events arrive through the queue.
  void WaitForFocusEvents(size_t want) {
    const DWORD until = GetTickCount() + pavoke::testing::ScaledMs(5000);
    while (g_focus_events.size() < want && GetTickCount() < until) {
      SkinWindow::Pump();
      // Sleeps until a message arrives or 20 ms pass, so the loop neither spins nor oversleeps the
      // deadline by much.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
  }
  // The object under a control's centre, found by hit-testing the window's tree as a screen
  // reader following the mouse does.
  IAccessible* At(CControlUI* control) {
    // The caller owns the returned object and must release it; null means that some step failed or
    // that the point hit no child object. The tree's root is taken as child 1 of the window's
    // client object.
    IDispatch* dispatch = nullptr;
    VARIANT first;
    VariantInit(&first);
    V_VT(&first) = VT_I4;
    V_I4(&first) = 1;
    if (client->get_accChild(first, &dispatch) != S_OK || dispatch == nullptr) return nullptr;
    IAccessible* root = nullptr;
    dispatch->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&root));
    dispatch->Release();
    if (root == nullptr) return nullptr;
    const RECT r = control->GetPos();
    POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // GetPos is relative to the client area, whereas accHitTest takes screen coordinates.
    ClientToScreen(hwnd, &pt);
    VARIANT hit;
    VariantInit(&hit);
    IAccessible* found = nullptr;
    // A hit on a child object comes back as VT_DISPATCH. A hit on the root itself is a VT_I4,
    // which leaves the result null.
    if (root->accHitTest(pt.x, pt.y, &hit) == S_OK && V_VT(&hit) == VT_DISPATCH) {
      V_DISPATCH(&hit)->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&found));
    }
    // Drops the reference held by the variant; the result keeps its own from QueryInterface.
    VariantClear(&hit);
    root->Release();
    return found;
  }
  // UI Automation's way in to an MSAA object: IAccessibleEx, then the invoke pattern. (Wine
  // registers no UI Automation client object to go through.)
  static HRESULT Invoke(IAccessible* acc) {
    // Each step runs only if the one before gave S_OK, so the first failure is carried to the end
    // and the pointers not reached stay null for the release loop.
    IServiceProvider* services = nullptr;
    IAccessibleEx* ex = nullptr;
    IRawElementProviderSimple* provider = nullptr;
    IUnknown* pattern = nullptr;
    IInvokeProvider* invoke = nullptr;
    HRESULT hr = acc->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services));
    if (hr == S_OK) {
      hr = services->QueryService(IID_IAccessibleEx, IID_IAccessibleEx,
                                  reinterpret_cast<void**>(&ex));
    }
    if (hr == S_OK) {
      hr = ex->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(&provider));
    }
    if (hr == S_OK) hr = provider->GetPatternProvider(UIA_InvokePatternId, &pattern);
    // A provider reports an unsupported pattern as S_OK with a null pointer, which has to become a
    // failure before the pointer is used.
    if (hr == S_OK && pattern == nullptr) hr = E_NOINTERFACE;
    if (hr == S_OK) {
      hr = pattern->QueryInterface(kIID_IInvokeProvider, reinterpret_cast<void**>(&invoke));
    }
    if (hr == S_OK) hr = invoke->Invoke();
    for (IUnknown* p : std::initializer_list<IUnknown*>{invoke, pattern, provider, ex, services})
      if (p != nullptr) p->Release();
    return hr;
  }

  SkinWindow wnd{kLayout};
  HWND hwnd = nullptr;
  IAccessible* client = nullptr;
  HWINEVENTHOOK hook = nullptr;
};

TEST_F(ScreenReader, HearsEveryFocusMoveAndFindsTheFocusedControl) {
  wnd.Press(VK_TAB);
  ASSERT_EQ(wnd.Focused(), "remember");
  wnd.Click(wnd.Find(u"ok"));
  ASSERT_EQ(wnd.Focused(), "ok");
  // Clicking the focused control again repeats where the focus is.
  wnd.Click(wnd.Find(u"ok"));
  WaitForFocusEvents(3);
  ASSERT_EQ(g_focus_events.size(), 3u);
  const char16_t* names[] = {u"Remember", u"OK", u"OK"};
  // The events are resolved only after all three moves. The first must still lead to "Remember"
  // although the focus has since gone to "OK", so an event has to identify its control and not
  // just the current focus.
  for (size_t i = 0; i < std::size(names); ++i) {
    const FocusEvent& e = g_focus_events[i];
    EXPECT_EQ(e.window, hwnd);
    EXPECT_EQ(e.child, CHILDID_SELF);
    IAccessible* acc = nullptr;
    VARIANT child;
    ASSERT_EQ(AccessibleObjectFromEvent(e.window, e.object, e.child, &acc, &child), S_OK);
    EXPECT_EQ(Name(acc), names[i]);
    acc->Release();
  }
  IAccessible* ok = At(wnd.Find(u"ok"));
  ASSERT_NE(ok, nullptr);
  EXPECT_NE(State(ok) & STATE_SYSTEM_FOCUSED, 0);
  ok->Release();
}

// Gives the default action the same signature as Invoke, so both fit the table of actions below.
HRESULT DefaultAction(IAccessible* acc) { return acc->accDoDefaultAction(Self()); }

// Runs both actions on the three controls in turn. The check box starts at some state, is flipped
// by the default action and flipped back by invoke, with one click counted each time.
TEST_F(ScreenReader, TheDefaultActionAndInvokeActivateAnEnabledControl) {
  auto* remember = wnd.Find<CCheckBoxUI>(u"remember");
  ASSERT_NE(remember, nullptr);
  struct Case {
    const char16_t* control;
    int clicks;  // per action
    bool toggles;
  } cases[] = {{u"ok", 1, false}, {u"remember", 1, true}, {u"off", 0, false}};
  struct Action {
    const char* name;
    HRESULT (*run)(IAccessible*);
  } actions[] = {{"default action", &DefaultAction}, {"invoke", &ScreenReader::Invoke}};
  for (const Case& c : cases) {
    const std::string name = CUiString(c.control).ToUtf8();
    IAccessible* acc = At(wnd.Find(c.control));
    ASSERT_NE(acc, nullptr) << name;
    // Makes sure the hit test found the intended control before anything is activated.
    ASSERT_EQ(Name(acc), std::u16string(wnd.Find(c.control)->GetText().GetData()));
    for (const Action& action : actions) {
      SCOPED_TRACE(name + ", " + action.name);
      const int clicks = wnd.Count("click", name);
      // The check box is watched for all three controls, so activating "ok" or "off" must leave it
      // as it was.
      const bool checked = remember->GetCheck();
      EXPECT_TRUE(SUCCEEDED(action.run(acc)));
      // Runs the queue before counting, so that a click which is posted rather than sent is
      // counted too.
      SkinWindow::Pump();
      EXPECT_EQ(wnd.Count("click", name), clicks + c.clicks);
      EXPECT_EQ(remember->GetCheck(), checked != c.toggles);
    }
    acc->Release();
  }
}

}  // namespace
}  // namespace UiLib
