/*
 * Plays a GIF resource in a window through GDI+ from a worker thread. Loading copies the resource
 * into a memory stream, decodes it and reads the frame count and delays once. Animating stores
 * where to draw and starts the thread, which then repeats one step per frame: select, draw,
 * report, wait. Position and size are atomics read anew for each frame, so a later call moves a
 * running animation. Two manual-reset events steer the thread, one holding it while paused and one
 * ending it. GDI+ must be started before an animator is built, and the thread must end before the
 * image is disposed.
 */
#include "reporter/dialogs/gif_animator_win.h"

#include <cstring>
#include <vector>

#include "reporter/dialogs/dialog_object_win.h"
#include "reporter/dialogs/gif_frame_delay.h"
#include "reporter/logger/report_logger.h"
// After the Windows headers, which GDI+ builds on.
#include <gdiplus.h>

namespace pavoke::reporter {
namespace {

namespace gp = Gdiplus::DllExports;

constexpr char16_t kModule[] = u"bugreport";
constexpr PROPID kFrameDelayTag = 0x5100;
// FrameDimensionTime.
constexpr GUID kFrameDimensionTime = {
    0x6aedbd6d, 0x3fb5, 0x418a, {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};

Gdiplus::GpImage* Image(void* image) { return static_cast<Gdiplus::GpImage*>(image); }

}  // namespace

// For an animator this runs after ~GifAnimator has joined the thread, so no Step is still drawing
// from the image.
ImageWrapper::~ImageWrapper() {
  if (image_ != nullptr) gp::GdipDisposeImage(Image(image_));
}

// Declaring this form hides the global operator new, so wrappers are created with std::nothrow; a
// null result skips the constructor and reaches the caller.
void* ImageWrapper::operator new(size_t size, const std::nothrow_t&) noexcept {
  return gp::GdipAlloc(size);
}

void ImageWrapper::operator delete(void* memory) noexcept { gp::GdipFree(memory); }

// A failed clone still returns a wrapper, with the failure in its status, so a caller must check
// more than the pointer. The caller owns the result.
ImageWrapper* ImageWrapper::Copy() const {
  auto* copy = new (std::nothrow) ImageWrapper();
  if (copy == nullptr) return nullptr;
  Gdiplus::GpImage* clone = nullptr;
  copy->status_ = gp::GdipCloneImage(Image(image_), &clone);
  copy->image_ = clone;
  return copy;
}

GifAnimator::GifAnimator(const char16_t* type, int id) { Load(type, id); }

GifAnimator::~GifAnimator() { Stop(); }

void GifAnimator::Load(const char16_t* type, int id) {
  frame_index_ = 0;
  frame_count_ = 0;
  stream_ = nullptr;
  thread_ = nullptr;
  loaded_ = false;
  paused_ = false;
  frame_delays_ = nullptr;
  window_ = nullptr;
  width_ = -1;
  height_ = -1;
  x_ = 0;
  y_ = 0;
  // The stop event starts unset and the run event set. Both are manual-reset, so a signal stays up
  // for later waits until it is reset.
  stop_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  run_event_ = CreateEventW(nullptr, TRUE, TRUE, nullptr);

  HMODULE module = DialogModule();
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), W(type));
  const DWORD size = found != nullptr ? SizeofResource(module, found) : 0;
  HGLOBAL resource = found != nullptr ? LoadResource(module, found) : nullptr;
  const void* bytes = resource != nullptr ? LockResource(resource) : nullptr;
  if (bytes != nullptr && size != 0) {
    const std::vector<uint8_t> buffer(static_cast<const uint8_t*>(bytes),
                                      static_cast<const uint8_t*>(bytes) + size);
    // The stream needs a movable block. Created with TRUE it owns the block and frees it on its
    // last release; until then each failing path has to free it here.
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size)) {
      if (void* target = GlobalLock(block)) {
        std::memcpy(target, buffer.data(), size);
        GlobalUnlock(block);
        if (SUCCEEDED(CreateStreamOnHGlobal(block, TRUE, &stream_))) {
          loaded_ = true;
        } else {
          GlobalFree(block);
        }
      } else {
        GlobalFree(block);
      }
    }
  }
  if (!loaded_) return;

  Gdiplus::GpImage* image = nullptr;
  status_ = gp::GdipLoadImageFromStreamICM(stream_, &image);
  image_ = image;
  // Without a decoded image loaded_ stays true but frame_count_ stays 0, and Animate declines on
  // its frame test.
  if (image == nullptr) return;
  UINT dimensions = 0;
  gp::GdipImageGetFrameDimensionsCount(image, &dimensions);
  if (dimensions > 0) {
    std::vector<GUID> list(dimensions);
    gp::GdipImageGetFrameDimensionsList(image, list.data(), dimensions);
    UINT count = 0;
    gp::GdipImageGetFrameCount(image, &list[0], &count);
    frame_count_ = count;
  }
  UINT item_size = 0;
  // The item has variable length: its entries follow the header in the same block. Hence the size
  // is asked first, and one GdipFree releases header and entries together.
  if (gp::GdipGetPropertyItemSize(image, kFrameDelayTag, &item_size) == Gdiplus::Ok &&
      item_size >= sizeof(Gdiplus::PropertyItem)) {
    frame_delays_ = gp::GdipAlloc(item_size);
    if (frame_delays_ != nullptr && gp::GdipGetPropertyItem(image, kFrameDelayTag, item_size,
                                                            static_cast<Gdiplus::PropertyItem*>(
                                                                frame_delays_)) != Gdiplus::Ok) {
      gp::GdipFree(frame_delays_);
      frame_delays_ = nullptr;
    }
  }
}

bool GifAnimator::Animate(HWND window, int x, int y, int width, int height) {
  // Stored ahead of the checks, so a call that returns false because the thread already runs has
  // still moved the drawing.
  window_ = window;
  x_ = x;
  y_ = y;
  width_ = width;
  height_ = height;
  if (!loaded_) {
    LogWrite(kModule, u"GIF not initialized");
    return false;
  }
  if (frame_count_ < 2 || thread_ != nullptr) return false;
  // Created suspended, so thread_ holds the handle before the thread executes anything.
  thread_ = CreateThread(nullptr, 0, &GifThreadProc, this, CREATE_SUSPENDED, nullptr);
  if (thread_ == nullptr) {
    LogWrite(kModule, u"Couldn't start a GIF animation thread\n");
    return false;
  }
  ResumeThread(thread_);
  return true;
}

DWORD WINAPI GifAnimator::GifThreadProc(void* parameter) {
  auto* self = static_cast<GifAnimator*>(parameter);
  self->frame_index_ = 0;
  while (self->Step()) {
  }
  return 0;
}

bool GifAnimator::Step() {
  // A paused thread blocks here, between frames, and never with a device context held.
  WaitForSingleObject(run_event_, INFINITE);
  Gdiplus::GpImage* image = Image(image_);
  UINT image_width = 0;
  UINT image_height = 0;
  gp::GdipGetImageWidth(image, &image_width);
  gp::GdipGetImageHeight(image, &image_height);
  // The frame is selected before it is drawn and stays for its own delay.
  gp::GdipImageSelectActiveFrame(image, &kFrameDimensionTime, static_cast<UINT>(frame_index_));
  const HWND window = window_;
  if (HDC dc = GetDC(window)) {
    Gdiplus::GpGraphics* graphics = nullptr;
    if (gp::GdipCreateFromHDC(dc, &graphics) == Gdiplus::Ok) {
      const int width = width_;
      const int height = height_;
      gp::GdipDrawImageRectI(graphics, image, x_, y_,
                             width == -1 ? static_cast<int>(image_width) : width,
                             height == -1 ? static_cast<int>(image_height) : height);
      gp::GdipDeleteGraphics(graphics);
    }
    ReleaseDC(window, dc);
  }
  const auto* item = static_cast<const Gdiplus::PropertyItem*>(frame_delays_);
  // The item's length is in bytes: 40 bytes make 10 delay entries. A missing item passes null and
  // 0, which gives each frame the default delay.
  const uint32_t delay =
      FrameDelayMs(item != nullptr ? static_cast<const uint32_t*>(item->value) : nullptr,
                   item != nullptr ? item->length / sizeof(uint32_t) : 0, frame_index_);
  if (frame_shown) frame_shown(frame_index_, delay);
  frame_index_ = NextFrame(frame_index_, frame_count_);
  // The stop event doubles as the frame's sleep: a timeout means the next frame is due, a signal
  // ends the loop without waiting out the delay.
  return WaitForSingleObject(stop_event_, delay) != WAIT_OBJECT_0;
}

void GifAnimator::Pause(bool pause) {
  if (frame_count_ < 2) return;
  if (pause && !paused_) ResetEvent(run_event_);
  if (!pause && paused_) SetEvent(run_event_);
  paused_ = pause;
}

// Can be called again, and is by the destructor, because each handle and pointer is nulled once
// released.
void GifAnimator::Stop() {
  if (thread_ != nullptr) {
    // A paused thread waits on the run event without a limit and would not see the stop event, so
    // it is released first; otherwise the join below would hang.
    Pause(false);
    SetEvent(stop_event_);
    WaitForSingleObject(thread_, INFINITE);
  }
  for (HANDLE* handle : {&thread_, &run_event_, &stop_event_}) {
    if (*handle != nullptr) CloseHandle(*handle);
    *handle = nullptr;
  }
  if (frame_delays_ != nullptr) gp::GdipFree(frame_delays_);
  frame_delays_ = nullptr;
  if (stream_ != nullptr) stream_->Release();
  stream_ = nullptr;
}

}  // namespace pavoke::reporter
