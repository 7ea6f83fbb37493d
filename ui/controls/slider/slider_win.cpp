/*
 * Turns mouse and wheel events into a value, paints the slider and runs its bubble window.
 * Placement goes both ways: RectAt() maps a value to a rectangle on the track, ValueAt() a pointer
 * position back to a value. Events change value_ and the hot and captured bits in state_, then
 * invalidate; the next paint picks the images from those bits and also opens or refreshes the
 * bubble. ShowValueWnd() is the one place that creates the bubble, and the attributes that shape
 * it are read at that moment.
 */
#include "ui/controls/slider/slider.h"

#include <algorithm>

#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/slider/slider_value_wnd.h"

namespace UiLib {

namespace {

using attribute_text::Contains;
using attribute_text::Is;
using attribute_text::IsTrue;
using detail::ParseDecimal;

constexpr int kCursorHand = 32649;

// Left and top belong to the rectangle, right and bottom do not: a thumb from 100 to 110 is hit at
// 109 but not at 110.
bool Inside(const RECT& r, POINT pt) {
  return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

// "width,height" in lengths, each scaled on its own axis unless given in "px".
SIZE ParseSize(const char16_t* value) {
  const char16_t* p = value;
  SIZE size{};
  size.cx = ParseScaledValueX(p, &p, kUnitDp);
  if (*p == u',') ++p;
  size.cy = ParseScaledValueY(p, &p, kUnitDp);
  return size;
}

}  // namespace

CUiString CSliderUI::BubbleText(int value) {
  CUiString text;
  text.SmallFormat(value >= 1 ? u"+%d" : u"%d", value);
  return text;
}

// The default bubble size is scaled here, once, so CDPI must be set up before a slider is made: 32
// by 20 becomes 48 by 30 at 144 DPI.
CSliderUI::CSliderUI()
    : bubble_size_{CDPI::GetInstance()->ScaleX(32), CDPI::GetInstance()->ScaleY(20)} {
  text_style_ = DT_CENTER | DT_SINGLELINE;
}

CSliderUI::~CSliderUI() {
  if (bubble_ != nullptr) {
    // Sent, not posted, so that the window has handled the close before its object is deleted.
    SendMessageW(bubble_->GetHWND(), WM_CLOSE, 0, 0);
    bubble_.reset();
  }
  // The manager must not keep a pointer to a deleted filter; filtering_ tells whether this slider
  // was added at all.
  if (filtering_ && manager_ != nullptr) manager_->RemoveMessageFilter(this);
}

void* CSliderUI::GetInterface(const char16_t* name) {
  // The class has two bases, so the type behind the void pointer matters: callers get a
  // CControlUI* and must cast back to that.
  return Is(name, u"Slider") ? static_cast<CControlUI*>(this) : CProgressUI::GetInterface(name);
}

uint32_t CSliderUI::GetControlFlags() const { return IsEnabled() ? 2u : 0u; }

void CSliderUI::SetInternVisible(bool visible) {
  if (!visible && bubble_mode_ != 0) ShowValueWnd(false);
  CProgressUI::SetInternVisible(visible);
}

void CSliderUI::SetVisible(bool visible) {
  if (!visible && bubble_mode_ != 0) ShowValueWnd(false);
  CProgressUI::SetVisible(visible);
}

void CSliderUI::SetEnabled(bool enabled) {
  CProgressUI::SetEnabled(enabled);
  if (IsEnabled()) return;
  state_ = 0;
  // A disabled slider hears no leave that would close its bubble later.
  if (bubble_mode_ != 0) ShowValueWnd(false);
}

void CSliderUI::DoInit() {
  // Runs the registration once. A bubble mode set after DoInit() adds no filter until DoInit()
  // runs again.
  if (bubble_mode_ != 0 && manager_ != nullptr && !filtering_) {
    filtering_ = manager_->AddMessageFilter(this);
  }
}

LRESULT CSliderUI::MessageHandler(UINT msg, WPARAM wparam, LPARAM, bool&) {
  // An owned pop-up stays on screen when its owner is only hidden; the next paint of the
  // shown window brings an always-shown bubble back.
  if (msg == WM_SHOWWINDOW && wparam == FALSE) {
    ShowValueWnd(false);
  } else if (msg == WM_MOVE && bubble_mode_ != 0 &&
             ((bubble_mode_ & kBubbleAlways) != 0 || (state_ & kStateHot) != 0)) {
    ShowValueWnd(true);
  }
  return 0;
}

void CSliderUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (Is(name, u"thumbimage")) {
    thumb_image_ = value;
    Invalidate();
  } else if (Is(name, u"thumbhotimage")) {
    thumb_hot_image_ = value;
    Invalidate();
  } else if (Is(name, u"thumbpushedimage")) {
    thumb_pushed_image_ = value;
    Invalidate();
  } else if (Is(name, u"thumbsize")) {
    thumb_size_ = ParseSize(value);
  } else if (Is(name, u"step")) {
    step_ = ParseDecimal(value);
  } else if (Is(name, u"default_point_image")) {
    default_point_image_ = value;
    Invalidate();
  } else if (Is(name, u"default_point_size")) {
    default_point_size_ = ParseSize(value);
  } else if (Is(name, u"default_point_pos")) {
    default_point_pos_ = ParseDecimal(value);
  } else if (Is(name, u"mid_begin_pos")) {
    mid_value_ = ParseDecimal(value);
  } else if (Is(name, u"show_value_type")) {
    // The bits add up over calls, while "always_show" drops the other two. "hover_show
    // always_show" in one value gives 0x01, but "always_show" followed by a separate "hover_show"
    // gives 0x03.
    if (Contains(value, u"hover_show")) bubble_mode_ |= kBubbleOnHover;
    if (Contains(value, u"capture_show")) bubble_mode_ |= kBubbleWhileCaptured;
    if (Contains(value, u"always_show")) {
      bubble_mode_ = (bubble_mode_ & ~(kBubbleOnHover | kBubbleWhileCaptured)) | kBubbleAlways;
    }
  } else if (Is(name, u"btn_down_can_change")) {
    wheel_only_while_held_ = IsTrue(value);
  } else if (Is(name, u"value_wnd_xml")) {
    bubble_layout_ = value;
  } else if (Is(name, u"value_wnd_size")) {
    const SIZE size = ParseSize(value);
    // Taken whole or not at all: "0,30" leaves the former width and height.
    if (size.cx > 0 && size.cy > 0) bubble_size_ = size;
  } else if (Is(name, u"value_wnd_text_padding")) {
    bubble_text_padding_ = ParseRectAttribute(value);
  } else if (Is(name, u"value_wnd_bkimage")) {
    bubble_bk_image_ = value;
  } else if (Is(name, u"value_wnd_bottom_padding")) {
    bubble_bottom_gap_ = CDPI::GetInstance()->ScaleY(ParseDecimal(value));
  } else {
    CProgressUI::SetAttribute(name, value);
  }
}

// The rectangle travels the track's length less its own size. For an item from 20 to 230, range 0
// to 100 and a 10-pixel thumb, value 50 gives 20 + 50 * 200 / 100 = 120. Upright, values grow from
// the bottom. The 64-bit products keep wide ranges from overflowing, and a value outside the range
// lands off the track, as nothing is clamped here.
RECT CSliderUI::RectAt(int value, SIZE size) const {
  const long long lo = min_;
  const long long range = NormalisedRange();
  const long long v = value;
  const RECT& r = item_;
  RECT out{};
  if (horizontal_) {
    out.left = static_cast<LONG>(r.left + (v - lo) * (r.right - size.cx - r.left) / range);
    out.top = (r.top + r.bottom - size.cy) / 2;
    out.right = out.left + size.cx;
    out.bottom = out.top + size.cy;
  } else {
    out.bottom = static_cast<LONG>(r.bottom - (r.bottom - size.cy - r.top) * (v - lo) / range);
    out.left = (r.left + r.right - size.cx) / 2;
    out.top = out.bottom - size.cy;
    out.right = out.left + size.cx;
  }
  return out;
}

RECT CSliderUI::GetThumbRect() const { return RectAt(value_, thumb_size_); }

RECT CSliderUI::GetDefaultPointRect() const {
  return RectAt(default_point_pos_, default_point_size_);
}

// Treats the pointer as the middle of the thumb, so half a thumb at either end already gives the
// end value. With an item from 20 to 230, a 10-pixel thumb and range 0 to 100, x 125 gives 100 *
// (125 - 5 - 20) / 200 = 50, and x 224 gives 99, since the division truncates.
int CSliderUI::ValueAt(POINT pt) const {
  const int hi = NormalisedMax();
  const long long range = static_cast<long long>(hi) - min_;
  const RECT& r = item_;
  if (horizontal_) {
    const int half = thumb_size_.cx / 2;
    if (pt.x >= r.right - half) return hi;
    if (pt.x <= r.left + half) return min_;
    // At least 1, so a thumb as long as the control does not cause a division by zero.
    const long long track = std::max<long long>(GetWidth() - thumb_size_.cx, 1);
    return static_cast<int>(min_ + range * (pt.x - half - r.left) / track);
  }
  const int half = thumb_size_.cy / 2;
  if (pt.y >= r.bottom - half) return min_;
  if (pt.y <= r.top + half) return hi;
  const long long track = std::max<long long>(GetHeight() - thumb_size_.cy, 1);
  return static_cast<int>(min_ + (r.bottom - half - pt.y) * range / track);
}

void CSliderUI::Notify(const char16_t* type) {
  if (manager_ != nullptr) manager_->SendNotify(this, type, 0, 0, false);
}

void CSliderUI::DoEvent(UiEvent& event) {
  if (PassOnMouseWhileMouseDisabled(event)) return;
  switch (event.Type) {
    case kEventButtonDown:
    case kEventDblClick:
      // Only a press on the thumb starts a drag; one on the track waits for the release to move
      // the value.
      if (IsEnabled() && Inside(GetThumbRect(), event.ptMouse)) state_ |= kStateCaptured;
      return;
    case kEventMouseMove:
      if ((state_ & kStateCaptured) != 0) {
        // Dragging changes the value silently; the release sends "valuechanged".
        value_ = ValueAt(event.ptMouse);
        Invalidate();
      }
      return;
    case kEventButtonUp:
      // Disabled, neither the thumb nor the track moves the value.
      if (!IsEnabled()) return;
      if ((bubble_mode_ & kBubbleWhileCaptured) != 0) ShowValueWnd(false);
      state_ &= ~kStateCaptured;
      // Needs no earlier capture, which is how a click on the track moves the thumb.
      value_ = ValueAt(event.ptMouse);
      Notify(u"valuechanged");
      Invalidate();
      return;
    case kEventContextMenu:
      return;
    case kEventScrollWheel: {
      if (!IsEnabled() || (wheel_only_while_held_ && (state_ & kStateCaptured) == 0)) return;
      const int hi = NormalisedMax();
      // Widened before adding, so a value near the int limits cannot overflow, then held to the
      // range: 98 with step 5 becomes 103 and ends at 100. The notification follows even if the
      // value stayed at an end.
      const long long stepped =
          static_cast<long long>(value_) + (LOWORD(event.wParam) == SB_LINEDOWN ? -step_ : step_);
      SetValue(static_cast<int>(std::clamp<long long>(stepped, min_, hi)));
      Notify(u"valuechanged");
      return;
    }
    case kEventSetCursor:
      if (IsEnabled() && Inside(GetThumbRect(), event.ptMouse)) {
        ::SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(kCursorHand)));
        return;
      }
      break;
    case kEventMouseEnter:
      if (IsEnabled()) {
        state_ |= kStateHot;
        Invalidate();
        if ((bubble_mode_ & kBubbleOnHover) != 0) ShowValueWnd(true);
        return;
      }
      break;
    case kEventMouseLeave:
      if (IsEnabled()) {
        // Cleared before the bubble is closed, so the coming repaint does not take the slider for
        // hovered and open it again.
        state_ &= ~kStateHot;
        Invalidate();
        // With "capture_show" alone, leaving during a drag keeps the bubble; the release closes
        // it.
        if ((bubble_mode_ & kBubbleOnHover) != 0 ||
            ((bubble_mode_ & kBubbleWhileCaptured) != 0 && (state_ & kStateCaptured) == 0)) {
          ShowValueWnd(false);
        }
        return;
      }
      break;
    default:
      break;
  }
  CProgressUI::DoEvent(event);
}

// Safe to repeat: a shown bubble is kept and gets new text and a new place, which is how it
// follows a drag or a window move.
void CSliderUI::ShowValueWnd(bool show) {
  if (bubble_mode_ == 0) return;
  if (!show || !IsVisible() || !IsEnabled()) {
    if (bubble_ != nullptr) {
      SendMessageW(bubble_->GetHWND(), WM_CLOSE, 0, 0);
      bubble_.reset();
    }
    return;
  }
  if (manager_ == nullptr) return;
  HWND owner = manager_->GetPaintWindow();
  if (owner != nullptr && !::IsWindowVisible(owner)) {
    // Takes the closing branch above, so this goes one level deep.
    ShowValueWnd(false);
    return;
  }
  if (bubble_ == nullptr) {
    auto bubble = std::make_unique<SliderValueWnd>(bubble_layout_, GetName());
    if (bubble->CreateFor(owner) == nullptr) return;
    SetWindowPos(bubble->GetHWND(), nullptr, 0, 0, bubble_size_.cx, bubble_size_.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    bubble->SetBkImage(bubble_bk_image_.GetData());
    bubble->SetTextPadding(bubble_text_padding_);
    bubble->ShowWindow(true, false);
    // Handed over once created, sized and shown. If creation fails, bubble_ stays null and the
    // next call tries again.
    bubble_ = std::move(bubble);
  }
  bubble_->SetValueText(BubbleText(value_).GetData());
  RECT window{};
  ::GetWindowRect(bubble_->GetHWND(), &window);
  const RECT thumb = GetThumbRect();
  // The bubble is centred over the thumb's top edge. With the thumb at 120 to 130, top 45, a 32 by
  // 20 bubble and a gap of 6, it goes to x 125 - 16 = 109 and y 45 - 6 - 20 = 19, before the shift
  // to screen coordinates.
  POINT anchor{(thumb.left + thumb.right) / 2, thumb.top};
  if (owner != nullptr) ClientToScreen(owner, &anchor);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  SetWindowPos(bubble_->GetHWND(), nullptr, anchor.x - width / 2,
               anchor.y - bubble_bottom_gap_ - height, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CSliderUI::DrawPart(HDC dc, CUiString* image, const RECT& part) {
  RECT relative = part;
  // The modifier counts from the control's corner: a thumb at (120, 45) in an item at (20, 40) is
  // drawn at (100, 5).
  OffsetRect(&relative, -item_.left, -item_.top);
  const bool drawn = DrawImage(dc, *image, DestModifier(relative, false).GetData());
  // An emptied name is skipped by later paints, so a broken image is not tried again until its
  // attribute is set anew.
  if (!drawn) image->Empty();
  return drawn;
}

void CSliderUI::PaintCentredFill(HDC dc) {
  NormaliseRange();
  if (fore_image_.IsEmpty()) return;
  const long long w = GetWidth();
  const long long range = NormalisedRange();
  // Positions are shares of the full width, not of the thumb's travel. For -50 to 50 on 200
  // pixels, value -20 is at 60 and mid value 0 at 100, and the smaller one becomes the left edge
  // whichever side the value is on.
  const int at_value = static_cast<int>((static_cast<long long>(value_) - min_) * w / range);
  const int at_mid = static_cast<int>((static_cast<long long>(mid_value_) - min_) * w / range);
  DrawForeImageOver(dc, {std::min(at_value, at_mid), 0, std::max(at_value, at_mid), GetHeight()});
}

void CSliderUI::PaintStatusImageGdi(HDC dc) {
  const bool hot = (state_ & kStateHot) != 0;
  const bool captured = (state_ & kStateCaptured) != 0;
  // Painting opens the bubble because an always-shown one has no event to start it, and since a
  // drag invalidates, its text keeps up with the value. "capture_show" counts hovering as well.
  if (bubble_mode_ != 0 &&
      ((bubble_mode_ & kBubbleAlways) != 0 || ((bubble_mode_ & kBubbleOnHover) != 0 && hot) ||
       ((bubble_mode_ & kBubbleWhileCaptured) != 0 && (hot || captured)))) {
    ShowValueWnd(true);
  }
  const int hi = NormalisedMax();
  // The default mid value of -10000 lies below usual ranges, which leaves the fill to the progress
  // bar.
  if (horizontal_ && mid_value_ >= min_ && mid_value_ <= hi) {
    PaintCentredFill(dc);
  } else {
    CProgressUI::PaintStatusImageGdi(dc);
  }
  if (!default_point_image_.IsEmpty()) {
    DrawPart(dc, &default_point_image_, GetDefaultPointRect());
  }
  const RECT thumb = GetThumbRect();
  // Pushed wins over hot. If the state's image is unset or fails to draw, the normal thumb image
  // is drawn in the same paint.
  CUiString* state_image = captured ? &thumb_pushed_image_ : hot ? &thumb_hot_image_ : nullptr;
  if (state_image != nullptr && !state_image->IsEmpty() && DrawPart(dc, state_image, thumb)) {
    return;
  }
  if (!thumb_image_.IsEmpty()) DrawPart(dc, &thumb_image_, thumb);
}

}  // namespace UiLib
