// What the paint manager hands to a control's canvas paint: the window's canvas, the part of
// the window being repainted and, when there is one, the device context under the canvas.
#pragma once

#include "platform/win32.h"
#include "ui/qvRender/canvas.h"

namespace UiLib {

class ComptibleRenderContext {
 public:
  ComptibleRenderContext(qvr::Canvas::Ptr canvas, const RECT& paint, HDC dc)
      : canvas_(std::move(canvas)), paint_(paint), dc_(dc) {}
  virtual ~ComptibleRenderContext() = default;

  qvr::Canvas* GetCanvas() const { return canvas_.get(); }
  const qvr::Canvas::Ptr& GetCanvasPtr() const { return canvas_; }
  const RECT& GetPaintRect() const { return paint_; }
  HDC GetDC() const { return dc_; }

 private:
  qvr::Canvas::Ptr canvas_;
  RECT paint_;
  HDC dc_;
};

}  // namespace UiLib
