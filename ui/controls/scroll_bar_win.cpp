/*
 * Lays out, drives and paints the bar. SetPos alone computes the button and thumb rectangles, so
 * the setters for position, range and shown buttons run it again with the current item_. A press
 * in DoEvent acts at once and starts a timer; later ticks repeat the step or apply the drag that
 * mouse moves have only recorded, and the release stops the timer. Steps go to the owner when
 * there is one and otherwise change pos_ directly. Painting picks images by the part state bits,
 * and buttons and thumb fall back to outlines.
 */
#include "ui/controls/scroll_bar.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace UiLib {

namespace {

using attribute_text::Is;
using attribute_text::IsTrue;

constexpr uint32_t kOutlineColor = 0xFF85E4FF;

int ParseLength(const char16_t* value) { return ParseScaledValueY(value, nullptr, kUnitDp); }

// A position moved by a step, kept within int: positions near its ends must not wrap.
int Offset(int pos, int64_t step) {
  return static_cast<int>(std::clamp<int64_t>(int64_t{pos} + step, INT_MIN, INT_MAX));
}
// Matches exactly the all-zero rectangle SetPos stores when a bar is too short for a thumb.
bool IsEmptyRect(const RECT& r) {
  return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

CScrollBarBase* MakeScrollBar() { return new CScrollBarUI; }

}  // namespace

void RegisterScrollBar() { SetScrollBarFactory(&MakeScrollBar); }

CScrollBarUI::CScrollBarUI() : thumb_min_(CDPI::GetInstance()->ScaleY(80)) { fixed_width_ = 16; }

CScrollBarUI::~CScrollBarUI() {
  // The timer is registered under this control's address, so it must not outlast the object.
  if (manager_ != nullptr) manager_->KillTimer(this, kTimerId);
}

void* CScrollBarUI::GetInterface(const char16_t* name) {
  // The void* is made from a CScrollBarUI*, so callers should cast it back to that type.
  return Is(name, u"ScrollBar") ? this : CControlUI::GetInterface(name);
}

// The default thickness changes axis only when the new axis has no fixed size: width 16 and height
// 0 become width 0 and height 16. Set the direction before the size: a size of 10 given while
// vertical lands in fixed_width_ and is dropped here in favour of 16.
void CScrollBarUI::SetHorizontal(bool horizontal) {
  if (horizontal_ == horizontal) return;
  horizontal_ = horizontal;
  if (horizontal && fixed_height_ == 0) {
    fixed_width_ = 0;
    fixed_height_ = 16;
  } else if (!horizontal && fixed_width_ == 0) {
    fixed_width_ = 16;
    fixed_height_ = 0;
  }
  if (owner_ != nullptr) {
    owner_->NeedUpdate();
  } else {
    NeedParentUpdate();
  }
}

// Keeps range_ at zero or more and pos_ within it, which the clamp in SetScrollPos and the
// divisions in SetPos rely on.
void CScrollBarUI::SetScrollRange(int range) {
  if (range_ == range) return;
  range_ = std::max(0, range);
  pos_ = std::min(pos_, range_);
  SetPos(item_);
}

// Sends no "scroll" itself; only the press and timer branches of DoEvent report, so setting a
// position from code stays silent.
void CScrollBarUI::SetScrollPos(int pos) {
  if (pos_ == pos) return;
  pos_ = std::clamp(pos, 0, range_);
  SetPos(item_);
}

// Only stores the thickness on the current axis. The part rectangles keep the old one until the
// next SetPos.
void CScrollBarUI::SetScrollbarSize(int size) {
  bar_size_ = size;
  if (horizontal_) {
    fixed_height_ = size;
  } else {
    fixed_width_ = size;
  }
}

// A hidden button gives its length to the track and gets an empty rectangle, which no press can
// hit.
void CScrollBarUI::SetShowButton1(bool show) {
  button1_.shown = show;
  SetPos(item_);
}

void CScrollBarUI::SetShowButton2(bool show) {
  button2_.shown = show;
  SetPos(item_);
}

void CScrollBarUI::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  // Delegates receive the address of the parameter, valid only during the call.
  if (OnVisibleChanged.HasDelegates()) OnVisibleChanged.Invoke(&visible);
  focused_ = false;
}

void CScrollBarUI::SetEnabled(bool enabled) {
  CControlUI::SetEnabled(enabled);
  // Dropping kPushed and kCaptured ends a press or drag in progress; kDisabled itself is set later
  // by Refresh.
  if (!IsEnabled()) button1_.state = button2_.state = thumb_.state = 0;
}

void CScrollBarUI::SetFocus() {
  if (owner_ != nullptr) {
    owner_->SetFocus();
  } else {
    CControlUI::SetFocus();
  }
}

int CScrollBarUI::Length() const {
  return horizontal_ ? item_.right - item_.left : item_.bottom - item_.top;
}

// Comes from the fixed size, not from item_: a bar laid out wider than that still gets parts of
// the fixed thickness.
int CScrollBarUI::Thickness() const { return horizontal_ ? fixed_height_ : fixed_width_; }

// Takes the rectangle by value, so passing item_ itself is fine. The base call comes first because
// everything below reads item_. K is the track left between the shown buttons.
void CScrollBarUI::SetPos(RECT rect) {
  CControlUI::SetPos(rect);
  const RECT& r = item_;
  const int L = Length();
  const int T = Thickness();
  const int K = L - (button1_.shown ? T : 0) - (button2_.shown ? T : 0);
  // Rectangles along the axis: (start, end) in the bar's direction, T thick across it.
  auto along = [&](int start, int end, int thick) -> RECT {
    return horizontal_ ? RECT{start, r.top, end, r.top + thick}
                       : RECT{r.left, start, r.left + thick, end};
  };
  const int begin = horizontal_ ? r.left : r.top;
  const int finish = horizontal_ ? r.right : r.bottom;
  if (K > T) {
    const int b1_end = begin + (button1_.shown ? T : 0);
    const int b2_start = finish - (button2_.shown ? T : 0);
    button1_.rect = along(begin, b1_end, button1_.shown ? T : 0);
    button2_.rect = along(b2_start, finish, button2_.shown ? T : 0);
    if (range_ > 0) {
      // In 64 bits: lengths and ranges of a million pixels or more overflow the products. The
      // minimum gives way to a short track: a thumb of at most half of it still moves.
      const int least = horizontal_ ? T : std::min(thumb_min_, K / 2);
      // The thumb gets the visible share of the track. With L 200, T 16, both buttons, range 300
      // and a minimum of 80, K is 168 and the share is 67, so n becomes 80. At position 300 the
      // thumb then starts 16 + 88 = 104 from the bar's start and ends at 184, where the second
      // button begins.
      const int n = std::max(static_cast<int>(int64_t{L} * K / (int64_t{L} + range_)), least);
      int start = b1_end + static_cast<int>(int64_t{K - n} * pos_ / range_);
      if (start + n > b2_start) start = b2_start - n;
      thumb_.rect = along(start, start + n, T);
    } else {
      // Nothing to scroll: the thumb fills the track, and the division by range_ is avoided.
      thumb_.rect = along(b1_end, b2_start, T);
    }
  } else {
    // Too short for a thumb: the shown buttons take at most half the bar each, so they never
    // overlap.
    const int b = std::min(T, L / 2);
    button1_.rect = button1_.shown ? along(begin, begin + b, T) : along(begin, begin, 0);
    button2_.rect = button2_.shown ? along(finish - b, finish, T) : along(finish, finish, 0);
    thumb_.rect = RECT{0, 0, 0, 0};
  }
}

void CScrollBarUI::LineBack() {
  if (owner_ == nullptr) {
    // Widened before the negation, which could overflow in int. SetScrollPos then limits the
    // result to the range.
    SetScrollPos(Offset(pos_, -int64_t{line_size_}));
  } else if (horizontal_) {
    owner_->LineLeft();
  } else {
    owner_->LineUp();
  }
}

void CScrollBarUI::LineForward() {
  if (owner_ == nullptr) {
    SetScrollPos(Offset(pos_, line_size_));
  } else if (horizontal_) {
    owner_->LineRight();
  } else {
    owner_->LineDown();
  }
}

void CScrollBarUI::PageBack() {
  if (owner_ == nullptr) {
    // Without an owner a page is the bar's own length: a bar 200 pixels long moves the position by
    // 200.
    SetScrollPos(Offset(pos_, -int64_t{Length()}));
  } else if (horizontal_) {
    owner_->PageLeft();
  } else {
    owner_->PageUp();
  }
}

void CScrollBarUI::PageForward() {
  if (owner_ == nullptr) {
    SetScrollPos(Offset(pos_, Length()));
  } else if (horizontal_) {
    owner_->PageRight();
  } else {
    owner_->PageDown();
  }
}

void CScrollBarUI::DragTo(int pos) {
  if (owner_ == nullptr) {
    SetScrollPos(pos);
    return;
  }
  // The owner's position covers both axes, so the other one is read and handed back unchanged.
  const SIZE now = owner_->GetScrollPos();
  owner_->SetScrollPos(horizontal_ ? SIZE{pos, now.cy} : SIZE{now.cx, pos});
}

void CScrollBarUI::NotifyScroll() {
  // With an owner the container reports the scrolling.
  if (owner_ == nullptr && manager_ != nullptr) manager_->SendNotify(this, u"scroll", 0, 0, false);
}

void CScrollBarUI::PassOn(UiEvent& event) {
  if (owner_ != nullptr) {
    owner_->DoEvent(event);
  } else {
    CControlUI::DoEvent(event);
  }
}

// A point level with the thumb does nothing, so a held press on the track stops paging once the
// thumb reaches the pointer. With the thumb from 104 to 184, 50 pages back, 184 does nothing and
// 185 pages forward.
void CScrollBarUI::PageToward(POINT pt) {
  const RECT& t = thumb_.rect;
  const int p = horizontal_ ? pt.x : pt.y;
  const int t_start = horizontal_ ? t.left : t.top;
  const int t_end = horizontal_ ? t.right : t.bottom;
  if (p < t_start) {
    PageBack();
  } else if (p > t_end) {
    PageForward();
  }
}

void CScrollBarUI::DoEvent(UiEvent& event) {
  const int type = event.Type;
  // The test relies on the order of the event constants: everything from kEventMouseMove to
  // kEventTouchUpMore counts as pointer input.
  if (!IsMouseEnabled() && type >= kEventMouseMove && type <= kEventTouchUpMore) {
    PassOn(event);
    return;
  }
  // These end here and reach neither the owner nor the base class.
  if (type == kEventKillFocus || type == kEventSetFocus || type == kEventContextMenu ||
      (type >= kEventTouchDown && type <= kEventTouchUpMore)) {
    return;
  }
  const POINT pt = event.ptMouse;
  // Windows reports the second press of a quick pair as a double click; without it here, fast
  // clicking would lose steps.
  if (type == kEventButtonDown || type == kEventDblClick) {
    if (!IsEnabled()) return;
    drag_delta_ = 0;
    ticks_ = 0;
    // Needed for the thumb as well, since a drag is applied only on timer ticks.
    if (manager_ != nullptr) manager_->SetTimer(this, kTimerId, kTimerPeriod);
    if (PtInRect(&button1_.rect, pt)) {
      button1_.state |= kPushed;
      LineBack();
    } else if (PtInRect(&button2_.rect, pt)) {
      button2_.state |= kPushed;
      LineForward();
    } else if (PtInRect(&thumb_.rect, pt)) {
      thumb_.state |= kPushed | kCaptured;
      // The drag is measured from the press point and the position at that moment, not from the
      // previous move, so rounding does not add up.
      press_ = pt;
      drag_start_pos_ = pos_;
    } else {
      PageToward(pt);
    }
    // Sent for each press handled here, even one that has not moved the position, such as grabbing
    // the thumb.
    NotifyScroll();
    return;
  }
  if (type == kEventButtonUp) {
    drag_delta_ = 0;
    ticks_ = 0;
    // There is no IsEnabled test on release: the timer has to stop even if the bar was disabled
    // during the press.
    if (manager_ != nullptr) manager_->KillTimer(this, kTimerId);
    bool cleared = true;
    if (thumb_.state & kCaptured) {
      thumb_.state &= ~(kPushed | kCaptured);
    } else if (button1_.state & kPushed) {
      button1_.state &= ~kPushed;
    } else if (button2_.state & kPushed) {
      button2_.state &= ~kPushed;
    } else {
      cleared = false;
    }
    if (cleared) Invalidate();
    if (owner_ != nullptr) owner_->Invalidate();
    return;
  }
  if (type == kEventMouseMove) {
    if (thumb_.state & kCaptured) {
      const int thumb_length =
          horizontal_ ? thumb_.rect.right - thumb_.rect.left : thumb_.rect.bottom - thumb_.rect.top;
      const int divisor = Length() - thumb_length;
      // The thumb is as long as the bar when both buttons are hidden and the range is 0; dividing
      // would fail.
      if (divisor == 0) return;
      const int moved = horizontal_ ? pt.x - press_.x : pt.y - press_.y;
      // Pixels become position units: with a length of 200, a thumb of 80 and a range of 300,
      // moving 12 pixels gives 12 * 300 / 120 = 30. The next tick applies it.
      drag_delta_ = static_cast<int>(
          std::clamp<int64_t>(int64_t{moved} * range_ / divisor, -int64_t{range_}, range_));
      return;
    }
    const bool inside = PtInRect(&thumb_.rect, pt) != FALSE;
    // Hot is cleared even on a disabled bar but set only on an enabled one.
    if ((thumb_.state & kHot) && !inside) {
      thumb_.state &= ~kHot;
      Invalidate();
    } else if (!(thumb_.state & kHot) && IsEnabled() && inside) {
      thumb_.state |= kHot;
      Invalidate();
    }
    return;
  }
  if (type == kEventTimer && event.wParam == kTimerId) {
    // Buttons and track wait until ticks_ exceeds 5, so repeating starts at the sixth tick, about
    // 300 ms after the press; a drag follows from the first.
    ++ticks_;
    if (thumb_.state & kCaptured) {
      DragTo(Offset(drag_start_pos_, drag_delta_));
      Invalidate();
    } else if (button1_.state & kPushed) {
      if (ticks_ > 5) LineBack();
    } else if (button2_.state & kPushed) {
      if (ticks_ > 5) LineForward();
    } else if (ticks_ > 5 && manager_ != nullptr) {
      POINT cursor;
      // The cursor is read afresh because it may have moved since the press, then converted from
      // screen to the window's client coordinates, in which the part rectangles lie.
      GetCursorPos(&cursor);
      ScreenToClient(manager_->GetPaintWindow(), &cursor);
      PageToward(cursor);
    }
    NotifyScroll();
    return;
  }
  if (type == kEventMouseEnter) {
    if (!IsEnabled()) return;
    // Both buttons turn hot wherever the pointer enters the bar; the thumb does so only under the
    // pointer.
    button1_.state |= kHot;
    button2_.state |= kHot;
    if (PtInRect(&thumb_.rect, pt)) thumb_.state |= kHot;
    Invalidate();
    return;
  }
  if (type == kEventMouseLeave) {
    if (!IsEnabled()) return;
    button1_.state &= ~kHot;
    button2_.state &= ~kHot;
    thumb_.state &= ~kHot;
    Invalidate();
    return;
  }
  PassOn(event);
}

void CScrollBarUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  struct ImageSlot {
    const char16_t* name;
    CUiString* target;
  } slots[] = {
      {u"button1normalimage", &button1_.images.normal},
      {u"button1hotimage", &button1_.images.hot},
      {u"button1pushedimage", &button1_.images.pushed},
      {u"button1disabledimage", &button1_.images.disabled},
      {u"button2normalimage", &button2_.images.normal},
      {u"button2hotimage", &button2_.images.hot},
      {u"button2pushedimage", &button2_.images.pushed},
      {u"button2disabledimage", &button2_.images.disabled},
      {u"thumbnormalimage", &thumb_.images.normal},
      {u"thumbhotimage", &thumb_.images.hot},
      {u"thumbpushedimage", &thumb_.images.pushed},
      {u"thumbdisabledimage", &thumb_.images.disabled},
      {u"railnormalimage", &rail_.normal},
      {u"railhotimage", &rail_.hot},
      {u"railpushedimage", &rail_.pushed},
      {u"raildisabledimage", &rail_.disabled},
      {u"bknormalimage", &bk_.normal},
      {u"bkhotimage", &bk_.hot},
      {u"bkpushedimage", &bk_.pushed},
      {u"bkdisabledimage", &bk_.disabled},
  };
  // Image names are tried first; a match stores the text and returns before the other attributes
  // are looked at.
  for (const ImageSlot& slot : slots) {
    if (Is(name, slot.name)) {
      *slot.target = value;
      Invalidate();
      return;
    }
  }
  if (Is(name, u"hor")) {
    SetHorizontal(IsTrue(value));
  } else if (Is(name, u"linesize")) {
    SetLineSize(ParseLength(value));
  } else if (Is(name, u"range")) {
    SetScrollRange(ParseLength(value));
  } else if (Is(name, u"value")) {
    // Clamped to the range in force now, so the range has to come first: a parsed value of 250
    // under the initial range of 100 ends as 100.
    SetScrollPos(ParseLength(value));
  } else if (Is(name, u"showbutton1")) {
    SetShowButton1(IsTrue(value));
  } else if (Is(name, u"showbutton2")) {
    SetShowButton2(IsTrue(value));
  } else if (Is(name, u"scrollbarpadding")) {
    padding_ = ParseLength(value);
  } else if (Is(name, u"scrollbarsize")) {
    SetScrollbarSize(ParseLength(value));
  } else if (Is(name, u"scrollbarfloat")) {
    SetFloat(IsTrue(value));
  } else if (Is(name, u"thumbminlen")) {
    SetThumbMinLength(ParseLength(value));
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

uint32_t CScrollBarUI::Refresh(uint32_t* state) const {
  if (IsEnabled()) {
    *state &= ~kDisabled;
  } else {
    *state |= kDisabled;
  }
  return *state;
}

// Disabled wins over pushed and pushed over hot; a missing or failing state image falls back to
// the normal one. False means nothing was drawn, which lets PaintButton draw its outline.
bool CScrollBarUI::DrawPart(HDC dc, uint32_t state, Images& images, const char16_t* modifier) {
  CUiString* pick = nullptr;
  if (state & kDisabled) {
    pick = &images.disabled;
  } else if (state & kPushed) {
    pick = &images.pushed;
  } else if (state & kHot) {
    pick = &images.hot;
  }
  // A description that cannot be drawn is forgotten.
  if (pick != nullptr && !pick->IsEmpty()) {
    if (DrawImage(dc, *pick, modifier)) return true;
    pick->Empty();
  }
  if (!images.normal.IsEmpty()) {
    if (DrawImage(dc, images.normal, modifier)) return true;
    images.normal.Empty();
  }
  return false;
}

bool CScrollBarUI::DrawPartAt(HDC dc, uint32_t state, Images& images, const RECT& dest) {
  char narrow[96];
  // The rectangle is written relative to the bar's corner: a button at top 234 in a bar at top 50
  // gets 184. Four 32-bit numbers of up to 11 characters make at most 62 characters, so 96 is
  // enough.
  std::snprintf(narrow, sizeof narrow, "dest='%ldpx,%ldpx,%ldpx,%ldpx'",
                long(dest.left - item_.left), long(dest.top - item_.top),
                long(dest.right - item_.left), long(dest.bottom - item_.top));
  char16_t modifier[96];
  size_t i = 0;
  // Widening one character at a time works because the text is plain ASCII.
  for (; narrow[i] != '\0'; ++i) modifier[i] = char16_t(narrow[i]);
  modifier[i] = u'\0';
  return DrawPart(dc, state, images, modifier);
}

void CScrollBarUI::PaintButton(HDC dc, Part& button) {
  if (!button.shown) return;
  if (DrawPartAt(dc, Refresh(&button.state), button.images, button.rect)) return;
  if (ControlGdiHelpers* gdi = GetControlGdiHelpers()) {
    gdi->DrawRect(dc, button.rect, 2, kOutlineColor);
  }
}

void CScrollBarUI::DoPaint(HDC dc, const RECT& paint) {
  if (!IntersectRect(&paint_rect_, &paint, &item_)) return;
  // The background has no state of its own and follows the thumb's, so hovering over or dragging
  // the thumb also changes it.
  DrawPart(dc, Refresh(&thumb_.state), bk_, nullptr);
  PaintButton(dc, button1_);
  PaintButton(dc, button2_);
  if (IsEmptyRect(thumb_.rect)) return;
  ControlGdiHelpers* gdi = GetControlGdiHelpers();
  const uint32_t state = Refresh(&thumb_.state);
  bool drawn = false;
  if (gdi != nullptr) {
    CUiString* pick = nullptr;
    if (state & kDisabled) {
      pick = &thumb_.images.disabled;
    } else if (state & kPushed) {
      pick = &thumb_.images.pushed;
    } else if (state & kHot) {
      pick = &thumb_.images.hot;
    }
    // Same fallback as DrawPart, but drawn straight into the thumb's rectangle; pick is null in
    // the plain state and skipped.
    for (CUiString* image : {pick, &thumb_.images.normal}) {
      if (image == nullptr || image->IsEmpty()) continue;
      if (gdi->DrawImageString(dc, manager_, thumb_.rect, paint_rect_, ThemeImageValue(*image),
                               nullptr)) {
        drawn = true;
        break;
      }
      image->Empty();
    }
    if (!drawn) gdi->DrawRect(dc, thumb_.rect, 2, kOutlineColor);
  }
  // The rail: a square of the bar's thickness centred on the thumb.
  const int T = Thickness();
  RECT rail = thumb_.rect;
  if (horizontal_) {
    rail.left = (thumb_.rect.left + thumb_.rect.right - T) / 2;
    rail.right = rail.left + T;
  } else {
    // A thumb from 104 to 184 with thickness 16 puts the rail at 136 to 152.
    rail.top = (thumb_.rect.top + thumb_.rect.bottom - T) / 2;
    rail.bottom = rail.top + T;
  }
  // The result is ignored: a bar without rail images simply shows none.
  DrawPartAt(dc, state, rail_, rail);
}

}  // namespace UiLib
