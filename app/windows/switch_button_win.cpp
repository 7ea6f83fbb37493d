/*
 * Draws a sliding on/off switch and turns mouse or keyboard input into a "click" for its window.
 * Input does not change the state; the window answers the click by calling SetCheck, which sets
 * on_, puts progress_ back to 0 and starts a timer. Each tick in AnimTimerProc raises progress_
 * and repaints, and GetThumbRect turns it into a position. The set in LiveSwitches lets a tick
 * find out whether its control still exists. Attributes from the layout choose the images, sizes
 * and offsets.
 */
#include "app/windows/switch_button.h"

#include <unordered_set>

#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/base/theme_value.h"
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/paint/ui_event.h"
#include "ui/UiLib/Core/window/message_gate.h"

namespace UiLib {

namespace {

using attribute_text::Is;
using attribute_text::IsTrue;

constexpr UINT kTickMs = 10;
// Percent of the slide for each tick: 20, 40, 60, 80, 100, so a slide takes five ticks, nominally
// 50 ms.
constexpr int kStep = 20;

// The switches that exist (UI thread only). A tick whose id is not among them belongs to a
// control that is gone: a tick already queued when the timer was killed still arrives.
std::unordered_set<const qvSwitchButtonUI*>& LiveSwitches() {
  static std::unordered_set<const qvSwitchButtonUI*> live;
  return live;
}

// "x,y" with optional units; the first scaled horizontally, the second vertically.
POINT ParsePair(const char16_t* value) {
  const char16_t* p = value;
  POINT pair{};
  // Each parse moves p past what it has read, so the second number is read after the comma.
  pair.x = ParseScaledValueX(p, &p, kUnitDp);
  while (*p == u' ') ++p;
  if (*p == u',') ++p;
  pair.y = ParseScaledValueY(p, &p, kUnitDp);
  return pair;
}

}  // namespace

qvSwitchButtonUI::qvSwitchButtonUI() {
  CDPI* dpi = CDPI::GetInstance();
  // The default thumb is 18 by 18 units scaled to the screen's DPI; "switchsize" replaces it.
  thumb_size_ = {dpi->ScaleX(18), dpi->ScaleY(18)};
  LiveSwitches().insert(this);
}

qvSwitchButtonUI::~qvSwitchButtonUI() {
  StopTimer();
  LiveSwitches().erase(this);
}

void* qvSwitchButtonUI::GetInterface(const char16_t* name) {
  if (Is(name, u"qvSwitchButtonUI")) return this;
  return CControlUI::GetInterface(name);
}

uint32_t qvSwitchButtonUI::GetControlFlags() const {
  return (IsKeyboardEnabled() ? 1u : 0u) | (IsEnabled() ? 2u : 0u);
}

bool qvSwitchButtonUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (manager_ != nullptr) manager_->SendNotify(this, u"click");
  return true;
}

void qvSwitchButtonUI::GetAxNodeData(AxNodeData* node) {
  CControlUI::GetAxNodeData(node);
  if (node == nullptr) return;
  node->role = kAxRoleCheckButton;
  // The row's label is a fallback, used when neither an accessibility name nor a text was given.
  if (accessibility_name_.IsEmpty() && GetText().IsEmpty()) {
    const CUiString label = RowLabel();
    if (!label.IsEmpty()) node->SetName(label);
  }
  if (on_) node->AddState(kAxStateChecked);
}

CUiString qvSwitchButtonUI::RowLabel() const {
  auto* row = dynamic_cast<CContainerUI*>(GetParent());
  if (row == nullptr) return CUiString();
  // Searches backwards from the item before the switch. With a label at 0, a spacer at 1 and the
  // switch at 2, it tries 1, finds no text and returns the label's.
  for (int i = row->GetItemIndex(const_cast<qvSwitchButtonUI*>(this)) - 1; i >= 0; --i) {
    CControlUI* before = row->GetItemAt(i);
    if (before != nullptr && !before->GetText().IsEmpty()) return before->GetText();
  }
  return CUiString();
}

// Sends no "click", so a window can call it from its click handler without a loop. A change during
// a slide stops the old timer and starts a new slide from the end.
void qvSwitchButtonUI::SetCheck(bool on) {
  if (on == on_) return;
  on_ = on;
  progress_ = 0;
  StopTimer();
  StartTimer();
  RaiseAxEvent(kAxEventStateChanged);
}

void qvSwitchButtonUI::StartTimer() {
  HWND window = manager_ != nullptr ? manager_->GetPaintWindow() : nullptr;
  if (window == nullptr) {
    // No window to tick on: the switch rests in its new state at once.
    progress_ = 100;
    Invalidate();
    return;
  }
  // The control's address serves as the timer id, which is how the static callback finds its
  // control. If no timer can be had, the switch goes straight to rest.
  if (UiLib::SetProcTimer(window, reinterpret_cast<UINT_PTR>(this), kTickMs, &AnimTimerProc) != 0) {
    timer_window_ = window;
  } else {
    progress_ = 100;
    Invalidate();
  }
}

void qvSwitchButtonUI::StopTimer() {
  if (timer_window_ == nullptr) return;
  // The window can be destroyed before the switch is. The one stored at the start is used, because
  // the timer belongs to it.
  if (IsWindow(timer_window_))
    UiLib::KillProcTimer(timer_window_, reinterpret_cast<UINT_PTR>(this));
  timer_window_ = nullptr;
}

void CALLBACK qvSwitchButtonUI::AnimTimerProc(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  auto* control = reinterpret_cast<qvSwitchButtonUI*>(id);
  // The pointer is just compared here and not followed, since it may point to freed memory.
  if (LiveSwitches().count(control) == 0) {
    UiLib::KillProcTimer(hwnd, id);
    return;
  }
  control->progress_ += kStep;
  if (control->progress_ >= 100) {
    // Clamped, so GetThumbRect cannot place the thumb beyond its end.
    control->progress_ = 100;
    control->StopTimer();
  }
  control->Invalidate();
}

void qvSwitchButtonUI::DoEvent(UiEvent& event) {
  if (event.Type == kEventSetCursor) {
    SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));  // IDC_HAND
    return;
  }
  if (IsEnabled()) {
    const bool space =
        event.Type == kEventKeyDown && IsKeyboardEnabled() && event.chKey == VK_SPACE;
    // A mouse release and the space key act alike, and neither is passed on to the base.
    if (event.Type == kEventButtonUp || space) {
      if (manager_ != nullptr) manager_->SendNotify(this, u"click");
      return;
    }
  }
  CControlUI::DoEvent(event);
}

void qvSwitchButtonUI::SetAttribute(const char16_t* name, const char16_t* value) {
  struct ImageAttribute {
    const char16_t* name;
    CUiString qvSwitchButtonUI::*field;
  };
  static constexpr ImageAttribute kImages[] = {
      {u"onimage", &qvSwitchButtonUI::on_image_},
      {u"offimage", &qvSwitchButtonUI::off_image_},
      {u"switchimage", &qvSwitchButtonUI::thumb_image_},
      {u"disableonimage", &qvSwitchButtonUI::disabled_on_image_},
      {u"disableoffimage", &qvSwitchButtonUI::disabled_off_image_},
      {u"disableswitchimage", &qvSwitchButtonUI::disabled_thumb_image_},
  };
  if (Is(name, u"switchsize")) {
    const POINT size = ParsePair(value);
    // A negative size is ignored and the former one kept.
    if (size.x >= 0 && size.y >= 0) {
      thumb_size_ = {size.x, size.y};
      Invalidate();
    }
    return;
  }
  if (Is(name, u"switchoffset")) {
    thumb_offset_ = ParsePair(value);
    Invalidate();
    return;
  }
  for (const ImageAttribute& image : kImages) {
    if (!Is(name, image.name)) continue;
    const CUiString resolved = ThemeImageValue(value).GetImage();
    if (this->*image.field != resolved) {
      this->*image.field = resolved;
      Invalidate();
    }
    return;
  }
  if (Is(name, u"status")) {
    const bool on = IsTrue(value);
    if (on != on_) {
      // Changes state without a slide: progress_ is not reset, so a switch at rest shows its thumb
      // at the other end at once.
      on_ = on;
      Invalidate();
      RaiseAxEvent(kAxEventStateChanged);
    }
    return;
  }
  if (Is(name, u"indent")) {
    // The two numbers are the left and right indents, although the pair calls them x and y.
    const POINT indent = ParsePair(value);
    indent_left_ = indent.x;
    indent_right_ = indent.y;
    return;
  }
  CControlUI::SetAttribute(name, value);
}

const CUiString& qvSwitchButtonUI::ImageFor(const CUiString& normal,
                                            const CUiString& disabled) const {
  // Falls back to the normal image when no disabled one was set.
  return IsEnabled() || disabled.IsEmpty() ? normal : disabled;
}

RECT qvSwitchButtonUI::GetThumbRect() const {
  const RECT& r = item_;
  const int travel = r.right - r.left - indent_left_ - indent_right_ - thumb_size_.cx;
  // Counts from the left end, so turning off runs backwards. For an item 60 wide with an 18-wide
  // thumb and no indents, travel is 42: at progress 20 the thumb is at 20 * 42 / 100 = 8 when
  // turning on, and at 80 * 42 / 100 = 33 when turning off.
  const int p = on_ ? progress_ : 100 - progress_;
  RECT thumb;
  thumb.left = r.left + indent_left_ + thumb_offset_.x + p * travel / 100;
  thumb.top = (r.top + r.bottom - thumb_size_.cy) / 2 + thumb_offset_.y;
  thumb.right = thumb.left + thumb_size_.cx;
  thumb.bottom = thumb.top + thumb_size_.cy;
  return thumb;
}

void qvSwitchButtonUI::PaintStatusImageGdi(HDC dc) {
  const CUiString& track =
      on_ ? ImageFor(on_image_, disabled_on_image_) : ImageFor(off_image_, disabled_off_image_);
  if (!track.IsEmpty()) DrawImage(dc, track, nullptr);
  const CUiString& thumb = ImageFor(thumb_image_, disabled_thumb_image_);
  if (thumb.IsEmpty()) return;
  RECT at = GetThumbRect();
  // GetThumbRect gives client coordinates, while the image's destination is relative to the
  // control, so the control's origin is taken off.
  OffsetRect(&at, -item_.left, -item_.top);
  CUiString dest;
  // Device pixels: the thumb's place is already scaled.
  dest.Format(u"dest='%dpx,%dpx,%dpx,%dpx'", at.left, at.top, at.right, at.bottom);
  DrawImage(dc, thumb, dest.GetData());
}

}  // namespace UiLib
