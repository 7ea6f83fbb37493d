// The progress dialog and its animated bar under Wine: the full-dump thread closes the dialog,
// and each frame of the bar stays for its own delay.
#include <gtest/gtest.h>

#include "reporter/dialogs/progress_dialog_win.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "reporter/dialogs/tests/dialog_test_support_win.h"
#include "reporter/flow/bug_report_info.h"
#include "testing/wait.h"

namespace pavoke::reporter {
namespace {

const WCHAR* const kDialogType = MAKEINTRESOURCEW(5);  // RT_DIALOG

using namespace dialog_testing;

// The full dump lasts until the test has looked at the dialog and lets it end.
class SlowFullDump : public PendingSteps {
 public:
  ~SlowFullDump() override { CloseHandle(finish); }
  bool WriteDump(CBugReportInfo&, DumpKind kind) override {
    if (kind == DumpKind::kFull) {
      ++full_dumps;
      WaitForSingleObject(finish, pavoke::testing::ScaledMs(60000));
      ended_at = GetTickCount64();
    }
    return true;
  }
  std::atomic<int> full_dumps{0};
  std::atomic<ULONGLONG> ended_at{0};
  HANDLE finish = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

TEST(ProgressDialog, Dialog137AnimatesAndClosesWhenTheFullDumpThreadEnds) {
  ASSERT_NE(FindResourceW(DialogModule(), MAKEINTRESOURCEW(kProgressDialogId), kDialogType),
            nullptr);
  GdiplusSession gdiplus;
  SlowFullDump steps;
  CBugReportInfo info(steps, FlowSettings::Defaults());
  ASSERT_EQ(ProcessState().full_dump_thread.load(), nullptr);
  bool animating = false;
  bool buttons_hidden = false;
  bool open_while_dumping = false;
  bool screenshot = false;
  ULONGLONG closed_at = 0;
  {
    DialogDriver driver([&](HWND dialog) {
      auto* progress = static_cast<ProgressDialog*>(CurrentDialogObject());
      animating = progress->animation() != nullptr && progress->animation()->running();
      buttons_hidden = !IsWindowVisible(GetDlgItem(dialog, IDOK)) &&
                       !IsWindowVisible(GetDlgItem(dialog, IDCANCEL));
      screenshot = !Screenshot(dialog, "progress_dialog").empty();
      open_while_dumping = IsWindowVisible(dialog) && steps.full_dumps == 1;
      SetEvent(steps.finish);
    });
    ShowProgressDialog(u"\r\n正在生成完整的错误报告，请稍候...");
    closed_at = GetTickCount64();
  }
  EXPECT_TRUE(animating);
  EXPECT_TRUE(buttons_hidden);
  EXPECT_TRUE(open_while_dumping);
  EXPECT_TRUE(screenshot);
  // Open for as long as the dump, and closed after it (both times from one clock): by the
  // dump's end, since the dumps' bound lies far past the test's own limit.
  ASSERT_NE(steps.ended_at.load(), 0u) << "the dump never ended";
  EXPECT_GE(closed_at, steps.ended_at.load());
  std::printf("closed %llu ms after the dump's end\n",
              static_cast<unsigned long long>(closed_at - steps.ended_at.load()));
  HANDLE thread = ProcessState().full_dump_thread.exchange(nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_EQ(steps.full_dumps, 1);
}

TEST(ProgressDialog, AHeldFullDumpKeepsTheDialogOnlyForTheDumpsBound) {
  GdiplusSession gdiplus;
  SlowFullDump steps;
  FlowSettings settings = FlowSettings::Defaults();
  settings.dump_join_ms = 500;
  CBugReportInfo info(steps, settings);
  ASSERT_EQ(ProcessState().full_dump_thread.load(), nullptr);
  const ULONGLONG start = GetTickCount64();
  ShowProgressDialog(u"\r\n正在生成完整的错误报告，请稍候...");
  const ULONGLONG open_for = GetTickCount64() - start;
  // Closed at the bound, not by the dump, which still runs.
  EXPECT_GE(open_for, 500u);
  std::printf("open for %llu ms\n", static_cast<unsigned long long>(open_for));
  EXPECT_EQ(steps.ended_at.load(), 0u);
  SetEvent(steps.finish);
  HANDLE thread = ProcessState().full_dump_thread.exchange(nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  CloseHandle(thread);
}

TEST(GifAnimator, EachFrameIsDrawnOnceForItsOwnDelay) {
  GdiplusSession gdiplus;
  HWND window = CreateWindowExW(0, W(u"STATIC"), W(u""), WS_POPUP | WS_VISIBLE, 0, 0, 160, 20,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  struct Shown {
    size_t frame;
    uint32_t delay;
    DWORD tick;
  };
  std::mutex lock;
  std::vector<Shown> shown;
  {
    GifAnimator animator(u"GIF", 134);
    ASSERT_TRUE(animator.loaded());
    ASSERT_EQ(animator.frame_count(), 7u);
    // The wrapper's copy is a clone of the image, in GDI+'s own memory.
    ImageWrapper* copy = animator.Copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->image(), nullptr);
    EXPECT_NE(copy->image(), animator.image());
    EXPECT_EQ(copy->status(), 0);
    delete copy;
    animator.frame_shown = [&](size_t frame, uint32_t delay) {
      std::lock_guard<std::mutex> hold(lock);
      shown.push_back({frame, delay, GetTickCount()});
    };
    EXPECT_TRUE(animator.Animate(window, 0, 0, -1, -1));
    // A second call moves the drawing only.
    EXPECT_FALSE(animator.Animate(window, 5, 5, -1, -1));
    WaitUntil(
        [&] {
          std::lock_guard<std::mutex> hold(lock);
          return shown.size() >= 9;
        },
        5000);
    animator.Stop();
    EXPECT_FALSE(animator.running());
  }
  DestroyWindow(window);
  ASSERT_GE(shown.size(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(shown[i].frame, i % 7) << i;
    EXPECT_EQ(shown[i].delay, 120u) << i;  // the bar's frames carry 12 hundredths each
    if (i > 0) {
      EXPECT_GE(shown[i].tick - shown[i - 1].tick, 100u) << i;
    }
  }
}

TEST(GifAnimator, AMissingResourceDrawsNothing) {
  GdiplusSession gdiplus;
  GifAnimator animator(u"GIF", 999);
  EXPECT_FALSE(animator.loaded());
  EXPECT_FALSE(animator.Animate(nullptr, 0, 0, -1, -1));
  EXPECT_FALSE(animator.running());
}

}  // namespace
}  // namespace pavoke::reporter
