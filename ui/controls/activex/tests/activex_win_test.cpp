// The ActiveX host against an OLE control of the tests' own (tests/axtest/), registered per
// user in the test prefix and named by ProgID or CLSID as a layout names it.
#include <gtest/gtest.h>

#include <string>

#include "testing/screen_capture_win.h"
#include "testing/test_support.h"
#include "ui/controls/activex/activex.h"
#include "ui/controls/testing/skin_window_test_support.h"
#include "ui/controls/testing/test_com_server.h"

namespace UiLib {
namespace {

using testing::SkinWindow;

constexpr char16_t kWindowlessClsid[] = u"{6B3B7E20-5C1A-4C53-9F1E-7A1D2C3B4A01}";
constexpr char16_t kWindowedClsid[] = u"{6B3B7E20-5C1A-4C53-9F1E-7A1D2C3B4A02}";
// Registered for the windowless class, so a test that names the control this way gets the
// windowless one.
constexpr char16_t kProgId[] = u"Pavoke.AxTestControl";

void RegisterTestControl() {
  const std::u16string dll = pavoke::testing::WinPath(PAVOKE_AXTEST_DLL);
  for (const char16_t* clsid : {kWindowlessClsid, kWindowedClsid}) {
    testing::RegisterInprocServer(clsid, dll);
  }
  // The null name selects the default value of the CLSID key, which is where CLSIDFromProgID finds
  // the class id.
  testing::SetMachineClassValue(std::u16string(u"Software\\Classes\\") + kProgId + u"\\CLSID",
                                nullptr, kWindowlessClsid);
}

using CallsFn = const char*(__cdecl*)();
using ResetFn = void(__cdecl*)();
using ObjectsFn = LONG(__cdecl*)();

// What the control's DLL recorded, read from the DLL the host loaded.
struct TestDll {
  // The export is looked up on every call, since the DLL comes in only when a control is created.
  // The placeholder text makes a check fail with a readable message when there is no DLL.
  std::string Calls() const {
    auto fn = Fn<CallsFn>("AxTestCalls");
    return fn != nullptr ? fn() : std::string("<not loaded>");
  }
  void Reset() const {
    if (auto fn = Fn<ResetFn>("AxTestReset")) fn();
  }
  // -1 keeps a DLL that is not loaded apart from one with no objects left, so a check for 0 also
  // needs the DLL to be loaded still.
  LONG Objects() const {
    auto fn = Fn<ObjectsFn>("AxTestObjects");
    return fn != nullptr ? fn() : -1;
  }
  template <typename F>
  F Fn(const char* name) const {
    return testing::LoadedExport<F>(u"axtest.dll", name);
  }
};

bool Contains(const std::string& calls, const std::string& what) {
  return calls.find(what) != std::string::npos;
}

// OLE is initialised for each test on its own thread. Controls must be locals of the test body,
// which are destroyed before TearDown calls OleUninitialize.
class ActiveX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    RegisterTestControl();
  }
  void TearDown() override { OleUninitialize(); }
  TestDll dll_;
};

// Nothing is placed here and the delay stays on, so the test covers the reading of names without
// creating an object.
TEST_F(ActiveX, NamesByProgIdOrBracedClsid) {
  CActiveXUI control;
  CLSID want{};
  ASSERT_EQ(CLSIDFromString(kWindowlessClsid, &want), S_OK);
  EXPECT_TRUE(control.SetClsid(kProgId));
  EXPECT_TRUE(IsEqualCLSID(control.GetClsid(), want));
  ASSERT_EQ(CLSIDFromString(kWindowedClsid, &want), S_OK);
  control.SetAttribute(u"clsid", kWindowedClsid);
  EXPECT_TRUE(IsEqualCLSID(control.GetClsid(), want));
  // An unknown name converts to the zero CLSID, which is refused: the old one stays.
  EXPECT_FALSE(control.SetClsid(u"Pavoke.NoSuchControl"));
  // The brace sends this text to CLSIDFromString, while the name above fails in CLSIDFromProgID,
  // so both conversions are seen to fail.
  EXPECT_FALSE(control.SetClsid(u"{not a clsid}"));
  EXPECT_TRUE(IsEqualCLSID(control.GetClsid(), want));
  EXPECT_EQ(std::u16string(control.GetClass()), u"ActiveXUI");
  EXPECT_EQ(control.GetInterface(u"ActiveX"), &control);
}

// The inner scope destroys the first control, so that its release can be read from the record. The
// second control is made without any placement, and the third cannot be made at all.
TEST_F(ActiveX, CreatedAtTheFirstPlacementUnlessDelayIsOff) {
  IOleObject* object = nullptr;
  {
    CActiveXUI late;
    late.SetClsid(kProgId);
    EXPECT_FALSE(late.IsCreated());
    EXPECT_EQ(late.GetControl(IID_IOleObject, reinterpret_cast<void**>(&object)), E_PENDING);
    EXPECT_EQ(late.GetControl(IID_IOleObject, nullptr), E_POINTER);
    late.SetPos({0, 0, 100, 40});
    EXPECT_TRUE(late.IsCreated());
    ASSERT_EQ(late.GetControl(IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
    // GetControl handed out a reference; if it were kept, the count of objects below would not
    // reach 0.
    object->Release();
    // 100 x 40 pixels as HIMETRIC of the screen.
    HDC screen = GetDC(nullptr);
    // One resolution serves both axes here, so the test takes them to be equal. At 96 dpi the
    // expected entry is SetExtent(2646,1058).
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    EXPECT_TRUE(Contains(dll_.Calls(), "SetExtent(" + std::to_string(MulDiv(2540, 100, dpi)) + "," +
                                           std::to_string(MulDiv(2540, 40, dpi)) + ")"))
        << dll_.Calls();
  }
  // Released with the control: site cleared, closed, client site taken away.
  EXPECT_TRUE(Contains(dll_.Calls(), "SetSite(null);Close;SetClientSite(null)")) << dll_.Calls();
  EXPECT_EQ(dll_.Objects(), 0);

  // Empties the record, or the searches below would find the entries of the first control.
  dll_.Reset();
  CActiveXUI early;
  // Has to come before clsid, so that setting the id creates the control at once.
  early.SetAttribute(u"delaycreate", u"false");
  early.SetAttribute(u"clsid", kWindowlessClsid);
  EXPECT_TRUE(early.IsCreated());
  ASSERT_EQ(early.GetControl(IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
  object->Release();
  // The site first (the control asks for it), then the initialisation, the host names, the
  // activation, the site object.
  const std::string calls = dll_.Calls();
  const size_t site = calls.find("SetClientSite(site)");
  const size_t init = calls.find("InitNew");
  const size_t names = calls.find("SetHostNames(UIActiveX)");
  const size_t verb = calls.find("DoVerb(-5)");
  // This text does not occur inside SetClientSite(site), so the search finds the IObjectWithSite
  // call alone.
  const size_t with_site = calls.find("SetSite(site)");
  // Testing the last position is enough. A missing earlier entry gives npos, the largest size_t,
  // which fails its own comparison with the next position.
  ASSERT_NE(with_site, std::string::npos) << calls;
  EXPECT_LT(site, init) << calls;
  EXPECT_LT(init, names) << calls;
  EXPECT_LT(names, verb) << calls;
  EXPECT_LT(verb, with_site) << calls;

  // A control that cannot be made: created stays set, so it is not tried again.
  CActiveXUI missing;
  CLSID unknown{};
  CLSIDFromString(u"{6B3B7E20-5C1A-4C53-9F1E-7A1D2C3B4AFF}", &unknown);
  missing.SetDelayCreate(false);
  // True although creation fails, because SetClsid reports only that the id was accepted. The
  // E_PENDING below shows that there is no object.
  EXPECT_TRUE(missing.SetClsid(unknown));
  EXPECT_TRUE(missing.IsCreated());
  EXPECT_EQ(missing.GetControl(IID_IOleObject, reinterpret_cast<void**>(&object)), E_PENDING);
}

TEST_F(ActiveX, ModuleNameLoadsTheClassFromThatDll) {
  CActiveXUI control;
  // With the delay on, the module is loaded only in SetPos, so these two attributes could come in
  // either order.
  control.SetAttribute(u"modulename", pavoke::testing::WinPath(PAVOKE_AXTEST_DLL).c_str());
  control.SetAttribute(u"clsid", kWindowlessClsid);
  control.SetPos({0, 0, 80, 30});
  IOleObject* object = nullptr;
  ASSERT_EQ(control.GetControl(IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
  object->Release();
  EXPECT_TRUE(Contains(dll_.Calls(), "DllGetClassObject")) << dll_.Calls();
}

// One control is named by ProgID and one by braced CLSID, so both ways run from a layout. Inset,
// heights and padding add up to 20+60+20+60+20 = 180, which fits the window's 200.
constexpr char kLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="360,200">
  <Font name="DejaVu Sans" size="14" default="true"/>
  <VerticalLayout bkcolor="#FFFFFFFF" inset="20,20,20,20" childpadding="20">
    <ActiveX name="windowless" clsid="Pavoke.AxTestControl" height="60"/>
    <ActiveX name="windowed" clsid="{6B3B7E20-5C1A-4C53-9F1E-7A1D2C3B4A02}" height="60"/>
  </VerticalLayout>
</Window>)";

// Counts the pixels of one colour, leaving out the right and bottom edges. The mask drops the top
// byte, so only the colour channels are compared.
int Count(const pavoke::testing::ScreenCapture& shot, RECT r, uint32_t rgb) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) n += (shot.at(x, y) & 0xFFFFFF) == rgb;
  }
  return n;
}

TEST_F(ActiveX, InAWindowWindowlessAndWindowed) {
  SkinWindow wnd(kLayout);
  HWND hwnd = wnd.OpenAt(880, 420);
  ASSERT_NE(hwnd, nullptr);
  auto* windowless = wnd.Find<CActiveXUI>(u"windowless");
  auto* windowed = wnd.Find<CActiveXUI>(u"windowed");
  ASSERT_NE(windowless, nullptr);
  ASSERT_NE(windowed, nullptr);
  // One notification each: created_ keeps further placements from creating the control again.
  EXPECT_EQ(wnd.Count("showactivex", "windowless"), 1);
  EXPECT_EQ(wnd.Count("showactivex", "windowed"), 1);
  // The windowless control draws into the engine window; the windowed one has its own.
  EXPECT_EQ(windowless->GetHostWindow(), hwnd);
  HWND child = windowed->GetHostWindow();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetParent(child), hwnd);
  char16_t cls[64] = {};
  GetClassNameW(child, cls, 64);
  EXPECT_EQ(std::u16string(cls), u"ActiveXWnd");
  RECT placed{};
  GetWindowRect(child, &placed);
  // GetWindowRect answers in screen coordinates. Mapping the rectangle as two points brings it
  // into the client area of the engine window, where GetPos can be compared.
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&placed), 2);
  const RECT pos = windowed->GetPos();
  EXPECT_EQ(placed.left, pos.left);
  EXPECT_EQ(placed.top, pos.top);
  EXPECT_EQ(placed.right, pos.right);
  EXPECT_EQ(placed.bottom, pos.bottom);
  // The windowed object was placed at the origin of its window.
  EXPECT_TRUE(Contains(dll_.Calls(), "SetObjectRects(0,0," + std::to_string(pos.right - pos.left) +
                                         "," + std::to_string(pos.bottom - pos.top) + ")"))
      << dll_.Calls();

  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(child);
  SkinWindow::Pump();
  ASSERT_TRUE(
      pavoke::testing::WaitForWindowOnScreen("both controls on the screen", hwnd, 360, 200));
  const auto shot = pavoke::testing::ScreenCapture::OfWindow(hwnd, 360, 200);
  const auto file = shot.SaveArtefact("activex_windowless_and_windowed.png");
  const RECT a = windowless->GetPos();
  const int area = (a.right - a.left) * (a.bottom - a.top);
  EXPECT_GT(Count(shot, a, 0xFF8800), area / 2) << file;
  EXPECT_GT(Count(shot, pos, 0x34C724), area / 2) << file;

  // Only where the control reports a hit does a click reach it.
  dll_.Reset();
  const int y = (a.top + a.bottom) / 2;
  const int left = a.left + 20;
  const int right = a.right - 20;
  PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(left, y));
  // The button goes up again, because a capture left over from this click would make
  // MessageHandler skip the hit test for the next one.
  PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(left, y));
  SkinWindow::Pump();
  std::string calls = dll_.Calls();
  EXPECT_TRUE(Contains(
      calls, "OnWindowMessage(0x201," + std::to_string(left) + "," + std::to_string(y) + ")"))
      << calls;
  // Without this the first click's 0x201 entry would still be there and fail the negative check.
  dll_.Reset();
  PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(right, y));
  SkinWindow::Pump();
  calls = dll_.Calls();
  // Shows that the click arrived and the hit test was asked, so the missing OnWindowMessage is a
  // refusal and not a lost message.
  EXPECT_TRUE(Contains(calls, "=outside")) << calls;
  EXPECT_FALSE(Contains(calls, "OnWindowMessage(0x201")) << calls;

  // The child window follows visibility and placement.
  windowed->SetVisible(false);
  EXPECT_FALSE(IsWindowVisible(child));
  windowed->SetVisible(true);
  EXPECT_TRUE(IsWindowVisible(child));
  // Places the control directly, past the layout. The width is 230 - 30 = 200, and the child has
  // to follow without being made anew.
  windowed->SetPos({30, 120, 230, 170});
  GetWindowRect(child, &placed);
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed.left, 30);
  EXPECT_EQ(placed.right, 230);
}

}  // namespace
}  // namespace UiLib
