// Progress and loading indicators drawn as arcs: a pie inside a circle outline, a round-capped
// arc over a circular track, and an endless loading ring of 100 segments that turns once
// every 800 ms. Each paints only its arcs, on the canvas (so a bitmap of it is rendered
// through the canvas too) and, except the pie, through GDI+.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/UiLib/Core/control/control_ui.h"

namespace UiLib {
class AnimationCallbackController;
}

namespace lumo {

class CircleProgressUI : public UiLib::CControlUI {
 public:
  ~CircleProgressUI() override;
  bool SupportsCanvasDraw() const override { return true; }
  // "circleColor", "pieColor", "startAngle", "percent", "circleWidth", "distance".
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  // The pie of the percentage from the start angle, radius half the width less the distance,
  // and the circle outline around it.
  void Draw(const UiLib::ComptibleRenderContext& context) override;

  int GetPercent() const { return percent_; }

 private:
  int percent_ = 0;
  float start_angle_ = 270;
  uint32_t circle_color_ = 0xFFFFFFFF;
  uint32_t pie_color_ = 0xFFFFFFFF;
  int circle_width_ = 1;
  int distance_ = 1;
};

class PictureArcProgressUI : public UiLib::CControlUI {
 public:
  ~PictureArcProgressUI() override;
  bool SupportsCanvasDraw() const override { return true; }
  // "arccolor" ("white", "brand", else black), "pieColor", "startAngle", "percent".
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  void Draw(const UiLib::ComptibleRenderContext& context) override;
  void DoPaint(HDC dc, const RECT& paint) override;

  int GetPercent() const { return percent_; }
  uint32_t GetArcColor() const { return arc_color_; }
  uint32_t GetTrackColor() const { return track_color_; }

 private:
  int percent_ = 1;
  float start_angle_ = 270;
  uint32_t arc_color_ = 0xE6000000;
  uint32_t track_color_ = 0x26000000;
  float pen_width_ = 1.75f;
};

class PictureArcLoadingUI : public UiLib::CControlUI {
 public:
  PictureArcLoadingUI();
  ~PictureArcLoadingUI() override;
  bool SupportsCanvasDraw() const override { return true; }
  // The animation pauses while the ring is hidden and resumes where it was when shown.
  void SetVisible(bool visible) override;
  void SetInternVisible(bool visible) override;
  // "arccolor" ("white", "brand", else black, as theme colours) and "startAngle".
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  // Both paths start the animation at the end of their first paint.
  void Draw(const UiLib::ComptibleRenderContext& context) override;
  void DoPaint(HDC dc, const RECT& paint) override;

  float GetCurrentAngle() const { return angle_; }
  const UiLib::AnimationCallbackController* GetAnimation() const { return animation_.get(); }
  // Segment k's colour (k from 0, the tail, to 99, the head): the colour with its alpha
  // rising step by step from 0 to the colour's own alpha.
  static uint32_t SegmentColor(uint32_t color, int k);

 private:
  void StartAnimationOnce();
  void FollowVisibility();

  float angle_ = 270;
  // Without "arccolor" the ring is grey rising to alpha 0x7E.
  UiLib::ThemeColorValue color_{uint32_t(0x7E606060)};
  float pen_width_ = 1.75f;
  std::unique_ptr<UiLib::AnimationCallbackController> animation_;
  float start_angle_ = 0;
};

}  // namespace lumo
