// Skinned windows under Wine and Xvfb: a small layout with a caption, caption buttons and
// sizing borders, built through the layout builder from files the test serves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testing/pixel_probe.h"
#include "testing/screen_capture_win.h"
#include "testing/small_zip.h"
#include "testing/test_support.h"
#include "testing/wait.h"
#include "ui/UiLib/Core/testing/kept_blocks.h"
#include "ui/UiLib/Core/testing/null_gdi_helpers.h"
#include "ui/UiLib/Core/window/base_shadow_window.h"
#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"
#include "ui/UiLib/Core/window/region_selection_manager.h"
#include "ui/UiLib/Core/window/window_impl_base.h"
// After the Windows headers: minizip must see the Linux build's calling convention.
#include <unzip.h>

namespace UiLib {
namespace {

using pavoke::testing::PixelView;

constexpr uint32_t kBody = 0xFF2060C0;
constexpr uint32_t kBar = 0xFFE0E0E0;
constexpr uint32_t kButton = 0xFF30A030;

// 200 x 120: a 30-pixel caption bar with a title, a maximise, a restore (hidden) and a close
// button, over a body; 4-pixel sizing borders and round corners of 16.
constexpr char kSkin[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="200,120" caption="0,0,0,30" sizebox="4,4,4,4" roundcorner="16,16">
  <VerticalLayout bkcolor="#FF2060C0">
    <HorizontalLayout height="30" bkcolor="#FFE0E0E0">
      <TestLabel name="title" width="80"/>
      <Control/>
      <TestButton name="maxbtn" width="30" bkcolor="#FF30A030"/>
      <TestButton name="restorebtn" width="30" bkcolor="#FF30A030" visible="false"/>
      <TestButton name="closebtn" width="30" bkcolor="#FF30A030"/>
    </HorizontalLayout>
    <Control/>
  </VerticalLayout>
</Window>)";

class TestControl : public CControlUI {
 public:
  explicit TestControl(const char16_t* cls) : cls_(cls) {}
  const char16_t* GetClass() const override { return cls_; }
  bool SupportsCanvasDraw() const override { return true; }

 private:
  const char16_t* cls_;
};

std::map<std::u16string, std::string> g_files;

struct Box {
  std::string text;
  std::string caption;
  UINT type;
  HWND owner = nullptr;
};
std::vector<Box> g_boxes;

int RecordBox(HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
  g_boxes.push_back({CUiString(text).ToUtf8(), CUiString(caption).ToUtf8(), type, owner});
  return IDOK;
}

class SkinWnd : public WindowImplBase {
 public:
  SkinWnd() = default;
  ~SkinWnd() override {
    if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  const char16_t* GetWindowClassName() const override { return u"UiLibSkinTest"; }
  CUiString GetSkinFolder() override { return CUiString(); }
  CUiString GetSkinFile() override { return file; }
  int GetSkinType() override { return skin_type; }
  CUiString GetZIPFileName() const override { return zip_file; }
  CUiString GetResourceID() const override { return resource_id; }
  CControlUI* CreateControl(const char16_t* tag) override {
    if (std::u16string_view(tag) == u"TestButton") return new TestControl(u"ButtonUI");
    if (std::u16string_view(tag) == u"TestLabel") return new TestControl(u"LabelUI");
    return nullptr;
  }
  void Notify(UiNotification& msg) override {
    notified.push_back(msg.sType.ToUtf8());
    WindowImplBase::Notify(msg);
  }
  void OnClick(UiNotification& msg) override {
    clicked.push_back(msg.pSender->GetName().ToUtf8());
    WindowImplBase::OnClick(msg);
  }
  bool CanStartRegionSelection(POINT pt, WPARAM, LPARAM) override {
    return select_from_body && pt.y >= 30;
  }
  void UseShadow() { use_shadow_ = true; }
  void SetPreset(int x, int y) {
    preset_x_ = x;
    preset_y_ = y;
  }

  CUiString file = u"skin.xml";
  int skin_type = 1;
  CUiString zip_file;
  CUiString resource_id;
  bool select_from_body = false;
  std::vector<std::string> notified;
  std::vector<std::string> clicked;
};

// Adds its own entries over the base's map: one for a named control, one for any control.
class MappedWnd : public SkinWnd {
 public:
  void OnSelectNamed(UiNotification& msg) {
    log.push_back("named " + msg.pSender->GetName().ToUtf8());
  }
  void OnSelectAny(UiNotification& msg) { log.push_back("any " + msg.pSender->GetName().ToUtf8()); }
  LRESULT OnValue(WPARAM wparam, LPARAM lparam) {
    log.push_back("value " + std::to_string(wparam) + "," + std::to_string(lparam));
    return 0;
  }
  std::vector<std::string> log;
  UILIB_DECLARE_NOTIFY_MAP()
};

UILIB_BEGIN_NOTIFY_MAP(MappedWnd)
UILIB_ON_NOTIFY(u"selectchanged", u"title", OnSelectNamed)
UILIB_ON_NOTIFY(u"selectchanged", nullptr, OnSelectAny)
UILIB_ON_NOTIFY_WL(u"valuechanged", nullptr, OnValue)
UILIB_END_NOTIFY_MAP(WindowImplBase)

// A pump that serves a virtual window.
class PagePump : public CNotifyPump {
 public:
  void OnAnyClick(UiNotification& msg) { ++clicks; }
  int clicks = 0;
  UILIB_DECLARE_NOTIFY_MAP()
};

UILIB_BEGIN_NOTIFY_MAP(PagePump)
UILIB_ON_NOTIFY(u"click", nullptr, OnAnyClick)
UILIB_END_NOTIFY_MAP(CNotifyPump)

void Pump(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (CPaintManagerUI::TranslateMessage(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  } while (GetTickCount64() < end);
}

LRESULT HitTest(HWND hwnd, int x, int y) {
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  return SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(rc.left + x, rc.top + y));
}

// Point by point: the server keeps a region in bands of its own, so EqualRgn compares
// representations.
bool SameArea(HRGN a, HRGN b, int width, int height) {
  for (int y = -1; y <= height + 1; ++y) {
    for (int x = -1; x <= width + 1; ++x) {
      if (!PtInRegion(a, x, y) != !PtInRegion(b, x, y)) return false;
    }
  }
  return true;
}

RECT WorkArea(HWND hwnd) {
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi);
  return mi.rcWork;
}

class WindowImplBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    g_files = {{u"skin.xml", kSkin}};
    g_boxes.clear();
    SetLayoutFileReader([](const CUiString& name, std::string* bytes) {
      auto it = g_files.find(name.GetData());
      if (it == g_files.end()) return false;
      *bytes = it->second;
      return true;
    });
#if PAVOKE_TEST_HOOKS
    WindowImplBase::SetMessageBoxForTest(&RecordBox);
#endif
  }
  void TearDown() override {
#if PAVOKE_TEST_HOOKS
    WindowImplBase::SetMessageBoxForTest(nullptr);
#endif
    SetLayoutFileReader(nullptr);
  }

  HWND Open(SkinWnd* wnd, int x = 300, int y = 200, DWORD style = WS_POPUP | WS_VISIBLE) {
    wnd->SetPreset(x, y);
    return wnd->Create(nullptr, u"skin", style, WS_EX_TOPMOST, x, y, 0, 0);
  }
};

TEST_F(WindowImplBaseTest, CreationBuildsTheLayoutDropsTheFrameAndAnnouncesWindowInit) {
  SkinWnd wnd;
  HWND hwnd = Open(&wnd, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(wnd.IsCreated());
  EXPECT_EQ(wnd.notified, std::vector<std::string>{"windowinit"});
  EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE) & WS_CAPTION, 0);
  EXPECT_NE(GetWindowLongW(hwnd, GWL_STYLE) & WS_CLIPCHILDREN, 0);
  // The whole window is client area, at the layout's size and the preset position.
  RECT window{}, client{};
  GetWindowRect(hwnd, &window);
  GetClientRect(hwnd, &client);
  EXPECT_EQ(window.left, 300);
  EXPECT_EQ(window.top, 200);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 120);
  EXPECT_EQ(wnd.GetClientWidth(), 200);
  EXPECT_EQ(wnd.GetClientHeight(), 120);
  EXPECT_TRUE(g_boxes.empty());

  // The round region over the window at (0, 0), one pixel past the right and bottom edges.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(hwnd, region), ERROR);
  HRGN expected = CreateRoundRectRgn(0, 0, 201, 121, 16, 16);
  EXPECT_TRUE(SameArea(region, expected, 200, 120));
  EXPECT_FALSE(PtInRegion(region, 0, 0));
  EXPECT_TRUE(PtInRegion(region, 100, 60));
  DeleteObject(expected);
  DeleteObject(region);
}

#if PAVOKE_TEST_HOOKS
// A skinned window that deletes itself in its final message, as the engine's dialogs do.
class SelfDeletingSkinWnd : public SkinWnd {
 public:
  KEPT_BLOCKS_ALLOCATION()
  void OnFinalMessage(HWND hwnd) override {
    SkinWnd::OnFinalMessage(hwnd);
    delete this;
  }
};

BOOL CALLBACK CountClass(HWND hwnd, LPARAM classes) {
  char16_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  ++(*reinterpret_cast<std::map<std::u16string, int>*>(classes))[name];
  return TRUE;
}

// The top-level windows of this thread by class.
std::map<std::u16string, int> ThreadWindows() {
  std::map<std::u16string, int> classes;
  EnumThreadWindows(GetCurrentThreadId(), CountClass, reinterpret_cast<LPARAM>(&classes));
  return classes;
}

// A window whose layout does not build (a missing file, an engine layout not in this program, a
// document past the build's budget), again and again, plain or shadowed, on the stack or
// deleting itself, opened from another (a dialog of a settings window) or as the program's first
// window: each time one box names the layout, in front of the window that asked and owned by it
// when there is one, and the window fails alone; it leaves no window (its shadow included) and
// no write into its freed object, and the owner and the process go on.
TEST_F(WindowImplBaseTest, AWindowWhoseLayoutDoesNotBuildFailsAloneWithOneBoxThatNamesIt) {
  // 1,000 copies of a file with 1,000 includes each: past the files one build may read.
  g_files[u"budget_window.xml"] =
      "<Window><VerticalLayout><Include source=\"fan.xml\" count=\"1000\"/></VerticalLayout>"
      "</Window>";
  g_files[u"fan.xml"] =
      "<Window><VerticalLayout><Include source=\"x.xml\" count=\"1000\"/></VerticalLayout>"
      "</Window>";
  g_files[u"x.xml"] = "<Window/>";
  SkinWnd owner_window;
  const HWND owner_hwnd = Open(&owner_window, 100, 100);
  ASSERT_NE(owner_hwnd, nullptr);
  const std::map<std::u16string, int> before = ThreadWindows();
  enum class Kind { kPlain, kShadowed, kShadowedSelfDeleting };
  testing::KeptBlocks& blocks = testing::KeptBlocks::Get();
  blocks.Clear();
  for (const HWND owner : {owner_hwnd, HWND{nullptr}}) {
    for (const Kind kind : {Kind::kPlain, Kind::kShadowed, Kind::kShadowedSelfDeleting}) {
      for (const char16_t* file :
           {u"missing_dialog.xml", u"lumo/Dialog/AlertDialog.xml", u"budget_window.xml"}) {
        for (int round = 0; round < 2; ++round) {
          const std::string name = CUiString(file).ToUtf8();
          SCOPED_TRACE(name + (owner != nullptr ? ", owned" : ", first window") + ", kind " +
                       std::to_string(static_cast<int>(kind)) + ", round " + std::to_string(round));
          g_boxes.clear();
          SkinWnd on_stack;
          SkinWnd* dialog = &on_stack;
          const size_t block = blocks.Count();
          if (kind == Kind::kShadowedSelfDeleting) dialog = new SelfDeletingSkinWnd;
          dialog->file = file;
          if (kind != Kind::kPlain) dialog->UseShadow();
          const HWND hwnd = dialog->Create(owner, u"dialog", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0);
          EXPECT_EQ(hwnd, nullptr);
          // One box, which names the layout.
          ASSERT_EQ(g_boxes.size(), 1u);
          EXPECT_EQ(g_boxes[0].text, "加载资源文件失败\n" + name);
          EXPECT_EQ(g_boxes[0].owner, owner);
          EXPECT_EQ(g_boxes[0].caption, "UiLib");
          EXPECT_EQ(
              g_boxes[0].type,
              static_cast<UINT>(owner != nullptr ? MB_ICONERROR | MB_SETFOREGROUND : MB_ICONERROR));
          if (kind == Kind::kShadowedSelfDeleting) {
            ASSERT_EQ(blocks.Count(), block + 1);
            EXPECT_EQ(blocks.Deletes(block), 1);
            EXPECT_TRUE(blocks.Untouched(block));
          } else {
            EXPECT_FALSE(dialog->IsCreated());
            EXPECT_EQ(dialog->GetHWND(), nullptr);
            EXPECT_EQ(dialog->GetShadowWindow(), nullptr);
          }
          EXPECT_EQ(ThreadWindows(), before);
          EXPECT_TRUE(IsWindow(owner_hwnd));
          EXPECT_TRUE(IsWindowEnabled(owner_hwnd));
        }
      }
    }
  }
  blocks.Clear();
  // The owner still paints and answers, and a window that builds still opens.
  EXPECT_EQ(HitTest(owner_hwnd, 100, 15), HTCAPTION);
  g_boxes.clear();
  SkinWnd next;
  EXPECT_NE(Open(&next, 400, 100), nullptr);
  EXPECT_TRUE(g_boxes.empty());
}
#endif

TEST_F(WindowImplBaseTest, HitTestFindsCaptionButtonsAndSizingBorders) {
  SkinWnd wnd;
  HWND hwnd = Open(&wnd);
  ASSERT_NE(hwnd, nullptr);
  struct Case {
    int x, y;
    LRESULT want;
  } cases[] = {
      {40, 15, HTCAPTION},   // the title label
      {100, 15, HTCAPTION},  // the empty part of the bar
      {125, 15, HTCAPTION},  // the spacer
      {155, 15, HTCLIENT},   // maxbtn
      {185, 15, HTCLIENT},   // closebtn
      {100, 80, HTCLIENT},   // the body
      {1, 1, HTTOPLEFT},    {100, 1, HTTOP},        {198, 2, HTTOPRIGHT}, {1, 60, HTLEFT},
      {199, 60, HTRIGHT},   {2, 118, HTBOTTOMLEFT}, {100, 119, HTBOTTOM}, {197, 117, HTBOTTOMRIGHT},
      {4, 60, HTCLIENT},    {196, 60, HTCLIENT},    {197, 60, HTRIGHT},   {100, 116, HTCLIENT},
      {195, 60, HTCLIENT},  {100, 4, HTCAPTION},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HitTest(hwnd, c.x, c.y), c.want) << c.x << "," << c.y;
  }
  // Maximised, the borders do not size the window: the top edge is caption.
  ShowWindow(hwnd, SW_MAXIMIZE);
  ASSERT_TRUE(IsZoomed(hwnd));
  EXPECT_EQ(HitTest(hwnd, 100, 3), HTCAPTION);
  EXPECT_EQ(HitTest(hwnd, 1, 60), HTCLIENT);
}

TEST_F(WindowImplBaseTest, MaximisedCoversTheWorkAreaTwoScaledPixelsHigher) {
  for (int dpi : {96, 144}) {
    CDPI::GetInstance()->InitWithScreenDpi(dpi, dpi);
    SkinWnd wnd;
    HWND hwnd = Open(&wnd);
    ASSERT_NE(hwnd, nullptr);
    const RECT work = WorkArea(hwnd);
    const int lift = dpi == 96 ? 2 : 3;
    MINMAXINFO info{};
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMaxPosition.x, work.left);
    EXPECT_EQ(info.ptMaxPosition.y, work.top - lift);
    EXPECT_EQ(info.ptMaxTrackSize.x, work.right - work.left);
    EXPECT_EQ(info.ptMaxTrackSize.y, work.bottom - work.top + lift);

    // The system also caps the size at the screen (the default maximised size of a window
    // without a frame), which the work area of Xvfb's one monitor fills.
    ShowWindow(hwnd, SW_MAXIMIZE);
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    const int height = std::min<int>(work.bottom - work.top + lift, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(rc.left, work.left) << dpi;
    EXPECT_EQ(rc.top, work.top - lift) << dpi;
    EXPECT_EQ(rc.right, work.right) << dpi;
    EXPECT_EQ(rc.bottom, work.top - lift + height) << dpi;
  }
}

TEST_F(WindowImplBaseTest, DoubleClickOnTheCaptionSwapsMaximiseAndRestore) {
  SkinWnd wnd;
  HWND hwnd = Open(&wnd, 300, 200, WS_POPUP | WS_VISIBLE | WS_MAXIMIZEBOX);
  ASSERT_NE(hwnd, nullptr);
  CControlUI* max = wnd.GetPaintManager().FindControl(u"maxbtn");
  CControlUI* restore = wnd.GetPaintManager().FindControl(u"restorebtn");
  ASSERT_NE(max, nullptr);
  ASSERT_NE(restore, nullptr);
  auto double_click = [hwnd] {
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    const LPARAM at = MAKELPARAM(rc.left + 100, rc.top + 15);
    const LRESULT hit = SendMessageW(hwnd, WM_NCHITTEST, 0, at);
    ASSERT_EQ(hit, HTCAPTION);
    SendMessageW(hwnd, WM_NCLBUTTONDBLCLK, hit, at);
  };
  double_click();
  EXPECT_TRUE(IsZoomed(hwnd));
  EXPECT_FALSE(max->IsVisible());
  EXPECT_TRUE(restore->IsVisible());
  double_click();
  EXPECT_FALSE(IsZoomed(hwnd));
  EXPECT_TRUE(max->IsVisible());
  EXPECT_FALSE(restore->IsVisible());
}

// Skin types 2 and 4 open the zip package before the layout is built; a type-4 window whose
// resource is missing stays empty.
TEST_F(WindowImplBaseTest, ZipSkinTypesOpenTheirPackageOrLeaveTheWindowEmpty) {
  {
    // The package is process-wide: earlier cases of the same process may have opened one.
    void* const open_before = CPaintManagerUI::GetResourceZipHandle();
    SkinWnd wnd;
    wnd.skin_type = 4;
    wnd.resource_id = u"NOSUCHZIP";
    ASSERT_NE(Open(&wnd), nullptr);
    EXPECT_EQ(wnd.GetPaintManager().GetRoot(), nullptr);
    EXPECT_FALSE(wnd.IsCreated());
    EXPECT_TRUE(wnd.notified.empty());
    EXPECT_EQ(CPaintManagerUI::GetResourceZipHandle(), open_before) << "no package opened";
    EXPECT_TRUE(g_boxes.empty()) << "an empty window is not a failed layout";
  }
  pavoke::testing::TempDir dir;
  const std::vector<uint8_t>& archive = pavoke::testing::SmallZip();
  pavoke::testing::WriteFile(dir.path() / "skin.zip", std::string(archive.begin(), archive.end()));
  const CUiString zip_path = (dir.win() + u"\\skin.zip").c_str();
  {
    SkinWnd wnd;
    wnd.skin_type = 2;
    wnd.zip_file = zip_path;
    ASSERT_NE(Open(&wnd), nullptr);
    EXPECT_TRUE(wnd.IsCreated());
    EXPECT_EQ(CPaintManagerUI::GetResourceZip(), zip_path);
    ASSERT_NE(CPaintManagerUI::GetResourceZipHandle(), nullptr);
    EXPECT_EQ(unzLocateFile(CPaintManagerUI::GetResourceZipHandle(), "a.txt", 0), UNZ_OK);
  }
  {
    SkinWnd wnd;
    wnd.skin_type = 4;
    wnd.resource_id = u"SKINZIP";
    ASSERT_NE(Open(&wnd), nullptr);
    EXPECT_TRUE(wnd.IsCreated());
    EXPECT_NE(wnd.GetPaintManager().GetRoot(), nullptr);
    EXPECT_EQ(CPaintManagerUI::GetResourceZip(), CUiString(u"membuffer"));
    ASSERT_NE(CPaintManagerUI::GetResourceZipHandle(), nullptr);
    EXPECT_EQ(unzLocateFile(CPaintManagerUI::GetResourceZipHandle(), "a.txt", 0), UNZ_OK);
  }
}

TEST_F(WindowImplBaseTest, EscClosesWithOneAndEnterDoesNothing) {
  SkinWnd wnd;
  HWND hwnd = Open(&wnd);
  ASSERT_NE(hwnd, nullptr);
  PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 0);
  PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(wnd.ShowModal(), 1u);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowImplBaseTest, CaptionButtonClicksAndTheNotificationMaps) {
  MappedWnd wnd;
  HWND hwnd = Open(&wnd, 300, 200, WS_POPUP | WS_VISIBLE | WS_MAXIMIZEBOX);
  ASSERT_NE(hwnd, nullptr);
  CPaintManagerUI& pm = wnd.GetPaintManager();
  CControlUI* title = pm.FindControl(u"title");
  CControlUI* max = pm.FindControl(u"maxbtn");
  ASSERT_NE(title, nullptr);
  // The derived map: the named entry for its control, the general one for others, then
  // the WPARAM/LPARAM form.
  pm.SendNotify(title, u"selectchanged");
  pm.SendNotify(max, u"selectchanged");
  pm.SendNotify(max, u"valuechanged", 7, 9);
  EXPECT_EQ(wnd.log, (std::vector<std::string>{"named title", "any maxbtn", "value 7,9"}));
  // "click" falls through to the base's map.
  pm.SendNotify(max, u"click");
  EXPECT_EQ(wnd.clicked, std::vector<std::string>{"maxbtn"});
  EXPECT_TRUE(IsZoomed(hwnd));
  EXPECT_TRUE(pm.FindControl(u"restorebtn")->IsVisible());

  // A notification for a virtual window goes to its pump first.
  PagePump page;
  ASSERT_TRUE(wnd.AddVirtualWnd(u"page", &page));
  EXPECT_FALSE(wnd.AddVirtualWnd(u"page", &page));
  UiNotification msg;
  msg.sType = u"click";
  msg.sVirtualWnd = u"PAGE";
  msg.pSender = title;
  wnd.Notify(msg);
  EXPECT_EQ(page.clicks, 1);
  EXPECT_EQ(wnd.clicked.size(), 1u);
  EXPECT_TRUE(wnd.RemoveVirtualWnd(u"page"));

  pm.SendNotify(pm.FindControl(u"closebtn"), u"click");
  MSG posted{};
  ASSERT_TRUE(PeekMessageW(&posted, hwnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  EXPECT_EQ(posted.wParam, 1u);
}

TEST_F(WindowImplBaseTest, OpenModalChildrenRefuseTheCloseUntilForced) {
  SkinWnd owner;
  HWND hwnd = Open(&owner);
  ASSERT_NE(hwnd, nullptr);
  SkinWnd child;
  owner.GetModalChildSet()->Add(&child);
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(hwnd));
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(IsWindow(hwnd));
  owner.ForceClose(1);
  Pump(50);
  EXPECT_FALSE(IsWindow(hwnd));
}

// The thread's view of the left button, which the selection reads through GetKeyState.
void SetLeftButton(bool down) {
  BYTE keys[256];
  ASSERT_TRUE(GetKeyboardState(keys));
  keys[VK_LBUTTON] = down ? 0x80 : 0;
  ASSERT_TRUE(SetKeyboardState(keys));
}

TEST_F(WindowImplBaseTest, ALeftButtonDragWhereTheWindowAllowsItBecomesARegionSelection) {
  SkinWnd wnd;
  wnd.select_from_body = true;
  HWND hwnd = Open(&wnd);
  ASSERT_NE(hwnd, nullptr);
  SetLeftButton(true);
  // Refused in the caption, started in the body.
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 10));
  EXPECT_FALSE(wnd.GetPaintManager().HasRegionSelectionManager());
  SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(50, 10));
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 40));
  RegionSelectionManager* selection = wnd.GetPaintManager().GetRegionSelectionManager();
  EXPECT_TRUE(selection->IsActive());
  SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 100));
  EXPECT_TRUE(selection->IsDragging());
  const RECT r = selection->GetSelectionRect();
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.right, 120);
  EXPECT_EQ(r.bottom, 100);
  SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(120, 100));
  EXPECT_FALSE(selection->IsActive());
  // The focus going away also ends one.
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 40));
  EXPECT_TRUE(selection->IsActive());
  SendMessageW(hwnd, WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(selection->IsActive());
  SetLeftButton(false);
}

TEST_F(WindowImplBaseTest, WmGetObjectAnswersWithTheWindowsAccessibleRoot) {
  SkinWnd wnd;
  HWND hwnd = Open(&wnd);
  ASSERT_NE(hwnd, nullptr);
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  IAccessible* root = nullptr;
  ASSERT_EQ(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                       reinterpret_cast<void**>(&root)),
            S_OK);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(wnd.GetPaintManager().IsAxActive());
  root->Release();
  // An id no control registered goes to the default procedure.
  EXPECT_EQ(SendMessageW(hwnd, WM_GETOBJECT, 0, 12345), 0);
  CoUninitialize();
}

// The window as Xvfb shows it, against the picture its layout and region describe.
TEST_F(WindowImplBaseTest, AScreenshotMatchesTheLayoutsColoursInsideTheRoundRegion) {
  // Away from the other tests that read the screen (the paint manager's at 900,700 and the rich
  // edit's at 560,700), which run beside it on the same display.
  constexpr int kLeft = 300, kTop = 860, kW = 200, kH = 120;
  SkinWnd wnd;
  HWND hwnd = Open(&wnd, kLeft, kTop);
  ASSERT_NE(hwnd, nullptr);
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
  GdiFlush();
  Pump(50);
  ASSERT_TRUE(pavoke::testing::WaitForScreenColour("the window's body on the screen",
                                                   kLeft + kW / 2, kTop + kH / 2, kBody, 8));

  const pavoke::testing::ScreenCapture shot(kLeft, kTop, kW, kH);
  const pavoke::testing::PixelView& view = shot.view();
  const auto file = shot.SaveArtefact("skinned_window.png");

  // The expected picture: the bar with the title (0..80) and the spacer (80..140), the two
  // visible buttons (the restore button is hidden) from 140 on, and the body; pixels outside
  // the round region are not the window's.
  HRGN region = CreateRoundRectRgn(0, 0, kW + 1, kH + 1, 16, 16);
  int inside = 0, wrong = 0, outside_window_colour = 0, outside = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const uint32_t got = pavoke::testing::PixelAt(view, x, y);
      if (!PtInRegion(region, x, y)) {
        ++outside;
        if (pavoke::testing::ColorsNear(got, y < 30 ? kBar : kBody, 8)) ++outside_window_colour;
        continue;
      }
      uint32_t want = kBody;
      if (y < 30) want = x >= 140 ? kButton : kBar;
      ++inside;
      if (!pavoke::testing::ColorsNear(got, want, 8)) ++wrong;
    }
  }
  DeleteObject(region);
  // Anti-aliasing is not used, so the tolerance only absorbs the edge of the region.
  EXPECT_LE(wrong, inside / 100) << "of " << inside << ", see " << file;
  EXPECT_GT(outside, 0);
  EXPECT_LE(outside_window_colour, outside / 4) << "the corners show the window, see " << file;
}

TEST_F(WindowImplBaseTest, TheShadowWindowPaintsOnlyAfterItsTimerWithARedrawPending) {
  SkinWnd wnd;
  wnd.UseShadow();
  HWND hwnd = Open(&wnd);
  ASSERT_NE(hwnd, nullptr);
  CBaseShadowWindowWnd* shadow = wnd.GetShadowWindow();
  ASSERT_NE(shadow, nullptr);
  HWND shadow_hwnd = shadow->GetHWND();
  char16_t cls[32] = {};
  GetClassNameW(shadow_hwnd, cls, 32);
  EXPECT_EQ(std::u16string(cls), u"UIShadow");
  EXPECT_EQ(GetWindow(hwnd, GW_OWNER), shadow_hwnd);
  EXPECT_NE(GetWindowLongW(shadow_hwnd, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  EXPECT_NE(GetWindowLongW(shadow_hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE, 0);
  EXPECT_NE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  // Sized with the window, but not drawn before the timer.
  RECT srect{};
  GetWindowRect(shadow_hwnd, &srect);
  EXPECT_EQ(srect.right - srect.left, 200);
  EXPECT_EQ(srect.bottom - srect.top, 120);
  EXPECT_TRUE(shadow->NeedsRedraw());
  EXPECT_FALSE(shadow->IsDrawnOnce());
  Pump(100);
  EXPECT_TRUE(shadow->IsDrawnOnce());
  EXPECT_FALSE(shadow->NeedsRedraw());
  // After the first paint a new size repaints at once.
  SetWindowPos(hwnd, nullptr, 0, 0, 220, 130, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(shadow_hwnd, &srect);
  EXPECT_EQ(srect.right - srect.left, 220);
  EXPECT_FALSE(shadow->NeedsRedraw());
  // The shadow moves with the window and closes with it.
  SetWindowPos(hwnd, nullptr, 320, 210, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(shadow_hwnd, &srect);
  EXPECT_EQ(srect.left, 320);
  EXPECT_EQ(srect.top, 210);
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  Pump(50);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(IsWindow(shadow_hwnd));
  EXPECT_EQ(wnd.GetShadowWindow(), nullptr);
}

// Paints every image description as one opaque colour straight into the DIB selected into
// the device context (GDI itself would leave alpha 0, which a per-pixel-alpha window hides).
class SolidImageHelpers : public NullGdiHelpers {
 public:
  static constexpr uint32_t kColor = 0xFFC03020;
  bool DrawImageString(HDC dc, CPaintManagerUI*, const RECT&, const RECT&,
                       const ThemeImageValue& image, const char16_t*) override {
    images.push_back(image.GetImage().ToUtf8());
    DIBSECTION dib{};
    if (GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof(dib), &dib) != sizeof(dib)) {
      return false;
    }
    auto* px = static_cast<uint32_t*>(dib.dsBm.bmBits);
    for (int i = 0; i < dib.dsBm.bmWidth * dib.dsBm.bmHeight; ++i) px[i] = kColor;
    return true;
  }
  std::vector<std::string> images;
};

uint32_t ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// On the screen: nothing of the image before the timer, the image once it fired.
TEST_F(WindowImplBaseTest, UIShadowShowsItsImageOnlyAfterTheTimer) {
  // Away from the centre, where the other tests' centred dialogs and message boxes show on the
  // same display (a window another process maps later covers this one, topmost or not), and
  // from the other tests that read the screen.
  constexpr int kLeft = 960, kTop = 880;
  SolidImageHelpers helpers;
  SetControlGdiHelpers(&helpers);
  const uint32_t before = ScreenPixel(kLeft + 20, kTop + 20);
  ASSERT_FALSE(pavoke::testing::ColorsNear(before, SolidImageHelpers::kColor, 8));
  auto* shadow = new CBaseShadowWindowWnd;
  shadow->SetShadowImage(u"file='shadow.png' corner='8,8,8,8'");
  HWND hwnd = shadow->Create(nullptr, u"", WS_POPUP | WS_VISIBLE,
                             WS_EX_LAYERED | WS_EX_NOACTIVATE | WS_EX_TOPMOST, kLeft, kTop, 60, 40);
  ASSERT_NE(hwnd, nullptr);
  GdiFlush();
  EXPECT_TRUE(helpers.images.empty());
  EXPECT_FALSE(pavoke::testing::ColorsNear(ScreenPixel(kLeft + 20, kTop + 20),
                                           SolidImageHelpers::kColor, 8));
  // The timer fires when this thread next takes its messages, the X server shows the layered
  // window's pixels later still: each waited for itself.
  ASSERT_TRUE(pavoke::testing::WaitFor("the redraw timer's paint", std::chrono::seconds(10), [&] {
    Pump(5);
    return !helpers.images.empty();
  }));
  EXPECT_EQ(helpers.images, std::vector<std::string>{"file='shadow.png' corner='8,8,8,8'"});
  EXPECT_TRUE(pavoke::testing::WaitForScreenColour("the shadow's image on the screen", kLeft + 20,
                                                   kTop + 20, SolidImageHelpers::kColor, 8));
  EXPECT_TRUE(shadow->IsDrawnOnce());
  // The timer is gone: no further paint without a new size.
  EXPECT_FALSE(KillTimer(hwnd, CBaseShadowWindowWnd::kRedrawTimerId));
  Pump(50);
  EXPECT_EQ(helpers.images.size(), 1u);
  DestroyWindow(hwnd);  // deletes the object
  SetControlGdiHelpers(nullptr);
}

// A skin may ask for any size and corner: the largest ones open, clamped to what the display
// server takes, and the window paints and answers.
TEST_F(WindowImplBaseTest, TheLargestSizeAndRoundCornerOpenClamped) {
  struct Case {
    const char* window;
    const char* root;
  };
  const Case cases[] = {
      {R"(size="2147483647,2147483647" roundcorner="2147483647,2147483647")", ""},
      {R"(size="2147483647,2147483647" roundcorner="16,16" mininfo="2147483647,2147483647")",
       R"(width="2147483647" height="2147483647")"},
      {R"(size="200,120" roundcorner="2147483647,2147483647" maxinfo="2147483647,2147483647")", ""},
  };
  for (const Case& c : cases) {
    g_files[u"skin.xml"] = std::string("<Window ") + c.window +
                           "><VerticalLayout bkcolor=\"#FF2060C0\" " + c.root + "/></Window>";
    SkinWnd wnd;
    HWND hwnd = Open(&wnd, 0, 0);
    ASSERT_NE(hwnd, nullptr) << c.window;
    Pump(50);
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    EXPECT_GT(rc.right - rc.left, 0) << c.window;
    EXPECT_LE(rc.right - rc.left, CPaintManagerUI::MaxWindowExtent()) << c.window;
    EXPECT_LE(rc.bottom - rc.top, CPaintManagerUI::MaxWindowExtent()) << c.window;
    const SIZE round = wnd.GetPaintManager().GetRoundCorner();
    EXPECT_LE(round.cx, CPaintManagerUI::MaxWindowExtent()) << c.window;
    EXPECT_LE(round.cy, CPaintManagerUI::MaxWindowExtent()) << c.window;
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &answer), 0) << c.window;
    DestroyWindow(hwnd);
  }
}

}  // namespace
}  // namespace UiLib
