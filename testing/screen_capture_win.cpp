/*
 * Copies pixels from the screen or a window into memory and waits until the screen shows what a
 * test expects. Copy does the GDI work for ScreenCapture as well as for WaitForWindowOnScreen. The
 * latter compares the window's own picture with the screen, but only inside the rectangles
 * VisibleParts returns. Both waits peek at the calling thread's message queue before they capture
 * in a round, so they belong on the thread that owns the window.
 */
#include "testing/screen_capture_win.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "testing/wait.h"

namespace pavoke::testing {
namespace {

// Copies a rectangle of `source` into `out` (width * height pixels, top row first); false when
// no bitmap could be made for it.
bool Copy(HDC source, int left, int top, int width, int height, uint32_t* out) {
  HDC memory = CreateCompatibleDC(source);
  BITMAPINFO info{};
  // The negative height asks for a top-down bitmap; a positive one would store the bottom row
  // first. At 32 bits a pixel the rows have no padding, so one memcpy can take the whole picture.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP shot = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (shot != nullptr) {
    HGDIOBJ old = SelectObject(memory, shot);
    BitBlt(memory, 0, 0, width, height, source, left, top, SRCCOPY);
    // GDI may hold drawing calls back in a batch. The flush makes the BitBlt finish before its
    // bits are read directly.
    GdiFlush();
    std::memcpy(out, bits, static_cast<size_t>(width) * height * 4);
    // The bitmap has to leave the DC before it is deleted, as GDI does not delete one that is
    // still selected.
    SelectObject(memory, old);
    DeleteObject(shot);
  }
  DeleteDC(memory);
  return shot != nullptr;
}

// The parts of the window's rectangle on the screen that no window above it covers, in
// screen coordinates. Wine gives each top-level window a surface of its own and leaves the
// overlaps to the X server, so the window's own region does not say what covers it.
std::vector<RECT> VisibleParts(HWND window, const RECT& frame) {
  HRGN visible = CreateRectRgnIndirect(&frame);
  HRGN piece =
      CreateRectRgn(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                    GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                    GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN));
  // What lies beyond the virtual screen cannot be seen, so it is cut off first. `piece` is then
  // reused for each window above.
  CombineRgn(visible, visible, piece, RGN_AND);
  // Stacking order is followed among top-level windows, so a child window starts from its root.
  // GW_HWNDPREV leads upwards from there, towards the topmost window.
  HWND top = GetAncestor(window, GA_ROOT);
  for (HWND above = GetWindow(top, GW_HWNDPREV); above != nullptr;
       above = GetWindow(above, GW_HWNDPREV)) {
    RECT r{};
    if (!IsWindowVisible(above) || !GetWindowRect(above, &r)) continue;
    // A window above takes away its whole rectangle, even where its shape or transparency would
    // let something show through. That leaves fewer pixels to compare but adds no wrong ones.
    SetRectRgn(piece, r.left, r.top, r.right, r.bottom);
    CombineRgn(visible, visible, piece, RGN_DIFF);
  }
  DeleteObject(piece);
  std::vector<RECT> parts;
  // The first call only reports the size needed and the second fills the buffer. The data is a
  // header followed by nCount rectangles.
  const DWORD size = GetRegionData(visible, 0, nullptr);
  std::vector<uint8_t> bytes(size);
  auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
  if (size != 0 && GetRegionData(visible, size, data) == size) {
    const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
    parts.assign(rects, rects + data->rdh.nCount);
  }
  DeleteObject(visible);
  return parts;
}

// A window's DC (the screen's for null) for the length of one full expression.
struct Borrowed {
  explicit Borrowed(HWND w) : window(w), dc(w == nullptr ? GetDC(nullptr) : GetWindowDC(w)) {}
  // The destructor gives the DC back to the same window it came from, or to the screen for null.
  ~Borrowed() { ReleaseDC(window, dc); }
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;
  HWND window;
  HDC dc;
};

}  // namespace

// `pixels_` is sized before `view_` points into it and keeps its size afterwards, so the pointer
// stays valid within this object.
ScreenCapture::ScreenCapture(HDC source, int left, int top, int width, int height)
    : pixels_(static_cast<size_t>(width) * height) {
  view_ = {pixels_.data(), width, height, static_cast<size_t>(width) * 4};
  if (!Copy(source, left, top, width, height, pixels_.data())) {
    ADD_FAILURE() << "no DIB section of " << width << "x" << height << " to copy into";
  }
  // A GDI copy gives the fourth byte no dependable alpha. Setting it to 0xFF makes the pixels
  // opaque, so expected colours are written as 0xFFRRGGBB and WritePng does not turn them into
  // transparent black.
  for (uint32_t& p : pixels_) p |= 0xFF000000u;
}

// The temporary Borrowed lives until the delegated constructor returns, so the DC is valid
// throughout the copy and released right after it.
ScreenCapture::ScreenCapture(int left, int top, int width, int height)
    : ScreenCapture(Borrowed(nullptr).dc, left, top, width, height) {}

// A window DC starts at the corner of the whole window, so 0, 0 lies on its frame or caption, not
// in the client area.
ScreenCapture ScreenCapture::OfWindow(HWND window, int width, int height) {
  return ScreenCapture(Borrowed(window).dc, 0, 0, width, height);
}

std::filesystem::path ScreenCapture::SaveArtefact(const std::string& name) const {
  const auto file = std::filesystem::path(PAVOKE_TEST_TMP) / "artefacts" / name;
  std::filesystem::create_directories(file.parent_path());
  EXPECT_TRUE(WritePng(view_, file)) << file;
  return file;
}

::testing::AssertionResult WaitForScreenColour(std::string_view what, int x, int y, uint32_t colour,
                                               int tolerance) {
  uint32_t seen = 0;
  ::testing::AssertionResult shown = WaitFor(what, std::chrono::seconds(10), [&] {
    // Looking at an empty queue is when Wine hands this thread's window surfaces to the X
    // server; nothing is taken from it.
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    seen = ScreenCapture(x, y, 1, 1).at(0, 0);
    return ColorsNear(seen, colour, tolerance);
  });
  if (!shown) {
    std::ostringstream text;
    text << std::hex << " (the screen showed 0x" << seen << " at " << std::dec << x << "," << y
         << ")";
    shown << text.str();
  }
  return shown;
}

::testing::AssertionResult WaitForWindowOnScreen(std::string_view what, HWND window, int width,
                                                 int height) {
  if (!IsWindow(window)) return ::testing::AssertionFailure() << what << ": the window is gone";
  // Keeps the reason of a failed round for the message, so that a timeout can say what was wrong
  // and not merely that time ran out.
  std::string differed = "no part of the window was visible";
  ::testing::AssertionResult shown = WaitFor(what, std::chrono::seconds(10), [&] {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // hands the surfaces to the X server
    RECT frame{};
    if (!GetWindowRect(window, &frame)) {
      differed = "the window is gone";
      return false;
    }
    // The requested size is an upper limit: a window 300 wide is compared over 300 columns even if
    // 400 were asked for.
    const int w = std::min<int>(width, frame.right - frame.left);
    const int h = std::min<int>(height, frame.bottom - frame.top);
    if (w <= 0 || h <= 0) return false;
    std::vector<uint32_t> own(static_cast<size_t>(w) * h);
    HDC dc = GetWindowDC(window);
    const bool copied = Copy(dc, 0, 0, w, h, own.data());
    ReleaseDC(window, dc);
    const ScreenCapture screen(frame.left, frame.top, w, h);
    if (!copied) return false;
    bool compared = false;
    for (const RECT& part : VisibleParts(window, frame)) {
      // Turns screen coordinates into window coordinates and clips them to the captured area: with
      // the window at x = 100, a part from 150 to 300 covers columns 50 to 199.
      const int left = std::max<int>(part.left - frame.left, 0);
      const int top = std::max<int>(part.top - frame.top, 0);
      const int right = std::min<int>(part.right - frame.left, w);
      const int bottom = std::min<int>(part.bottom - frame.top, h);
      for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
          const uint32_t drawn = own[static_cast<size_t>(y) * w + x] | 0xFF000000u;
          const uint32_t seen = screen.at(x, y);
          // The match must be exact. The first differing pixel ends the round, and the next one
          // captures both pictures afresh.
          if (drawn != seen) {
            std::ostringstream text;
            text << std::hex << "the window drew 0x" << drawn << " and the screen showed 0x" << seen
                 << std::dec << " at " << x << "," << y << " of the window";
            differed = text.str();
            return false;
          }
          compared = true;
        }
      }
    }
    // A window that is wholly covered or off the screen has nothing to compare; that counts as not
    // shown, not as a match.
    if (!compared) differed = "no part of the window was visible";
    return compared;
  });
  if (!shown) shown << " (" << differed << ")";
  return shown;
}

}  // namespace pavoke::testing
