// The scroll bar: two end buttons, a track and a thumb whose length follows the ratio of the
// visible length to the range. A container's bar drives the container's scroll operations; a
// bar without an owner scrolls its own position and reports "scroll" itself.
#pragma once

#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/control/scroll_bar.h"

namespace UiLib {

class CScrollBarUI : public CScrollBarBase {
 public:
  // Part state bits.
  enum : uint32_t { kDisabled = 0x04, kHot = 0x08, kPushed = 0x10, kCaptured = 0x40 };
  // The timer of auto-repeat and thumb dragging.
  static constexpr UINT kTimerId = 10;
  static constexpr UINT kTimerPeriod = 50;

  CScrollBarUI();
  ~CScrollBarUI() override;

  const char16_t* GetClass() const override { return u"ScrollBarUI"; }
  void* GetInterface(const char16_t* name) override;

  void SetOwner(CContainerUI* owner) override { owner_ = owner; }
  CContainerUI* GetOwner() const { return owner_; }
  bool IsHorizontal() const { return horizontal_; }
  void SetHorizontal(bool horizontal) override;
  int GetScrollRange() const override { return range_; }
  void SetScrollRange(int range) override;
  int GetScrollPos() const override { return pos_; }
  void SetScrollPos(int pos) override;
  int GetLineSize() const { return line_size_; }
  void SetLineSize(int size) { line_size_ = size; }
  // The thickness: fixed height of a horizontal bar, fixed width of a vertical one.
  void SetScrollbarSize(int size);
  bool IsFloat() const override { return floating_; }
  void SetFloat(bool floating) override { floating_ = floating; }
  void SetShowButton1(bool show);
  void SetShowButton2(bool show);
  void SetThumbMinLength(int length) { thumb_min_ = length; }
  bool IsThumbHot() const override { return (thumb_.state & kHot) != 0; }

  const RECT& GetButton1Rect() const { return button1_.rect; }
  const RECT& GetButton2Rect() const { return button2_.rect; }
  const RECT& GetThumbRect() const { return thumb_.rect; }
  uint32_t GetThumbState() const { return thumb_.state; }
  uint32_t GetButton1State() const { return button1_.state; }

  void SetPos(RECT rect) override;
  // No relayout: the owner lays its bars out.
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  void SetFocus() override;
  void DoEvent(UiEvent& event) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  // Background, buttons, thumb and rail; the base steps are not used.
  void DoPaint(HDC dc, const RECT& paint) override;

 private:
  struct Images {
    CUiString normal, hot, pushed, disabled;
  };
  struct Part {
    bool shown = true;
    RECT rect{0, 0, 0, 0};
    uint32_t state = 0;
    Images images;
  };

  int Length() const;
  int Thickness() const;
  void LineBack();
  void LineForward();
  void PageBack();
  void PageForward();
  void DragTo(int pos);
  void NotifyScroll();
  void PassOn(UiEvent& event);
  // A press on the track: one page toward the point.
  void PageToward(POINT pt);
  bool DrawPart(HDC dc, uint32_t state, Images& images, const char16_t* modifier);
  bool DrawPartAt(HDC dc, uint32_t state, Images& images, const RECT& dest);
  void PaintButton(HDC dc, Part& button);
  // The disabled bit follows IsEnabled before each paint step.
  uint32_t Refresh(uint32_t* state) const;

  int padding_ = 0;
  int bar_size_ = 0;
  bool floating_ = false;
  int thumb_min_;
  bool horizontal_ = false;
  int range_ = 100;
  int pos_ = 0;
  int line_size_ = 8;
  CContainerUI* owner_ = nullptr;
  POINT press_{0, 0};
  int drag_start_pos_ = 0;
  int drag_delta_ = 0;
  int ticks_ = 0;
  Images bk_;
  Part button1_;
  Part button2_;
  Part thumb_;
  Images rail_;
};

// Installs the scroll bar as the bar containers make.
void RegisterScrollBar();

}  // namespace UiLib
