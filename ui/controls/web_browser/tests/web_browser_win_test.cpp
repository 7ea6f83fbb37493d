// The web browser host against a browser object of the tests' own (tests/browsertest/),
// registered under the system browser's class id in the test prefix: creation, navigation,
// the events through the connection point, the document's UI handler and its script-error
// command, accelerators, and the delegate that the browser keeps after the control is gone.
#include <gtest/gtest.h>

#include <string>

#include "testing/screen_capture_win.h"
#include "testing/test_support.h"
#include "testing/wait.h"
#include "ui/controls/testing/skin_window_test_support.h"
#include "ui/controls/testing/test_com_server.h"
#include "ui/controls/web_browser/web_browser.h"
#include "ui/controls/web_browser/web_browser_delegate.h"

namespace UiLib {
namespace {

using namespace std::chrono_literals;
using testing::SkinWindow;

// A place of its own on the screen, clear of the other tests' windows and of the centre.
constexpr POINT kAt{860, 760};
constexpr char16_t kBrowserClsid[] = u"{8856F961-340A-11D0-A96B-00C04FD705A2}";

// The test object takes the browser's class id, in place of Wine's own browser, which cannot
// run here without its HTML engine.
void RegisterTestBrowser() {
  testing::RegisterInprocServer(kBrowserClsid, pavoke::testing::WinPath(PAVOKE_BROWSERTEST_DLL));
}

// What the test browser recorded, read from the DLL that COM loaded.
struct TestBrowser {
  std::string Calls() const {
    auto fn = Fn<const char*(__cdecl*)()>("BrowserTestCalls");
    return fn != nullptr ? fn() : std::string("<not loaded>");
  }
  void Reset() const {
    if (auto fn = Fn<void(__cdecl*)()>("BrowserTestReset")) fn();
  }
  // The page the browser may have left behind, with what it holds of the host.
  void DropPage() const {
    if (auto fn = Fn<void(__cdecl*)()>("BrowserTestDropPage")) fn();
  }
  LONG Objects() const {
    auto fn = Fn<LONG(__cdecl*)()>("BrowserTestObjects");
    return fn != nullptr ? fn() : -1;
  }
  void LateCalls() const {
    if (auto fn = Fn<void(__cdecl*)()>("BrowserTestLateCalls")) fn();
  }
  bool Has(const std::string& what) const { return Calls().find(what) != std::string::npos; }
  template <typename F>
  F Fn(const char* name) const {
    return testing::LoadedExport<F>(u"browsertest.dll", name);
  }
};

// The entries in this order, each after the one before.
::testing::AssertionResult InOrder(const std::string& calls,
                                   std::initializer_list<std::string> entries) {
  size_t at = 0;
  for (const std::string& entry : entries) {
    const size_t found = calls.find(entry, at);
    if (found == std::string::npos) {
      return ::testing::AssertionFailure()
             << "no \"" << entry << "\" after offset " << at << " in " << calls;
    }
    at = found + entry.size();
  }
  return ::testing::AssertionSuccess();
}

std::string Layout(const std::string& browser_attributes) {
  return R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="400,250">
  <Font name="DejaVu Sans" size="14" default="true"/>
  <VerticalLayout bkcolor="#FFEEF1F5" inset="12,12,12,12" childpadding="8">
    <Label name="title" text="Help and feedback" height="24" textcolor="#FF303030"/>
    <WebBrowser name="browser" )" +
         browser_attributes + R"(/>
  </VerticalLayout>
</Window>)";
}

class WebBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    RegisterTestBrowser();
  }
  void TearDown() override {
    browser_.DropPage();
    browser_.Reset();
    OleUninitialize();
  }
  // The browser in a window of its own, created at the first layout; topmost at the test's
  // place on the screen when the screen is read.
  CWebBrowserUI* Open(SkinWindow& wnd, bool on_screen = false) {
    HWND hwnd = on_screen ? wnd.OpenAt(kAt.x, kAt.y) : wnd.Open();
    if (hwnd == nullptr) return nullptr;
    return wnd.Find<CWebBrowserUI>(u"browser");
  }
  bool WaitForCall(const std::string& what) {
    return pavoke::testing::WaitFor(what, 5000ms, [&] {
      SkinWindow::Pump();
      return browser_.Has(what);
    });
  }
  TestBrowser browser_;
};

TEST_F(WebBrowser, PresetToTheSystemBrowser) {
  CWebBrowserUI control;
  CLSID browser{};
  ASSERT_EQ(CLSIDFromString(kBrowserClsid, &browser), S_OK);
  EXPECT_TRUE(IsEqualCLSID(control.GetClsid(), browser));
  EXPECT_TRUE(control.IsDelayCreate());
  EXPECT_FALSE(control.IsCreated());
  EXPECT_EQ(std::u16string(control.GetClass()), u"WebBrowserUI");
  EXPECT_EQ(control.GetInterface(u"WebBrowser"), &control);
  EXPECT_EQ(control.GetInterface(u"ActiveX"), &control);
  control.SetAttribute(u"homepage", u"http://pages.test/home.html");
  control.SetAttribute(u"autonavi", u"TRUE");
  EXPECT_EQ(std::u16string(control.GetHomePage().GetData()), u"http://pages.test/home.html");
  EXPECT_FALSE(control.IsAutoNavigate());
  control.SetAttribute(u"autonavi", u"true");
  EXPECT_TRUE(control.IsAutoNavigate());
  // Before the browser exists: no accelerators, nothing to navigate.
  MSG key{nullptr, WM_KEYDOWN, VK_F5, 0};
  EXPECT_EQ(control.TranslateAccelerator(&key), E_NOTIMPL);
  MSG move{nullptr, WM_MOUSEMOVE, 0, 0};
  EXPECT_EQ(control.TranslateAccelerator(&move), S_FALSE);
  control.Navigate(u"http://pages.test/home.html");
  EXPECT_FALSE(browser_.Has("Navigate2"));
}

// The sink's answers by event: the ones the host knows are taken, any other is not its own.
TEST_F(WebBrowser, EventSinkAnswersByDispid) {
  CWebBrowserUI control;
  IDispatch* sink = nullptr;
  ASSERT_EQ(control.GetDelegate()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&sink)),
            S_OK);
  struct Case {
    DISPID id;
    HRESULT want;
  } cases[] = {
      {DISPID_COMMANDSTATECHANGE, S_OK},
      {DISPID_STATUSTEXTCHANGE, S_OK},
      {DISPID_BEFORENAVIGATE2, S_OK},
      {DISPID_NAVIGATECOMPLETE2, S_OK},
      {DISPID_NAVIGATEERROR, S_OK},
      {DISPID_NEWWINDOW3, S_OK},
      {DISPID_DOCUMENTCOMPLETE, DISP_E_MEMBERNOTFOUND},
      {DISPID_TITLECHANGE, DISP_E_MEMBERNOTFOUND},
  };
  DISPPARAMS none{};
  for (const Case& c : cases) {
    EXPECT_EQ(sink->Invoke(c.id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr,
                           nullptr, nullptr),
              c.want)
        << c.id;
  }
  EXPECT_EQ(sink->Invoke(DISPID_BEFORENAVIGATE2, IID_IDispatch, LOCALE_USER_DEFAULT,
                         DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            E_INVALIDARG);
  UINT count = 7;
  EXPECT_EQ(sink->GetTypeInfoCount(&count), E_NOTIMPL);
  EXPECT_EQ(count, 0u);
  sink->Release();
}

TEST_F(WebBrowser, NavigatesAndAnswersTheScriptError) {
  SkinWindow wnd(Layout(R"(homepage="http://pages.test/scripterror.html" autonavi="true")"));
  CWebBrowserUI* browser = Open(wnd, true);
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(browser->IsCreated());
  ASSERT_NE(browser->GetWebBrowser2(), nullptr);
  ASSERT_TRUE(WaitForCall("event:DocumentComplete"));
  // Created, activated in its own window, advised (the events' interface is refused, so the
  // browser takes the sink's IDispatch), and asked for the home page with no options.
  EXPECT_TRUE(InOrder(
      browser_.Calls(),
      {"browser:created", "SetClientSite(site)", "SetHostNames(UIActiveX)", "DoVerb(-5)",
       "Navigate2(http://pages.test/scripterror.html,no-options)", "Advise(events=80004002)=7",
       "navigating(http://pages.test/scripterror.html)", "event:BeforeNavigate2=0", "get_Document",
       "document:SetUIHandler(handler),commands=0", "event:NavigateComplete2=0"}));
  // The UI handler's answers as the page sees them.
  EXPECT_TRUE(
      InOrder(browser_.Calls(),
              {"page:ShowUI=0", "page:GetHostInfo=80004001", "page:ShowContextMenu=1",
               "page:QueryInterface(IUnknown)=80004002,null", "page:QueryService(download)=0",
               "page:Download=0", "page:QueryService(other)=80004002,null"}));
  // The script error: the five properties read by name in order, then VARIANT_TRUE, so the
  // page's scripts run on and no error dialog is shown.
  EXPECT_TRUE(InOrder(
      browser_.Calls(),
      {"document:get_parentWindow", "window:get_event", "event:GetIDsOfNames(errorLine,1,800)",
       "event:Invoke(errorLine,get,0)", "event:GetIDsOfNames(errorCharacter,1,800)",
       "event:Invoke(errorCharacter,get,0)", "event:GetIDsOfNames(errorCode,1,800)",
       "event:Invoke(errorCode,get,0)", "event:GetIDsOfNames(errorMessage,1,800)",
       "event:Invoke(errorMessage,get,0)", "event:GetIDsOfNames(errorUrl,1,800)",
       "event:Invoke(errorUrl,get,0)", "page:Exec(script-error)=0,out=11:-1,scripts-run-on",
       "page:Exec(other-command)=80040100", "page:Exec(no-group)=80040104",
       "page:QueryStatus=80040100"}));
  EXPECT_TRUE(InOrder(browser_.Calls(), {"event:StatusTextChange=0", "event:CommandStateChange=0",
                                         "event:DocumentComplete=80020003"}));

  // The page drawn by the hosted browser, in its window inside the engine window.
  HWND hwnd = wnd.GetHWND();
  HWND host = browser->GetHostWindow();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(GetParent(host), hwnd);
  HWND view = GetWindow(host, GW_CHILD);
  ASSERT_NE(view, nullptr);
  RECT frame{};
  GetWindowRect(hwnd, &frame);
  const RECT pos = browser->GetPos();
  EXPECT_TRUE(pavoke::testing::WaitForScreenColour("the browser's title band",
                                                   frame.left + pos.left + 4,
                                                   frame.top + pos.top + 4, 0xFF1E6FD9, 8));
  EXPECT_TRUE(pavoke::testing::WaitForScreenColour("the page below the band",
                                                   frame.left + pos.right - 4,
                                                   frame.top + pos.bottom - 4, 0xFFFFFFFF, 8));
  const pavoke::testing::ScreenCapture shot(frame.left, frame.top, frame.right - frame.left,
                                            frame.bottom - frame.top);
  shot.SaveArtefact("web_browser_script_error_page.png");

  // A later navigation goes to the browser as it stands.
  browser_.Reset();
  browser->Navigate(u"http://pages.test/second.html");
  browser->Navigate(nullptr);
  ASSERT_TRUE(WaitForCall("navigating(http://pages.test/second.html)"));
  EXPECT_TRUE(InOrder(browser_.Calls(), {"Navigate2(http://pages.test/second.html,no-options)",
                                         "document:SetUIHandler(handler)"}));
  EXPECT_FALSE(browser_.Has("Navigate2(bad-url)"));
  EXPECT_FALSE(browser_.Has("page:Exec(script-error)"));
}

TEST_F(WebBrowser, HomePageOnlyWithAutoNavigate) {
  struct Case {
    const char* attributes;
    bool navigates;
  } cases[] = {
      {R"(homepage="http://pages.test/home.html" autonavi="true")", true},
      {R"(homepage="http://pages.test/home.html")", false},
      {R"(homepage="http://pages.test/home.html" autonavi="yes")", false},
      {R"(autonavi="true")", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    browser_.Reset();
    SkinWindow wnd(Layout(c.attributes));
    CWebBrowserUI* browser = Open(wnd);
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(browser->GetWebBrowser2(), nullptr);
    ASSERT_TRUE(browser_.Has("Advise(")) << browser_.Calls();
    EXPECT_EQ(browser_.Has("Navigate2(http://pages.test/home.html"), c.navigates)
        << browser_.Calls();
    EXPECT_FALSE(browser_.Has("Navigate2(,")) << browser_.Calls();
  }
}

TEST_F(WebBrowser, AcceleratorsReachTheBrowserFromItsWindowsOnly) {
  SkinWindow wnd(Layout(R"(homepage="http://pages.test/home.html" autonavi="true")"));
  CWebBrowserUI* browser = Open(wnd);
  ASSERT_NE(browser, nullptr);
  HWND view = GetWindow(browser->GetHostWindow(), GW_CHILD);
  ASSERT_NE(view, nullptr);

  // Focus in the browser's page: the browser takes F5 for itself; other keys reach the page.
  SetFocus(view);
  ASSERT_EQ(GetFocus(), view);
  browser_.Reset();
  wnd.Press(VK_F5);
  wnd.Press('A');
  EXPECT_TRUE(InOrder(browser_.Calls(),
                      {"TranslateAccelerator(0x100,0x74)=0", "TranslateAccelerator(0x101,0x74)=1",
                       "TranslateAccelerator(0x100,0x41)=1", "view:WM_KEYDOWN(0x41)"}));
  EXPECT_FALSE(browser_.Has("view:WM_KEYDOWN(0x74)"));

  // Focus in the engine window: the browser is not asked.
  SetFocus(wnd.GetHWND());
  browser_.Reset();
  wnd.Press(VK_F5);
  EXPECT_FALSE(browser_.Has("TranslateAccelerator")) << browser_.Calls();
  // Not a key: not asked either.
  SetFocus(view);
  MSG move{view, WM_MOUSEMOVE, 0, 0};
  EXPECT_EQ(browser->TranslateAccelerator(&move), S_FALSE);
  EXPECT_FALSE(browser_.Has("TranslateAccelerator")) << browser_.Calls();
}

// After the control is gone, what the browser kept of it answers the defaults: the page's
// calls do not reach the destroyed control, and the delegate ends with the last reference.
TEST_F(WebBrowser, DelegateOutlivesTheControl) {
  CWebBrowserUIDelegate* delegate = nullptr;
  {
    SkinWindow wnd(Layout(R"(homepage="http://pages.test/home.html" autonavi="true")"));
    CWebBrowserUI* browser = Open(wnd);
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(WaitForCall("event:DocumentComplete"));
    delegate = browser->GetDelegate();
    delegate->AddRef();
    EXPECT_FALSE(delegate->IsDetached());
    EXPECT_EQ(delegate->ShowUI(0, nullptr, nullptr, nullptr, nullptr), S_OK);
    browser_.Reset();
  }
  // The window and its control are destroyed: events unadvised, the browser closed and freed.
  EXPECT_TRUE(InOrder(browser_.Calls(),
                      {"Unadvise(7)", "Close", "SetClientSite(null)", "browser:deleted"}));
  EXPECT_EQ(browser_.Objects(), 0);

  EXPECT_TRUE(delegate->IsDetached());
  struct Case {
    const char* what;
    HRESULT got;
    HRESULT want;
  } cases[] = {
      {"ShowUI", delegate->ShowUI(0, nullptr, nullptr, nullptr, nullptr), S_FALSE},
      {"HideUI", delegate->HideUI(), S_FALSE},
      {"UpdateUI", delegate->UpdateUI(), S_FALSE},
      {"EnableModeless", delegate->EnableModeless(TRUE), E_NOTIMPL},
      {"TranslateAccelerator", delegate->TranslateAccelerator(nullptr, nullptr, 0), S_FALSE},
      {"GetDropTarget", delegate->GetDropTarget(nullptr, nullptr), S_FALSE},
      {"GetExternal", delegate->GetExternal(nullptr), S_FALSE},
      {"QueryStatus", delegate->QueryStatus(nullptr, 0, nullptr, nullptr),
       OLECMDERR_E_NOTSUPPORTED},
      {"Exec",
       delegate->Exec(&CGID_DocHostCommandHandler, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, nullptr),
       S_FALSE},
      {"GetIDsOfNames", delegate->GetIDsOfNames(IID_NULL, nullptr, 0, 0, nullptr), S_FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  LPWSTR url = reinterpret_cast<LPWSTR>(1);
  EXPECT_EQ(delegate->TranslateUrl(0, nullptr, &url), E_NOTIMPL);
  EXPECT_EQ(url, nullptr);
  void* service = reinterpret_cast<void*>(1);
  EXPECT_EQ(delegate->QueryService(IID_IDownloadManager, IID_IDownloadManager, &service),
            E_NOINTERFACE);
  EXPECT_EQ(service, nullptr);
  delegate->Release();

  // The page the browser left behind calls through the handler and command target it kept.
  browser_.LateCalls();
  EXPECT_TRUE(InOrder(
      browser_.Calls(),
      {"late:ShowUI=1", "late:ShowContextMenu=1", "late:GetHostInfo=80004001",
       "late:QueryInterface(IDispatch)=80004002,null", "late:Exec(script-error)=1,out=0",
       "late:QueryStatus=80040100", "late:commands-released=1", "late:handler-released=0"}));
}

// A new class id creates a new browser; the one before is let go of, not left running.
TEST_F(WebBrowser, RecreationLetsGoOfTheOldBrowser) {
  SkinWindow wnd(Layout(R"(homepage="http://pages.test/home.html" autonavi="true")"));
  CWebBrowserUI* browser = Open(wnd);
  ASSERT_NE(browser, nullptr);
  ASSERT_EQ(browser_.Objects(), 1);
  browser_.Reset();
  EXPECT_TRUE(browser->SetClsid(kBrowserClsid));
  EXPECT_FALSE(browser->IsCreated());
  browser->SetPos(browser->GetPos());
  EXPECT_TRUE(browser->IsCreated());
  EXPECT_EQ(browser_.Objects(), 1) << browser_.Calls();
  EXPECT_TRUE(InOrder(browser_.Calls(),
                      {"Unadvise(7)", "Close", "browser:deleted", "browser:created",
                       "Navigate2(http://pages.test/home.html", "Advise(events=80004002)=7"}));
  ASSERT_TRUE(WaitForCall("event:NavigateComplete2=0"));
}

}  // namespace
}  // namespace UiLib
