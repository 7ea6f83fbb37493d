// Red badges: a container that shows a small red dot or a short text at a corner or edge of
// its content, and its variant that shows a count. The badge is the container's last child,
// so it paints over the content.
#pragma once

#include "ui/UiLib/Core/control/container_ui.h"

namespace UiLib {
class CLabelUI;
}

namespace lumo {

class Reddot : public UiLib::CContainerUI {
 public:
  // Where the badge sits, the values of "dotposition".
  enum Position {
    kTopRight = 0,
    kBottomRight,
    kBottomLeft,
    kTopLeft,
    kLeftCenter,
    kTopCenter,
    kRightCenter,
    kBottomCenter,
  };

  Reddot();
  ~Reddot() override;

  // The content fills the inner area; the badge goes at its position, by its own estimate.
  void SetPos(RECT rect) override;
  // The container's estimate, except that content without a size of its own in a direction
  // (it fills its parent) takes all the room offered there.
  SIZE EstimateSize(SIZE available) override;
  // "dotvisible", "dotposition", "smalldot", "dottext", "dottextcolor", "dotpadding"; the
  // rest goes to the container.
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  // A child other than the badge goes just before it.
  bool Add(UiLib::CControlUI* control) override;

  // The 8-pixel dot without text, or the 16-pixel badge that fits its text.
  void SetSmallDot(bool small);
  bool IsSmallDot() const { return small_; }
  UiLib::CLabelUI* GetBadge() const { return badge_; }
  int GetDotPosition() const { return position_; }

 protected:
  UiLib::CLabelUI* badge_;

 private:
  void ApplyBadgeStyle(bool small);

  int position_ = kTopRight;
  RECT dot_padding_{0, 0, 0, 0};
  bool small_ = false;
};

// Shows its count, or "..." from 100 on.
class ReddotNumber : public Reddot {
 public:
  ~ReddotNumber() override;
  // "number"; the rest goes to the red dot.
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  int GetNumber() const { return number_; }

 private:
  int number_ = 0;
};

}  // namespace lumo
