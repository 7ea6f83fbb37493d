#include <vector>

#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace UiLib {

namespace {

HBITMAP CreateTopDownDib(HDC reference, int width, int height, void** pixels) {
  *pixels = nullptr;
  if (width <= 0 || height <= 0) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return CreateDIBSection(reference, &info, DIB_RGB_COLORS, pixels, nullptr, 0);
}

// The size a bitmap was made with; empty without one.
SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof info, &info) == 0) return SIZE{0, 0};
  return SIZE{info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight};
}

bool SameSize(SIZE a, SIZE b) { return a.cx == b.cx && a.cy == b.cy; }

CControlUI* CollectUpdateNeeded(CControlUI* control, void* data) {
  if (control->IsUpdateNeeded()) static_cast<std::vector<CControlUI*>*>(data)->push_back(control);
  return nullptr;
}

CControlUI* CollectLayerControl(CControlUI* control, void* data) {
  if (control->IsLeafLayer()) static_cast<std::vector<CControlUI*>*>(data)->push_back(control);
  return nullptr;
}

// Without BeginPaint when the window shows the caret outside the update rectangle, since
// BeginPaint would hide the caret.
class CaretAwarePaint {
 public:
  CaretAwarePaint(HWND window, const RECT& update) : window_(window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    RECT overlap{};
    direct_ = GetGUIThreadInfo(GetCurrentThreadId(), &info) && info.hwndCaret == window &&
              !IntersectRect(&overlap, &info.rcCaret, &update);
    if (direct_) {
      ps_.hdc = GetDC(window);
      GetUpdateRect(window, &ps_.rcPaint, FALSE);
      ValidateRect(window, nullptr);
    } else {
      BeginPaint(window, &ps_);
    }
  }
  ~CaretAwarePaint() {
    if (direct_) {
      ReleaseDC(window_, ps_.hdc);
    } else {
      EndPaint(window_, &ps_);
    }
  }
  CaretAwarePaint(const CaretAwarePaint&) = delete;
  CaretAwarePaint& operator=(const CaretAwarePaint&) = delete;
  const PAINTSTRUCT& ps() const { return ps_; }

 private:
  HWND window_;
  PAINTSTRUCT ps_{};
  bool direct_ = false;
};

}  // namespace

void CPaintManagerUI::Invalidate(const RECT& rect) {
  // Each InvalidateRect is a round trip to the window server, and an empty one repaints
  // nothing: controls not yet placed ask for them by the hundred while a window is built.
  if (IsRectEmpty(&rect)) return;
  layer_dirty_ = true;
  if (in_layout_) {
    UnionRect(&layout_invalid_, &layout_invalid_, &rect);
    return;
  }
  InvalidateRect(paint_window_, &rect, FALSE);
}

bool CPaintManagerUI::IsPaintLayerDC(HDC dc) const {
  return layer_dc_ != nullptr && dc == layer_dc_;
}

bool CPaintManagerUI::AddPostPaint(CControlUI* control) {
  if (post_paint_.Find(control) >= 0) return false;
  return post_paint_.Add(control);
}

bool CPaintManagerUI::RemovePostPaint(CControlUI* control) {
  const int index = post_paint_.Find(control);
  return index >= 0 && post_paint_.Remove(index);
}

std::shared_ptr<ComptibleRenderContext> CPaintManagerUI::GetRenderContext() {
  if (paint_window_ == nullptr) return nullptr;
  EnsureCanvas();
  return std::make_shared<ComptibleRenderContext>(canvas_, RECT{0, 0, 0, 0}, nullptr);
}

void CPaintManagerUI::EnsureCanvas() {
  if (canvas_ || paint_window_ == nullptr || offscreen_pixels_ == nullptr) return;
  // The canvas covers the pixels the DIB has, whatever size the window has grown to since.
  const SIZE size = BitmapSize(layered_paint_ ? background_bitmap_ : offscreen_bitmap_);
  if (size.cx <= 0 || size.cy <= 0) return;
  qvr::ImageInfo info;
  info.width = size.cx;
  info.height = size.cy;
  info.colorType = qvr::kBGRA_8888_ColorType;
  info.alphaType = layered_paint_ ? qvr::kPremul_AlphaType : qvr::kOpaque_AlphaType;
  canvas_ =
      qvr::Canvas::MakeRasterDirect(info, offscreen_pixels_, static_cast<size_t>(size.cx) * 4);
}

bool CPaintManagerUI::LayoutIfNeeded() {
  if (!update_needed_) return false;
  update_needed_ = false;
  RECT client{};
  GetClientRect(paint_window_, &client);
  if (IsRectEmpty(&client) || root_ == nullptr) return false;
  // Every control placed asks for its old and new rectangles; the window is asked once, for
  // their union, when the pass ends.
  layout_invalid_ = RECT{0, 0, 0, 0};
  in_layout_ = true;
  const bool whole = root_->IsUpdateNeeded();
  if (whole) {
    root_->SetPos(client);
  } else {
    std::vector<CControlUI*> pending;
    root_->FindControl(CollectUpdateNeeded, &pending, kFindVisible | kFindMeFirst);
    for (CControlUI* control : pending) control->SetPos(control->GetPos());
  }
  in_layout_ = false;
  if (!IsRectEmpty(&layout_invalid_)) InvalidateRect(paint_window_, &layout_invalid_, FALSE);
  return whole;
}

void CPaintManagerUI::DeleteOffscreen() {
  // The canvas may draw into the bitmap's pixels.
  if (offscreen_bitmap_ != nullptr) canvas_.reset();
  // The DC goes first: the bitmap stays selected in it.
  if (offscreen_dc_ != nullptr) DeleteDC(offscreen_dc_);
  if (offscreen_bitmap_ != nullptr) DeleteObject(offscreen_bitmap_);
  offscreen_dc_ = nullptr;
  offscreen_bitmap_ = nullptr;
  if (!layered_paint_) offscreen_pixels_ = nullptr;
}

void CPaintManagerUI::DeleteBackground() {
  if (background_bitmap_ != nullptr && layered_paint_) {
    canvas_.reset();
    offscreen_pixels_ = nullptr;
  }
  if (background_dc_ != nullptr) DeleteDC(background_dc_);
  if (background_bitmap_ != nullptr) DeleteObject(background_bitmap_);
  background_dc_ = nullptr;
  background_bitmap_ = nullptr;
}

void CPaintManagerUI::DeletePaintLayer() {
  if (layer_dc_ != nullptr) {
    SelectObject(layer_dc_, layer_previous_);
    DeleteDC(layer_dc_);
  }
  if (layer_bitmap_ != nullptr) DeleteObject(layer_bitmap_);
  layer_dc_ = nullptr;
  layer_bitmap_ = nullptr;
  layer_previous_ = nullptr;
  layer_size_ = {0, 0};
}

void CPaintManagerUI::FrameUpdateRect(HDC dc, const RECT& update) {
  HGDIOBJ old_pen = SelectObject(dc, dirty_pen_);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, update.left, update.top, update.right, update.bottom);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
}

void CPaintManagerUI::PaintMessage() {
  if (layered_paint_) {
    // Theme values resolve against the window's theme on this path too.
    SetPaintingDarkTheme(dark_theme_);
    OnVideoWndPaint();
    SetPaintingDarkTheme(false);
    return;
  }
  // The update region's box, not GetUpdateRect: that takes a DC of the window and gives it
  // back to map the rectangle, and under Wine each is a call to the window server and a font
  // selected again (the X resources read from their files each time).
  RECT update{};
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  const int kind = GetUpdateRgn(paint_window_, region, FALSE);
  GetRgnBox(region, &update);
  DeleteObject(region);
  if (kind == ERROR || kind == NULLREGION) return;
  if (root_ == nullptr) {
    PAINTSTRUCT ps{};
    BeginPaint(paint_window_, &ps);
    EndPaint(paint_window_, &ps);
    return;
  }
  {
    CaretAwarePaint paint(paint_window_, update);
    OnPaint(paint.ps(), update);
  }
  if (update_needed_) {
    layer_dirty_ = true;
    InvalidateRect(paint_window_, nullptr, FALSE);
  }
}

void CPaintManagerUI::OnPaint(const PAINTSTRUCT& ps, const RECT& update) {
  SetPaintingDarkTheme(dark_theme_);
  if (LayoutIfNeeded()) {
    DeleteOffscreen();
    DeleteBackground();
  }
  if (focus_needed_) SetNextTabControl(true);
  const SIZE client = GetClientSize();
  // No layout ran (a hidden root, say) but the window changed size: the bitmaps are remade.
  if (offscreen_bitmap_ != nullptr && !SameSize(BitmapSize(offscreen_bitmap_), client)) {
    DeleteOffscreen();
    DeleteBackground();
  }
  const RECT& rc = ps.rcPaint;
  const int width = rc.right - rc.left;
  const int height = rc.bottom - rc.top;
  // The DC keeps its graphics mode and its bitmap from one paint to the next: under Wine a
  // change of either selects the font again, each time reading the X resources' files.
  if (offscreen_paint_ && offscreen_bitmap_ == nullptr) {
    if (offscreen_dc_ == nullptr) {
      offscreen_dc_ = CreateCompatibleDC(paint_dc_);
      SetGraphicsMode(offscreen_dc_, GM_ADVANCED);
    }
    offscreen_bitmap_ = CreateTopDownDib(paint_dc_, client.cx, client.cy, &offscreen_pixels_);
    SelectObject(offscreen_dc_, offscreen_bitmap_);
  }
  const int saved = SaveDC(offscreen_dc_);
  const bool draw_tree = !paint_layer_ || layer_dirty_;
  if (draw_tree) EnsureCanvas();
  if (bk_transparent_) {
    if (background_bitmap_ == nullptr) {
      background_dc_ = CreateCompatibleDC(paint_dc_);
      background_bitmap_ = CreateCompatibleBitmap(paint_dc_, client.cx, client.cy);
      SelectObject(background_dc_, background_bitmap_);
      BitBlt(background_dc_, rc.left, rc.top, width, height, ps.hdc, rc.left, rc.top, SRCCOPY);
    }
    // Under a root that fills the rectangle with an opaque colour the copy would only be
    // painted over: a window's worth of pixels on every paint.
    const bool covered = draw_tree && canvas_ && root_ != nullptr && root_->IsVisible() &&
                         root_->PaintsOpaqueOver(rc);
    if (!covered) {
      BitBlt(offscreen_dc_, rc.left, rc.top, width, height, background_dc_, rc.left, rc.top,
             SRCCOPY);
    }
  }
  if (draw_tree) {
    // GDI's writes into the DIB land before the canvas touches the same pixels.
    GdiFlush();
    if (canvas_) root_->Draw(ComptibleRenderContext(canvas_, rc, offscreen_dc_));
    for (int i = 0; i < post_paint_.GetSize(); ++i) {
      static_cast<CControlUI*>(post_paint_[i])->DoPostPaint(offscreen_dc_, rc);
    }
    layer_dirty_ = false;
  }
  RestoreDC(offscreen_dc_, saved);
  if (paint_layer_) {
    if (layer_dc_ == nullptr) {
      layer_dc_ = CreateCompatibleDC(paint_dc_);
      layer_previous_ = GetCurrentObject(layer_dc_, OBJ_BITMAP);
    }
    if (layer_size_.cx != client.cx || layer_size_.cy != client.cy) {
      void* bits = nullptr;
      HBITMAP bitmap = CreateTopDownDib(paint_dc_, client.cx, client.cy, &bits);
      SelectObject(layer_dc_, bitmap != nullptr ? bitmap : layer_previous_);
      if (layer_bitmap_ != nullptr) DeleteObject(layer_bitmap_);
      layer_bitmap_ = bitmap;
      layer_size_ = client;
    }
    BitBlt(layer_dc_, rc.left, rc.top, width, height, offscreen_dc_, rc.left, rc.top, SRCCOPY);
    std::vector<CControlUI*> layer_controls;
    root_->FindControl(CollectLayerControl, &layer_controls, kFindVisible | kFindMeFirst);
    for (CControlUI* control : layer_controls) control->DoPaint(layer_dc_, control->GetPos());
    if (!only_render_offscreen_) {
      BitBlt(ps.hdc, rc.left, rc.top, width, height, layer_dc_, rc.left, rc.top, SRCCOPY);
    }
  } else if (!only_render_offscreen_) {
    BitBlt(ps.hdc, rc.left, rc.top, width, height, offscreen_dc_, rc.left, rc.top, SRCCOPY);
  }
  if (show_dirty_) FrameUpdateRect(ps.hdc, update);
  SetPaintingDarkTheme(false);
}

void CPaintManagerUI::OnVideoWndPaint() {
  RECT update{};
  if (!GetUpdateRect(paint_window_, &update, FALSE)) return;
  PAINTSTRUCT ps{};
  if (root_ == nullptr) {
    BeginPaint(paint_window_, &ps);
    EndPaint(paint_window_, &ps);
    return;
  }
  if (bk_transparent_) {
    const LONG style = GetWindowLongW(paint_window_, GWL_EXSTYLE);
    if ((style & WS_EX_LAYERED) == 0) {
      SetWindowLongW(paint_window_, GWL_EXSTYLE, style | WS_EX_LAYERED);
    }
    BeginPaint(paint_window_, &ps);
    if (LayoutIfNeeded()) DeleteBackground();
    if (focus_needed_) SetNextTabControl(true);
    const SIZE client = GetClientSize();
    if (background_bitmap_ != nullptr && !SameSize(BitmapSize(background_bitmap_), client)) {
      DeleteBackground();
    }
    // Black from GDI has alpha 0: the old frame under the update rectangle becomes transparent.
    if (background_bitmap_ != nullptr) {
      FillRect(background_dc_, &update, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    if (offscreen_paint_ && background_bitmap_ == nullptr) {
      background_dc_ = CreateCompatibleDC(paint_dc_);
      background_bitmap_ = CreateTopDownDib(paint_dc_, client.cx, client.cy, &offscreen_pixels_);
      layered_width_ = client.cx;
      layered_height_ = client.cy;
    }
    SelectObject(background_dc_, background_bitmap_);
    SetGraphicsMode(background_dc_, GM_ADVANCED);
    GdiFlush();
    EnsureCanvas();
    // The texts leave their fonts selected; the DC gets its own back when the tree is drawn.
    const int saved = SaveDC(background_dc_);
    if (canvas_) root_->Draw(ComptibleRenderContext(canvas_, update, background_dc_));
    RestoreDC(background_dc_, saved);
    RECT window{};
    GetWindowRect(paint_window_, &window);
    POINT corner{window.left, window.top};
    if (GetWindowLongW(paint_window_, GWL_STYLE) & WS_CHILD) {
      MapWindowPoints(HWND_DESKTOP, GetParent(paint_window_), &corner, 1);
    }
    SIZE size{layered_width_, layered_height_};
    POINT origin{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(layered_alpha_), AC_SRC_ALPHA};
    UpdateLayeredWindow(paint_window_, nullptr, &corner, &size, background_dc_, &origin, 0, &blend,
                        ULW_ALPHA);
    EndPaint(paint_window_, &ps);
  } else {
    if (LayoutIfNeeded()) DeleteOffscreen();
    if (focus_needed_) SetNextTabControl(true);
    const SIZE client = GetClientSize();
    if (offscreen_bitmap_ != nullptr && !SameSize(BitmapSize(offscreen_bitmap_), client)) {
      DeleteOffscreen();
    }
    if (offscreen_paint_ && offscreen_bitmap_ == nullptr) {
      if (offscreen_dc_ == nullptr) offscreen_dc_ = CreateCompatibleDC(paint_dc_);
      offscreen_bitmap_ = CreateCompatibleBitmap(paint_dc_, client.cx, client.cy);
    }
    BeginPaint(paint_window_, &ps);
    const RECT& rc = ps.rcPaint;
    if (offscreen_paint_) {
      HGDIOBJ previous = SelectObject(offscreen_dc_, offscreen_bitmap_);
      root_->DoPaint(offscreen_dc_, rc);
      for (int i = 0; i < post_paint_.GetSize(); ++i) {
        static_cast<CControlUI*>(post_paint_[i])->DoPostPaint(offscreen_dc_, rc);
      }
      BitBlt(ps.hdc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, offscreen_dc_,
             rc.left, rc.top, SRCCOPY);
      SelectObject(offscreen_dc_, previous);
      if (show_dirty_) FrameUpdateRect(ps.hdc, update);
    } else {
      const int saved = SaveDC(ps.hdc);
      root_->DoPaint(ps.hdc, rc);
      RestoreDC(ps.hdc, saved);
    }
    EndPaint(paint_window_, &ps);
  }
  if (update_needed_) {
    layer_dirty_ = true;
    InvalidateRect(paint_window_, nullptr, FALSE);
  }
}

}  // namespace UiLib
