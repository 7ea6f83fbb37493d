/*
 * Paints a control along two parallel paths: Draw onto a canvas and DoPaint onto a GDI device
 * context. Both clip to the control's shape and then paint from back to front: background colour,
 * background image, status image, text, border, optional focus frame, foreground image, and last
 * the one-time paint delegates. DoPaint must run before the GDI steps, because it sets the
 * paint_rect_ they read. The installed helpers do the GDI drawing, and the canvas path also needs
 * them to parse image descriptions.
 */
#include <algorithm>

#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/qvRender/shader.h"

namespace UiLib {

namespace {

// Null until helpers are installed, so each step that uses it checks it first.
ControlGdiHelpers* g_gdi = nullptr;

// Image cache modes of the paint manager.
constexpr int kImageAtSize = 1;
constexpr int kImageDpiScaled = 2;
constexpr int kImageAsStored = 3;

bool IsZero(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

qvr::Rect ToFloat(const RECT& r) {
  return {float(r.left), float(r.top), float(r.right), float(r.bottom)};
}

}  // namespace

void SetControlGdiHelpers(ControlGdiHelpers* helpers) { g_gdi = helpers; }
ControlGdiHelpers* GetControlGdiHelpers() { return g_gdi; }

qvr::Rect CControlUI::GetPosF() const { return ToFloat(GetPos()); }

// The flag is shared by both paint paths and set before the call, so a delegate that causes
// another paint is not invoked again from inside itself.
void CControlUI::FirePaintDelegates() {
  if (first_paint_done_) return;
  first_paint_done_ = true;
  if (OnPaint.HasDelegates()) OnPaint.Invoke(this);
}

void CControlUI::Draw(const ComptibleRenderContext& context) {
  const RECT& paint = context.GetPaintRect();
  // The visible part is the overlap of item and dirty area: an item spanning 10 to 110 with a
  // dirty span of 50 to 200 leaves 50 to 110. Without overlap nothing runs, the paint delegates
  // included.
  const RECT r{std::max(item_.left, paint.left), std::max(item_.top, paint.top),
               std::min(item_.right, paint.right), std::min(item_.bottom, paint.bottom)};
  if (r.right - r.left <= 0 || r.bottom - r.top <= 0) return;
  qvr::Canvas* canvas = context.GetCanvas();
  {
    // The inner scope bounds the clip set by ClipToShape, so it does not carry over to whatever is
    // drawn on this canvas next.
    qvr::AutoCanvasRestore restore(canvas);
    ClipToShape(canvas, r);
    PaintBkColor(canvas);
    PaintBkImage(canvas);
    PaintStatusImage(canvas);
    PaintText(canvas);
    PaintBorder(canvas);
    if (draws_own_focus_frame_) PaintFocusFrame(canvas);
    PaintForeImage(canvas);
    FirePaintDelegates();
  }
}

// The rounded shape is built from the whole item and not from the dirty rectangle, so the corners
// stay in place when only a part is repainted. In circle mode the radius is half the shorter side:
// a 100 x 40 item gets radius 20 and rounded ends.
void CControlUI::ClipToShape(qvr::Canvas* canvas, const RECT& rect) {
  if (canvas == nullptr) return;
  canvas->clipRect(rect, qvr::ClipOp::kIntersect);
  if (corner_mode_ == kCornerRadii && corner_rx_ > 0 && corner_ry_ > 0) {
    canvas->clipRRect(qvr::RRect::MakeRectXY(item_, float(corner_rx_), float(corner_ry_)),
                      qvr::ClipOp::kIntersect, true);
  } else if (corner_mode_ == kCornerCircle) {
    const qvr::Rect f = GetPosF();
    const float radius = std::min(f.width(), f.height()) / 2;
    canvas->clipRRect(qvr::RRect::MakeRectXY(f, radius, radius), qvr::ClipOp::kIntersect, true);
  }
}

void CControlUI::PaintBkColor(qvr::Canvas* canvas) {
  const uint32_t first = bk_color_.GetColor();
  if (canvas == nullptr || first == 0) return;
  const qvr::Rect rect = GetPosF();
  qvr::Paint paint;
  // A colour of 0 means not set. The third colour counts only when the second is set; otherwise
  // the fill is plain.
  const uint32_t second = bk_color2_.GetColor();
  if (second != 0) {
    const uint32_t third = bk_color3_.GetColor();
    const uint32_t colors[3] = {first, second, third};
    const qvr::Point points[2] = {{rect.left, rect.top}, {rect.left, rect.bottom}};
    paint.setShader(qvr::ShaderImpl_Sk::MakeLinearGradient(
        points, colors, nullptr, third != 0 ? 3 : 2, qvr::TileMode::kDecal));
  } else {
    paint.setColor(first);
  }
  canvas->drawRect(rect, paint);
}

// Answers true only when a single opaque colour covers all of rect. Gradients and rounded shapes
// give false whatever their colours, since this test does not look further into them.
bool CControlUI::PaintsOpaqueOver(const RECT& rect) const {
  if ((bk_color_.GetColor() >> 24) != 0xFF || bk_color2_.GetColor() != 0) return false;
  if (corner_mode_ == kCornerCircle || (corner_rx_ > 0 && corner_ry_ > 0)) return false;
  return item_.left <= rect.left && item_.top <= rect.top && item_.right >= rect.right &&
         item_.bottom >= rect.bottom;
}

void CControlUI::PaintBkImage(qvr::Canvas* canvas) {
  // A description that cannot be drawn is dropped, so a missing image is not looked up again.
  if (!bk_image_.IsEmpty() && !DrawImageOnCanvas(canvas, bk_image_)) bk_image_.Empty();
}

bool CControlUI::DrawImageOnCanvas(qvr::Canvas* canvas, const CUiString& description) {
  if (canvas == nullptr || g_gdi == nullptr || manager_ == nullptr) return false;
  const CUiString text = ThemeImageValue(description).GetImage();
  ImageDescription d;
  g_gdi->ParseImageString(text.GetData(), &d);

  // The dest entry is relative to the item, and its right and bottom are cut at the item's edges:
  // for an item from 100 to 200, a dest of 10 to 150 gives 110 to 200.
  RECT t = item_;
  if (!IsZero(d.dest)) {
    t.left = item_.left + d.dest.left;
    t.top = item_.top + d.dest.top;
    t.right = std::min<LONG>(item_.right, item_.left + d.dest.right);
    t.bottom = std::min<LONG>(item_.bottom, item_.top + d.dest.bottom);
  }
  int w = t.right - t.left;
  int h = t.bottom - t.top;
  // An explicit scale size changes only the size the image is requested at; the target rectangle
  // stays as computed above.
  if (d.scale_size.cx != 0 && d.scale_size.cy != 0) {
    w = d.scale_size.cx;
    h = d.scale_size.cy;
  }
  if (w < 1 || h < 1) return false;

  const bool corner = !IsZero(d.corner);
  CanvasImage found;
  // The parser switches scale off for a corner entry, so an image with corners normally takes the
  // as-stored branch. Only the last branch asks for an image made to fit w x h.
  if (d.scale && corner) {
    found = manager_->GetImageEx(d.file, kImageDpiScaled, 0, 0);
  } else if (!d.scale) {
    found = manager_->GetImageEx(d.file, kImageAsStored, 0, 0);
  } else {
    found = manager_->GetImageEx(d.file, kImageAtSize, w, h);
  }
  if (!found.image) return false;
  const qvr::Image::Ptr& image = found.image;
  const qvr::Rect target = ToFloat(t);

  if (corner) {
    // Corner sizes of an as-stored image are multiplied by the scale it was found at: 4 at 1.5
    // becomes 6. A zero becomes 1, so each side keeps at least one pixel outside the centre.
    float c[4] = {float(d.corner.left), float(d.corner.top), float(d.corner.right),
                  float(d.corner.bottom)};
    for (float& v : c) {
      if (!d.scale) v *= found.scale;
      if (v == 0) v = 1;
    }
    // The centre is given in image pixels: a 30-pixel-wide image with corners of 6 on both sides
    // has its centre from 6 to 24.
    const RECT centre{LONG(c[0]), LONG(c[1]), LONG(image->width() - c[2]),
                      LONG(image->height() - c[3])};
    qvr::Paint paint;
    paint.color.a = std::clamp(d.fade / 255.0f, 0.0f, 1.0f);
    canvas->drawImageNine(image, centre, target, &paint);
  } else if (d.xtiled || d.ytiled) {
    qvr::Paint paint;
    // The translation anchors the pattern at the target's top left corner instead of the canvas
    // origin. An axis that is not tiled uses decal mode and stays transparent beyond the image.
    paint.setShader(image->makeShader(d.xtiled ? qvr::TileMode::kRepeat : qvr::TileMode::kDecal,
                                      d.ytiled ? qvr::TileMode::kRepeat : qvr::TileMode::kDecal,
                                      qvr::SamplingOptions{},
                                      qvr::Matrix::MakeTrans(target.left, target.top)));
    // drawPaint fills the whole clip, so the clip is narrowed to the item first and restored
    // afterwards.
    canvas->save();
    canvas->clipRect(item_, qvr::ClipOp::kIntersect);
    canvas->drawPaint(paint);
    canvas->restore();
  } else if (d.source.left < d.source.right && d.source.top < d.source.bottom) {
    canvas->drawImageRect(image, ToFloat(d.source), target, qvr::SamplingOptions{}, nullptr,
                          qvr::SrcRectConstraint::kFast);
  } else {
    canvas->drawImageRect(image, target, qvr::SamplingOptions{}, nullptr);
  }
  return true;
}

void CControlUI::PaintBorder(qvr::Canvas* canvas) {
  if (canvas == nullptr) return;
  const uint32_t color = focused_ ? focus_border_color_.GetColor() : border_color_.GetColor();
  if (color == 0) return;
  qvr::Paint paint(color);
  paint.setStyle(1);
  const qvr::Rect f = GetPosF();
  // Separate side widths are used only while border_size_ is below 1. Each line runs down the
  // middle of its band so that the stroke stays inside the item: a left width of 4 is centred at
  // left + 2 and covers left to left + 4.
  if (border_size_ < 1) {
    const RECT& s = border_rect_;
    if (s.left > 0) {
      paint.strokeWidth = float(s.left);
      canvas->drawLine(f.left + s.left / 2.0f, f.top, f.left + s.left / 2.0f, f.bottom, paint);
    }
    if (s.top > 0) {
      paint.strokeWidth = float(s.top);
      canvas->drawLine(f.left, f.top + s.top / 2.0f, f.right, f.top + s.top / 2.0f, paint);
    }
    if (s.right > 0) {
      paint.strokeWidth = float(s.right);
      canvas->drawLine(f.right - s.right / 2.0f, f.top, f.right - s.right / 2.0f, f.bottom, paint);
    }
    if (s.bottom > 0) {
      paint.strokeWidth = float(s.bottom);
      canvas->drawLine(f.left, f.bottom - s.bottom / 2.0f, f.right, f.bottom - s.bottom / 2.0f,
                       paint);
    }
    return;
  }
  paint.strokeWidth = float(border_size_);
  if (corner_mode_ == kCornerRadii && corner_rx_ >= 1 && corner_ry_ >= 1) {
    paint.setAntiAlias(true);
    canvas->drawRRect(qvr::RRect::MakeRectXY(item_, float(corner_rx_), float(corner_ry_)), paint);
  } else if (corner_mode_ == kCornerCircle) {
    paint.setAntiAlias(true);
    const float radius = std::min(f.width(), f.height()) / 2;
    canvas->drawRRect(qvr::RRect::MakeRectXY(f, radius, radius), paint);
  } else {
    // Insetting by half the width keeps the stroke inside the item: for size 3 on 0 to 100 the
    // path runs from 1.5 to 98.5.
    const float half = border_size_ / 2.0f;
    canvas->drawRect(qvr::Rect{f.left + half, f.top + half, f.right - half, f.bottom - half},
                     paint);
  }
}

void CControlUI::PaintFocusFrame(qvr::Canvas* canvas) {
  if (canvas == nullptr || !IsKeyboardFocusMode() || !focused_ || !paint_focus_frame_) return;
  qvr::Paint paint(kFocusFrameColor);
  paint.setStyle(1);
  paint.strokeWidth = 1.0f;
  const qvr::Rect f = GetPosF();
  // The half-pixel inset puts the one-pixel stroke exactly on the item's outermost pixels.
  canvas->drawRect(qvr::Rect{f.left + 0.5f, f.top + 0.5f, f.right - 0.5f, f.bottom - 0.5f}, paint);
}

void CControlUI::DoPaint(HDC dc, const RECT& paint) {
  // While paint layers are on, a control with its own leaf layer is painted only into a layer
  // device context, and a pass over any other one skips it.
  if (manager_ != nullptr && manager_->IsPaintLayerEnabled() && leaf_layer_ &&
      !manager_->IsPaintLayerDC(dc)) {
    return;
  }
  if (!IntersectRect(&paint_rect_, &paint, &item_)) return;
  // Declared at function level so that the narrowed clip lasts through all the steps and the
  // delegates, and is undone on return.
  std::unique_ptr<ScopedGdiClip> clip;
  if ((corner_rx_ > 0 || corner_ry_ > 0) && g_gdi != nullptr) {
    clip = g_gdi->GenerateRoundClip(dc, paint_rect_, item_, corner_rx_, corner_ry_);
  }
  PaintBkColorGdi(dc);
  PaintBkImageGdi(dc);
  PaintStatusImageGdi(dc);
  PaintTextGdi(dc);
  PaintBorderGdi(dc);
  if (draws_own_focus_frame_) PaintFocusFrameGdi(dc);
  PaintForeImageGdi(dc);
  FirePaintDelegates();
}

void CControlUI::PaintBkColorGdi(HDC dc) {
  // Each colour resolved once: a theme key is a lookup through the theme and its parents.
  if (g_gdi == nullptr) return;
  const uint32_t bk = bk_color_.GetColor();
  if (bk == 0) return;
  const uint32_t first = GetAdjustColor(bk);
  if (const uint32_t bk2 = bk_color2_.GetColor(); bk2 != 0) {
    const uint32_t second = GetAdjustColor(bk2);
    if (const uint32_t bk3 = bk_color3_.GetColor(); bk3 != 0) {
      const uint32_t third = GetAdjustColor(bk3);
      RECT upper = item_;
      // Three colours are drawn as two gradients that meet at the middle in the second colour: an
      // item from 0 to 101 splits into 0 to 50 and 50 to 101. Taking lower.top from upper.bottom
      // leaves no gap when the height is odd.
      upper.bottom = (item_.top + item_.bottom) / 2;
      g_gdi->DrawGradient(dc, upper, first, second, 8);
      RECT lower = item_;
      lower.top = upper.bottom;
      g_gdi->DrawGradient(dc, lower, second, third, 8);
    } else {
      g_gdi->DrawGradient(dc, item_, first, second, 16);
    }
    return;
  }
  // An opaque colour only needs the dirty part; a translucent one blends over the whole item.
  g_gdi->DrawColor(dc, (first >> 24) < 255 ? item_ : paint_rect_, first);
}

void CControlUI::PaintBkImageGdi(HDC dc) {
  if (!bk_image_.IsEmpty() && !DrawImage(dc, bk_image_, nullptr)) bk_image_.Empty();
}

bool CControlUI::DrawImage(HDC dc, const CUiString& description, const char16_t* modifier) {
  if (g_gdi == nullptr) return false;
  // The manager's no-premultiply setting must cover just this one image, so the result is held
  // until the setting is switched back, whether or not drawing succeeded.
  const bool scope = no_alpha_ && manager_ != nullptr;
  if (scope) manager_->SetNoPremultiplyScope(true);
  const bool drawn = g_gdi->DrawImageString(dc, manager_, item_, paint_rect_,
                                            ThemeImageValue(description), modifier);
  if (scope) manager_->SetNoPremultiplyScope(false);
  return drawn;
}

// The first matching form wins: a rounded border, then a focused rectangle, then separate side
// lines, then a plain rectangle. Unlike the canvas path, side widths here come before border_size_
// when the control has no focus colour to show.
void CControlUI::PaintBorderGdi(HDC dc) {
  if (g_gdi == nullptr) return;
  const uint32_t border_argb = border_color_.GetColor();
  const uint32_t focus_argb = focus_border_color_.GetColor();
  if (border_argb == 0 && focus_argb == 0) return;
  const uint32_t border = GetAdjustColor(border_argb);
  // A focused control without a focus colour falls back to the normal border colour.
  const bool focus_colored = focused_ && focus_argb != 0;
  const uint32_t focus = GetAdjustColor(focus_argb);
  if (border_size_ > 0 && (corner_rx_ > 0 || corner_ry_ > 0)) {
    g_gdi->DrawRoundRect(dc, item_, border_size_, corner_rx_, corner_ry_,
                         focus_colored ? focus : border);
    return;
  }
  if (focus_colored && border_size_ > 0) {
    g_gdi->DrawRect(dc, item_, border_size_, focus);
    return;
  }
  const RECT& s = border_rect_;
  if (s.left > 0 || s.top > 0 || s.right > 0 || s.bottom > 0) {
    if (s.left > 0) {
      g_gdi->DrawLine(dc, {item_.left, item_.top, item_.left, item_.bottom}, s.left, border,
                      border_style_);
    }
    if (s.top > 0) {
      g_gdi->DrawLine(dc, {item_.left, item_.top, item_.right, item_.top}, s.top, border,
                      border_style_);
    }
    if (s.right > 0) {
      // Moves the line in from the edge by half its width, rounded up: with right at 100, width 3
      // gives x = 98 and width 1 gives 99, the last column inside the item.
      const LONG x = item_.right - (s.right + 1) / 2;
      g_gdi->DrawLine(dc, {x, item_.top, x, item_.bottom}, s.right, border, border_style_);
    }
    if (s.bottom > 0) {
      const LONG y = item_.bottom - (s.bottom + 1) / 2;
      g_gdi->DrawLine(dc, {item_.left, y, item_.right, y}, s.bottom, border, border_style_);
    }
    return;
  }
  if (border_size_ > 0) g_gdi->DrawRect(dc, item_, border_size_, border);
}

void CControlUI::PaintFocusFrameGdi(HDC dc) {
  if (g_gdi == nullptr || !IsKeyboardFocusMode() || !focused_ || !paint_focus_frame_) return;
  const int s = CDPI::GetInstance()->ScaleX(1);
  // The right and bottom are pulled in by the DPI-scaled line width so that those two lines fall
  // inside the item.
  RECT frame = item_;
  frame.right -= s;
  frame.bottom -= s;
  g_gdi->DrawRect(dc, frame, s, kFocusFrameColor);
}

}  // namespace UiLib
