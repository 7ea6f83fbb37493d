/*
 * Exercises CWindowWnd against real Win32 windows: how an object and its HWND are bound and
 * released, closing, superclassing, failed creation and positioning, plus the engine log's length
 * limit. The fixture routes log lines into a shared vector emptied before each test, so a test can
 * check what was logged or that nothing was. Test windows answer WM_USER + 1 with 77, which shows
 * that a message sent to the HWND reached the object's HandleMessage. OnFinalMessage overrides
 * record the end of a window's life; in the failure test they also delete the object, whose memory
 * is then checked through KeptBlocks.
 */
#include <gtest/gtest.h>

#include "ui/UiLib/Core/window/window_wnd.h"

#include <string>
#include <vector>

#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/testing/kept_blocks.h"

namespace UiLib {
namespace {

struct LoggedLine {
  int level;
  std::string file;
  int line;
  std::string function, tag, message;
};
// Global because the log callback is a plain function with no context argument.
std::vector<LoggedLine> g_lines;

// The text is copied into owned strings, so entries stay readable after the call. All four
// pointers must be non-null, since a std::string is built from each.
void CaptureLine(int level, const char* file, int line, const char* function, const char* tag,
                 const char* message) {
  g_lines.push_back({level, file, line, function, tag, message});
}

class TestWnd : public CWindowWnd {
 public:
  const char16_t* GetWindowClassName() const override { return u"UiLibTestWnd"; }
  // 77 differs from the 0 that default processing returns for an unhandled message, so the reply
  // itself proves the override ran.
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg == WM_USER + 1) {
      ++user_messages;
      return 77;
    }
    return CWindowWnd::HandleMessage(msg, wparam, lparam);
  }
  // Keeps the handle from the argument, because GetHWND() is already null once destruction is
  // over. It doesn't delete the object: the tests hold these on the stack.
  void OnFinalMessage(HWND hwnd) override {
    ++final_messages;
    final_hwnd = hwnd;
  }
  int user_messages = 0;
  int final_messages = 0;
  HWND final_hwnd = nullptr;
};

class SuperEdit : public TestWnd {
 public:
  const char16_t* GetWindowClassName() const override { return u"UiLibTestSuperEdit"; }
  const char16_t* GetSuperClassName() const override { return u"Edit"; }
};

class WindowWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    g_lines.clear();
    EngineLogSink::Get()->SetCallback(CaptureLine);
  }
  void TearDown() override { EngineLogSink::Get()->SetCallback(nullptr); }
};

TEST_F(WindowWndTest, BindsObjectAndWindowUntilFinalMessage) {
  TestWnd wnd;
  HWND hwnd = wnd.Create(nullptr, u"t", WS_POPUP, 0, 0, 0, 10, 10);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(wnd.GetHWND(), hwnd);
  EXPECT_EQ(CWindowWnd::FindWindowObject(hwnd), &wnd);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&wnd));
  // One message goes by handle and one through the object; both must reach the same HandleMessage,
  // hence the count of 2.
  EXPECT_EQ(SendMessageW(hwnd, WM_USER + 1, 0, 0), 77);
  EXPECT_EQ(wnd.SendMessage(WM_USER + 1), 77);
  EXPECT_EQ(wnd.user_messages, 2);

  // A second object of the same class: the registration already exists and counts as done.
  TestWnd other;
  ASSERT_NE(other.Create(nullptr, u"u", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  EXPECT_EQ(CWindowWnd::FindWindowObject(other.GetHWND()), &other);

  // DestroyWindow delivers its messages before it returns, so the checks below need no message
  // loop.
  DestroyWindow(hwnd);
  EXPECT_EQ(wnd.final_messages, 1);
  EXPECT_EQ(wnd.final_hwnd, hwnd);
  EXPECT_EQ(wnd.GetHWND(), nullptr);
  EXPECT_EQ(CWindowWnd::FindWindowObject(hwnd), nullptr);
  EXPECT_TRUE(g_lines.empty());
  DestroyWindow(other.GetHWND());
}

TEST_F(WindowWndTest, CloseOnADestroyedWindowPostsNothing) {
  TestWnd wnd;
  HWND hwnd = wnd.Create(nullptr, u"t", WS_POPUP, 0, 0, 0, 10, 10);
  ASSERT_TRUE(wnd.Close(5));
  MSG msg;
  // Close only posts WM_CLOSE. Taking it off the queue here lets the test read the code in wParam
  // and keeps the window alive until the explicit destroy.
  ASSERT_TRUE(PeekMessageW(&msg, hwnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 5u);
  DestroyWindow(hwnd);
  EXPECT_FALSE(wnd.Close(6));
  EXPECT_FALSE(wnd.ForceClose(6));
  // A null window searches the thread's whole queue, including messages posted to no window, which
  // is where a post with a null handle would land.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

TEST_F(WindowWndTest, ForeignUserDataIsLoggedOnceAndTheRegisteredObjectWins) {
  TestWnd wnd;
  HWND hwnd = wnd.Create(nullptr, u"t", WS_POPUP, 0, 0, 0, 10, 10);
  int foreign = 0;
  // Overwrites the slot that normally holds the object's pointer with the address of a plain int.
  // Replies of 77 then show that dispatch didn't rely on that slot.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&foreign));
  EXPECT_EQ(SendMessageW(hwnd, WM_USER + 1, 0, 0), 77);
  EXPECT_EQ(SendMessageW(hwnd, WM_USER + 1, 0, 0), 77);
  EXPECT_EQ(wnd.user_messages, 2);
  // Two messages met the wrong pointer, yet only one line may appear.
  ASSERT_EQ(g_lines.size(), 1u);
  const LoggedLine& line = g_lines[0];
  EXPECT_EQ(line.level, 4);
  EXPECT_EQ(line.file, "UiLib\\Core\\UIBase");
  EXPECT_EQ(line.line, 163);
  EXPECT_EQ(line.function, "UiLib::LogWindowPtrErrorOnlyOnce");
  EXPECT_EQ(line.tag, "WindowPtrWrong");
  // %x prints 32 bits, so handles and pointers are cut to their low half first: 0x7ff612345678
  // would appear as 0x12345678.
  char want[256];
  snprintf(want, sizeof(want),
           "window ptr is wrong HWND : 0x%x,window ptr : 0x%x , correct window ptr is 0x%x , "
           "window class name : UiLibTestWnd",
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(hwnd)),
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(&foreign)),
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(&wnd)));
  EXPECT_EQ(line.message, want);
  DestroyWindow(hwnd);
  EXPECT_EQ(wnd.final_messages, 1);
}

TEST_F(WindowWndTest, SuperClassKeepsTheSystemProcedure) {
  SuperEdit edit;
  HWND hwnd = edit.Create(nullptr, u"initial", WS_POPUP, 0, 0, 0, 100, 20);
  ASSERT_NE(hwnd, nullptr);
  // The binding is the process's own: no window property another process could write.
  EXPECT_EQ(GetPropW(hwnd, u"WndX"), nullptr);
  EXPECT_EQ(CWindowWnd::FindWindowObject(hwnd), nullptr);  // no registry entry
  // Setting and reading text falls through the override to the base class and must still work,
  // while WM_USER + 1 is answered by the object itself.
  SetWindowTextW(hwnd, u"typed");
  char16_t text[32] = {};
  GetWindowTextW(hwnd, text, 32);
  EXPECT_EQ(std::u16string(text), u"typed");
  EXPECT_EQ(SendMessageW(hwnd, WM_USER + 1, 0, 0), 77);
  DestroyWindow(hwnd);
  EXPECT_EQ(edit.final_messages, 1);
  EXPECT_EQ(edit.GetHWND(), nullptr);
}

// The ways a creation fails, before and after the window exists.
enum class Failure {
  kRefusedAtNcCreate,
  kRefusedAtCreate,
  // Inside its WM_CREATE the window's owner goes, and the window with it; then it refuses.
  kOwnerGoesInsideCreate,
  // The parent handle is already destroyed when Create is called, so no message reaches the
  // object.
  kParentIsGone,
  kNoSuchSystemClass,
};

// These live outside FailingWnd because the object is deleted before Create returns to the test.
int g_final_messages = 0;
HWND g_final_hwnd = nullptr;
HWND g_nc_created = nullptr;

// Deletes itself in its final message, as the engine's dialogs and popups do.
class FailingWnd : public CWindowWnd {
 public:
  // Puts the object's memory under KeptBlocks, which lets the test ask about a block after its
  // delete.
  KEPT_BLOCKS_ALLOCATION()
  explicit FailingWnd(Failure failure) : failure_(failure) {}
  const char16_t* GetWindowClassName() const override {
    return failure_ == Failure::kNoSuchSystemClass ? u"UiLibTestNoSuper" : u"UiLibTestFailing";
  }
  const char16_t* GetSuperClassName() const override {
    return failure_ == Failure::kNoSuchSystemClass ? u"UiLibNoSuchSystemClass" : nullptr;
  }
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg == WM_NCCREATE) {
      // Stays null when creation fails before any window exists, which is how the test tells the
      // two kinds of failure apart.
      g_nc_created = hwnd_;
      if (failure_ == Failure::kRefusedAtNcCreate) return FALSE;
    }
    if (msg == WM_CREATE && failure_ == Failure::kRefusedAtCreate) return -1;
    if (msg == WM_CREATE && failure_ == Failure::kOwnerGoesInsideCreate) {
      // Destroying an owner destroys its owned windows too, so this window is gone before the
      // handler returns. No member is used after the call, since the object may have been deleted
      // by then.
      DestroyWindow(GetWindow(hwnd_, GW_OWNER));
      return -1;
    }
    return CWindowWnd::HandleMessage(msg, wparam, lparam);
  }
  void OnFinalMessage(HWND hwnd) override {
    ++g_final_messages;
    g_final_hwnd = hwnd;
    // Requires an object made with new, and must stay last because no member may be used
    // afterwards.
    delete this;
  }

 private:
  Failure failure_;
};

// Each way, again and again: the object has its final message once, is deleted once and never
// written after, and neither the window nor its binding stays; the class still makes windows.
TEST_F(WindowWndTest, EveryFailedCreationEndsItsObjectOnceAndTouchesItNoMore) {
  struct Case {
    const char* name;
    Failure failure;
    bool window_existed;
  };
  const Case cases[] = {
      {"refused at WM_NCCREATE", Failure::kRefusedAtNcCreate, true},
      {"refused at WM_CREATE", Failure::kRefusedAtCreate, true},
      {"owner gone inside WM_CREATE", Failure::kOwnerGoesInsideCreate, true},
      {"parent gone", Failure::kParentIsGone, false},
      {"no such system class", Failure::kNoSuchSystemClass, false},
  };
  testing::KeptBlocks& blocks = testing::KeptBlocks::Get();
  blocks.Clear();
  for (const Case& c : cases) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      HWND parent = nullptr;
      DWORD style = WS_POPUP;
      if (c.failure == Failure::kParentIsGone) {
        parent = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        DestroyWindow(parent);
        style = WS_CHILD;
      } else if (c.failure == Failure::kOwnerGoesInsideCreate) {
        // For a WS_POPUP window the parent argument becomes its owner, which the WM_CREATE handler
        // looks up with GW_OWNER.
        parent = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
      }
      g_final_messages = 0;
      g_final_hwnd = nullptr;
      g_nc_created = nullptr;
      // The count before the allocation is the index of the next block: with 3 kept, the new
      // object is block 3 and the count becomes 4.
      const size_t block = blocks.Count();
      auto* wnd = new FailingWnd(c.failure);
      // The object deletes itself during this call, so wnd must not be used again.
      EXPECT_EQ(wnd->Create(parent, u"f", style, 0, 0, 0, 10, 10), nullptr);
      ASSERT_EQ(blocks.Count(), block + 1);
      EXPECT_EQ(g_final_messages, 1);
      EXPECT_EQ(blocks.Deletes(block), 1);
      EXPECT_TRUE(blocks.Untouched(block));
      EXPECT_EQ(g_nc_created != nullptr, c.window_existed);
      // Covers both kinds of failure: the same handle if a window existed, null on both sides if
      // not.
      EXPECT_EQ(g_final_hwnd, g_nc_created);
      if (g_nc_created != nullptr) {
        EXPECT_FALSE(IsWindow(g_nc_created));
        EXPECT_EQ(CWindowWnd::FindWindowObject(g_nc_created), nullptr);
      }
      // Only an owner that outlived the attempt needs destroying; normally the WM_CREATE handler
      // has already done it.
      if (parent != nullptr && IsWindow(parent)) DestroyWindow(parent);
    }
  }
  EXPECT_EQ(FindWindowExW(nullptr, nullptr, u"UiLibTestFailing", nullptr), nullptr);
  blocks.Clear();
  // The creations that failed left no frame behind: the next window binds its own object.
  TestWnd wnd;
  HWND hwnd = wnd.Create(nullptr, u"t", WS_POPUP, 0, 0, 0, 10, 10);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(CWindowWnd::FindWindowObject(hwnd), &wnd);
  EXPECT_EQ(SendMessageW(hwnd, WM_USER + 1, 0, 0), 77);
  DestroyWindow(hwnd);
  EXPECT_EQ(wnd.final_messages, 1);
}

TEST_F(WindowWndTest, CenterAndMoveRelative) {
  TestWnd wnd;
  HWND hwnd = wnd.Create(nullptr, u"t", WS_POPUP, 0, 0, 0, 200, 100);
  wnd.CenterWindow();
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  // Half of the 200 by 100 size is taken from the middle of the work area: for one spanning 0 to
  // 1920 across, left is 960 - 100 = 860.
  EXPECT_EQ(rc.left, (info.rcWork.left + info.rcWork.right) / 2 - 100);
  EXPECT_EQ(rc.top, (info.rcWork.top + info.rcWork.bottom) / 2 - 50);

  TestWnd other;
  HWND other_hwnd = other.Create(nullptr, u"o", WS_POPUP, 0, 100, 150, 50, 50);
  // The offset counts from the other window's top left corner: 100 + 10 = 110 and 150 + 20 = 170,
  // with the width unchanged.
  wnd.MoveRelative(other_hwnd, 10, 20);
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.left, 110);
  EXPECT_EQ(rc.top, 170);
  EXPECT_EQ(rc.right - rc.left, 200);
  // Without a reference window the left edge must stay where it was.
  wnd.MoveRelative(nullptr, 1, 1);
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.left, 110);
  DestroyWindow(other_hwnd);
  DestroyWindow(hwnd);
}

TEST_F(WindowWndTest, EngineLogCutsLongMessages) {
  // Must be longer than kMessageBytes for the cut to happen; the size expected below leaves one
  // byte for the terminator.
  const std::string long_message(5000, 'x');
  EngineLog(2, __FILE__, __LINE__, "Test", "Tag", "%s", long_message.c_str());
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0].message.size(), EngineLogSink::kMessageBytes - 1);
  EXPECT_EQ(g_lines[0].level, 2);
}

}  // namespace
}  // namespace UiLib
