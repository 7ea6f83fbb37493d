// The slider: a progress bar with a thumb that the mouse drags, a click on the track moves and
// the wheel steps, reporting "valuechanged". It can mark a default point, fill from a middle
// value towards the current one, and show the value in a bubble above the thumb while
// hovered, while dragged, or always. It paints on the device-context path only.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/UiLib/Core/paint/ui_notify.h"
#include "ui/controls/progress.h"

namespace UiLib {

class SliderValueWnd;

class CSliderUI : public CProgressUI, public IMessageFilterUI {
 public:
  // Bubble mode bits.
  enum : uint32_t { kBubbleAlways = 0x01, kBubbleOnHover = 0x02, kBubbleWhileCaptured = 0x04 };
  // State bits, as the button family numbers them.
  enum : uint32_t { kStateHot = 0x08, kStateCaptured = 0x40 };
  // No centred fill: outside any usual range.
  static constexpr int kNoMidValue = -10000;
  static constexpr char16_t kDefaultBubbleLayout[] = u"Common/SliderValueWnd.xml";

  CSliderUI();
  // Closes the bubble and leaves the manager's message filters.
  ~CSliderUI() override;

  const char16_t* GetClass() const override { return u"SliderUI"; }
  void* GetInterface(const char16_t* name) override;
  // 2 (set-cursor events) while enabled.
  uint32_t GetControlFlags() const override;
  // Hidden by its parent, the slider closes its bubble first.
  void SetInternVisible(bool visible) override;
  // Hidden itself, likewise.
  void SetVisible(bool visible) override;
  // Disabled, the slider forgets its hot and captured state and closes its bubble; until
  // enabled again, neither a press on the thumb or the track nor the wheel changes its value,
  // and no bubble shows.
  void SetEnabled(bool enabled) override;
  // With a bubble mode the slider follows its window's moves as a message filter.
  void DoInit() override;
  void DoEvent(UiEvent& event) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  // The bubble, the fill (centred or the progress's), the default point and the thumb.
  void PaintStatusImageGdi(HDC dc) override;
  // WM_MOVE of the window moves a shown bubble along, hiding the window closes it; never
  // consumes the message.
  LRESULT MessageHandler(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) override;

  RECT GetThumbRect() const;
  RECT GetDefaultPointRect() const;
  // The value under a pointer coordinate along the slider's axis (not rounded to the step).
  int ValueAt(POINT pt) const;
  // Shows (creating, moving and refreshing) or closes and deletes the bubble; nothing
  // without a bubble mode. Only a visible, enabled slider in a visible window shows it,
  // without activating it.
  void ShowValueWnd(bool show);
  // The bubble's text for a value: "+5", "0", "-3".
  static CUiString BubbleText(int value);

  uint32_t GetState() const { return state_; }
  uint32_t GetBubbleMode() const { return bubble_mode_; }
  int GetStep() const { return step_; }
  int GetMidValue() const { return mid_value_; }
  SIZE GetThumbSize() const { return thumb_size_; }
  SIZE GetBubbleSize() const { return bubble_size_; }
  const RECT& GetBubbleTextPadding() const { return bubble_text_padding_; }
  int GetBubbleBottomGap() const { return bubble_bottom_gap_; }
  bool IsWheelOnlyWhileHeld() const { return wheel_only_while_held_; }
  const CUiString& GetBubbleLayout() const { return bubble_layout_; }
  // The bubble while it is shown, else null.
  SliderValueWnd* GetValueWnd() const { return bubble_.get(); }

 private:
  // A thumb-sized rectangle at a value along the track.
  RECT RectAt(int value, SIZE size) const;
  // The span between the mid value's and the value's positions, with the fore image only.
  void PaintCentredFill(HDC dc);
  // Draws `image` into a rectangle of the control; an image that fails is forgotten.
  bool DrawPart(HDC dc, CUiString* image, const RECT& part);
  void Notify(const char16_t* type);

  SIZE thumb_size_{10, 10};
  SIZE default_point_size_{0, 0};
  uint32_t state_ = 0;
  int step_ = 1;
  CUiString thumb_image_;
  CUiString thumb_hot_image_;
  CUiString thumb_pushed_image_;
  CUiString default_point_image_;
  int default_point_pos_ = 0;
  int mid_value_ = kNoMidValue;
  uint32_t bubble_mode_ = 0;
  bool wheel_only_while_held_ = false;
  SIZE bubble_size_;
  CUiString bubble_bk_image_;
  CUiString bubble_layout_{kDefaultBubbleLayout};
  RECT bubble_text_padding_{0, 0, 0, 0};
  int bubble_bottom_gap_ = 0;
  std::unique_ptr<SliderValueWnd> bubble_;
  bool filtering_ = false;
};

}  // namespace UiLib
