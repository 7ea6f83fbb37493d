/*
 * Paints a ring of short arcs whose alpha grows from tail to head, and turns it by moving the
 * angle at which the tail starts. The canvas and GDI paint paths share SegmentColor and angle_,
 * and both call StartAnimationOnce after painting. From then on each animation tick rewrites
 * angle_ and invalidates the control, which leads to the next paint. The visibility setters pause
 * and resume that animation.
 */
#include <algorithm>
#include <cmath>
#include <string_view>

#include "ui/UiLib/Animation/animation.h"
#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/gdiplus/detail/arc_paint.h"
#include "ui/controls/gdiplus/detail/gdiplus_arcs.h"
#include "ui/LumoComponents/src/indicators/progress_indicators.h"

namespace lumo {

namespace {

// The count times the sweep must stay 360 degrees (100 * 3.6), or the ring would show a gap or
// overlap itself.
constexpr int kSegments = 100;
constexpr float kSegmentSweep = 3.6f;
constexpr uint64_t kTurnMs = 800;

}  // namespace

// Constructor and destructor are defined here because the header only forward-declares the
// animation controller, and unique_ptr needs the complete type to delete it.
PictureArcLoadingUI::PictureArcLoadingUI() = default;
PictureArcLoadingUI::~PictureArcLoadingUI() = default;

uint32_t PictureArcLoadingUI::SegmentColor(uint32_t color, int k) {
  // The alpha climbs slowly over the first half turn, faster over the third quarter and
  // steeply over the last, so the ring fades from its head. Segment j starts at 3.6 j degrees.
  // The steps are shares of the colour's own alpha: the tail is transparent, the head is the
  // colour as the theme gives it (an opaque theme colour plus the steps would wrap).
  auto rise = [](int upto) {
    double sum = 0;
    for (int j = 1; j <= upto; ++j) sum += j < 50 ? 0.53 : j < 75 ? 1.0 : 3.0;
    return sum;
  };
  // The steps add up to 49 * 0.53 + 25 * 1 + 25 * 3 = 125.97. For k = 49 and alpha 255 the share
  // is 25.97 / 125.97, which gives alpha 53 (0x35).
  static const double kWhole = rise(kSegments - 1);
  const double share = rise(std::clamp(k, 0, kSegments - 1)) / kWhole;
  const uint32_t alpha = uint32_t(std::lround(double(color >> 24) * share));
  return (color & 0x00FFFFFFu) | (alpha << 24);
}

void PictureArcLoadingUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  const std::u16string_view key(name);
  if (key == u"arccolor") {
    const std::u16string_view word(value);
    const char16_t* theme_key = word == u"white" ? u"BG_1" : word == u"brand" ? u"Brand" : u"BG_0";
    color_ = UiLib::ThemeColorValue(UiLib::CUiString(theme_key));
    Invalidate();
    CControlUI::SetAttribute(name, value);
  } else if (key == u"startAngle") {
    int angle = UiLib::detail::ParseDecimal(value);
    // Takes off a single turn: 450 becomes 90, while 720 becomes 360, which draws the same as 0.
    // Set the angle before the first paint, since a running animation computes angle_ from its own
    // saved start.
    if (angle >= 360) angle -= 360;
    angle_ = float(angle);
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

void PictureArcLoadingUI::Draw(const UiLib::ComptibleRenderContext& context) {
  if (!detail::Overlaps(context.GetPaintRect(), item_)) return;
  const float width = float(item_.right - item_.left);
  const float height = float(item_.bottom - item_.top);
  const float side = std::min(width, height);
  // The pen scales with the shorter side: a side of 100 gives 8.75. Insetting the box by half the
  // pen keeps the stroke's outer edge within the square.
  pen_width_ = side * 1.75f / 20;
  const float left = float(item_.left) + (width - side) / 2;
  const float top = float(item_.top) + (height - side) / 2;
  const qvr::Rect box = detail::Inset({left, top, left + side, top + side}, pen_width_ / 2);
  const uint32_t color = color_.Resolve();
  qvr::Canvas* canvas = context.GetCanvas();
  // Drawn from tail to head, so the head's round cap lies over the faint first segments.
  for (int k = 0; k < kSegments; ++k) {
    canvas->drawArc(box, angle_ + kSegmentSweep * float(k), kSegmentSweep, false,
                    detail::ArcPaint(SegmentColor(color, k), pen_width_, true));
  }
  StartAnimationOnce();
}

void PictureArcLoadingUI::DoPaint(HDC dc, const RECT& paint) {
  if (detail::Overlaps(paint, item_)) {
    const float side = float(std::min(item_.right - item_.left, item_.bottom - item_.top));
    const float w = pen_width_ = side * 1.75f / 20;
    const uint32_t color = color_.Resolve();
    detail::GdiplusArcs arcs(dc, w, true);
    for (int k = 0; k < kSegments; ++k) {
      arcs.Arc(SegmentColor(color, k), float(item_.left) + w / 2, float(item_.top) + w / 2,
               side - w - 1, side - w - 1, angle_ + kSegmentSweep * float(k), kSegmentSweep);
    }
  }
  StartAnimationOnce();
}

void PictureArcLoadingUI::StartAnimationOnce() {
  // Without a manager or clock animation_ stays null, so a later paint tries again.
  if (animation_ != nullptr || manager_ == nullptr) return;
  UiLib::AnimationManager* clock = manager_->GetAnimationManager();
  if (clock == nullptr) return;
  start_angle_ = angle_;
  animation_ = std::make_unique<UiLib::AnimationCallbackController>(clock, [this](double p) {
    // The angle comes from the saved start and the progress, not from the previous angle, so late
    // ticks add no drift. From 270, a quarter of the turn gives 360, which wraps to 0.
    angle_ = start_angle_ + float(p) * 360;
    if (angle_ >= 360) angle_ -= 360;
    Invalidate();
  });
  animation_->SetDuration(kTurnMs);
  animation_->SetRepeat(true);
  animation_->Start();
}

void PictureArcLoadingUI::FollowVisibility() {
  if (animation_ == nullptr) return;
  if (animation_->IsPaused() && IsVisible()) {
    animation_->Resume();
  } else if (animation_->IsRunning() && !IsVisible()) {
    animation_->Pause();
  }
}

void PictureArcLoadingUI::SetVisible(bool visible) {
  // The base call comes first because FollowVisibility reads the resulting IsVisible state.
  CControlUI::SetVisible(visible);
  FollowVisibility();
}

void PictureArcLoadingUI::SetInternVisible(bool visible) {
  CControlUI::SetInternVisible(visible);
  FollowVisibility();
}

}  // namespace lumo
