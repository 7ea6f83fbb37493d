// The progress dialog's animated bar: a GIF from the reporter's resources, drawn by a thread of
// its own through the GDI+ flat API onto a window's device context.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>

#include "reporter/logger/windows_text.h"

namespace pavoke::reporter {

// A GDI+ image and the last GDI+ status. Allocated with GdipAlloc and freed with GdipFree.
class ImageWrapper {
 public:
  ImageWrapper() = default;
  virtual ~ImageWrapper();
  ImageWrapper(const ImageWrapper&) = delete;
  ImageWrapper& operator=(const ImageWrapper&) = delete;

  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* memory) noexcept;

  // A new wrapper with a clone of the image and the clone's status; null when no memory.
  ImageWrapper* Copy() const;

  void* image() const { return image_; }
  int status() const { return status_; }

 protected:
  void* image_ = nullptr;  // GpImage
  int status_ = 0;
};

class GifAnimator : public ImageWrapper {
 public:
  // Loads the resource `id` of type `type` from the reporter's module.
  GifAnimator(const char16_t* type, int id);
  ~GifAnimator() override;

  // Draws at (x, y) of the window's client area, `width` or `height` -1 meaning the image's
  // own. Starts the thread when the image has two frames or more and none runs yet; a later
  // call only moves the drawing.
  bool Animate(HWND window, int x, int y, int width, int height);
  void Pause(bool pause);
  // Ends the thread and frees the stream, the events and the delays.
  void Stop();

  bool loaded() const { return loaded_; }
  size_t frame_count() const { return frame_count_; }
  bool running() const { return thread_ != nullptr; }

  // Told of every frame drawn, on the animation thread, with how long it stays.
  std::function<void(size_t frame, uint32_t delay_ms)> frame_shown;

 private:
  void Load(const char16_t* type, int id);
  static DWORD WINAPI GifThreadProc(void* animator);
  // One frame: false once the stop event is set.
  bool Step();

  IStream* stream_ = nullptr;
  HANDLE thread_ = nullptr;
  HANDLE run_event_ = nullptr;
  HANDLE stop_event_ = nullptr;
  std::atomic<HWND> window_{nullptr};
  size_t frame_count_ = 0;
  size_t frame_index_ = 0;
  bool loaded_ = false;
  bool paused_ = false;
  void* frame_delays_ = nullptr;  // PropertyItem of PropertyTagFrameDelay, GdipAlloc'd
  std::atomic<int> x_{0};
  std::atomic<int> y_{0};
  std::atomic<int> width_{-1};
  std::atomic<int> height_{-1};
};

}  // namespace pavoke::reporter
