/*
 * Makes a container behave as one button by keeping hover, press and capture as bits of one state
 * word. DoEvent changes those bits and asks for a repaint; the paint methods then pick the colour,
 * background image and cover from them, with one variant for the canvas and one for GDI. Mouse
 * release and the keyboard both end in Activate, which sends the click through the paint manager.
 * SetAttribute fills the images and colours that painting reads, while the accessibility data is
 * drawn from the children, so an entry with a switch reads as one check button.
 */
#include "app/windows/container_button.h"

#include "app/windows/switch_button.h"
#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/controls/state_color.h"

#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/base/theme_value.h"
#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/paint/ui_event.h"
#include "ui/qvRender/canvas.h"

namespace UiLib {

namespace {

using attribute_text::Is;
using attribute_text::IsTrue;

// The right and bottom edges lie outside: in a rectangle from 0 to 100, x = 99 hits and x = 100
// misses, so two adjoining buttons never both claim a point.
bool Inside(const RECT& r, POINT pt) {
  return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

// Blanks and one '#' skipped, then hexadecimal digits as far as they go; theme keys give 0.
uint32_t ParsePlainHex(const char16_t* value) {
  const char16_t* p = value;
  while (*p != 0 && *p <= 32) ++p;
  if (*p == u'#') ++p;
  uint32_t result = 0;
  // Each digit shifts the earlier ones up by four bits: "#1A" gives 1 * 16 + 10 = 26. A value
  // without digits stays 0, and beyond eight digits the leading ones overflow out, leaving the
  // last eight.
  for (;; ++p) {
    int digit;
    if (*p >= u'0' && *p <= u'9') {
      digit = *p - u'0';
    } else if (*p >= u'a' && *p <= u'f') {
      digit = *p - u'a' + 10;
    } else if (*p >= u'A' && *p <= u'F') {
      digit = *p - u'A' + 10;
    } else {
      break;
    }
    result = result * 16 + static_cast<uint32_t>(digit);
  }
  return result;
}

// The first shown text among the control's descendants, depth first.
CUiString FirstText(CContainerUI* box) {
  for (int i = 0; i < box->GetCount(); ++i) {
    CControlUI* child = box->GetItemAt(i);
    // A hidden child is skipped with its whole subtree, so text inside it cannot become the
    // button's name.
    if (child == nullptr || !child->IsVisible()) continue;
    if (!child->GetText().IsEmpty()) return child->GetText();
    if (auto* inner = dynamic_cast<CContainerUI*>(child)) {
      CUiString text = FirstText(inner);
      if (!text.IsEmpty()) return text;
    }
  }
  return CUiString();
}

// The switch the entry holds, when it holds one: a click of the entry flips it.
qvSwitchButtonUI* HeldSwitch(CContainerUI* box) {
  // Searches depth first and returns the first switch met; unlike in FirstText, visibility plays
  // no part.
  for (int i = 0; i < box->GetCount(); ++i) {
    CControlUI* child = box->GetItemAt(i);
    if (auto* held = dynamic_cast<qvSwitchButtonUI*>(child)) return held;
    if (auto* inner = dynamic_cast<CContainerUI*>(child)) {
      if (qvSwitchButtonUI* held = HeldSwitch(inner)) return held;
    }
  }
  return nullptr;
}

}  // namespace

qvContainerButtonUI::qvContainerButtonUI() { SetMouseChildEnabled(false); }

qvContainerButtonUI::~qvContainerButtonUI() = default;

void* qvContainerButtonUI::GetInterface(const char16_t* name) {
  if (Is(name, u"qvContainerButtonUI")) return this;
  return CContainerUI::GetInterface(name);
}

uint32_t qvContainerButtonUI::GetControlFlags() const {
  return (IsKeyboardEnabled() ? 1u : 0u) | (IsEnabled() ? 2u : 0u);
}

void qvContainerButtonUI::GetAxNodeData(AxNodeData* node) {
  CContainerUI::GetAxNodeData(node);
  if (node == nullptr) return;
  // The children are searched only when the button has neither an accessibility name nor a text of
  // its own, so an explicit name is not replaced by a label's text.
  if (accessibility_name_.IsEmpty() && GetText().IsEmpty()) {
    const CUiString text = FirstText(this);
    if (!text.IsEmpty()) node->SetName(text);
  }
  // The role is set after the base class has filled the node, so it replaces whatever role was
  // there; the checked state comes from the switch and not from this button's own state bits.
  if (qvSwitchButtonUI* held = HeldSwitch(this)) {
    node->role = kAxRoleCheckButton;
    if (held->GetCheck()) node->AddState(kAxStateChecked);
  } else {
    node->role = kAxRolePushButton;
  }
  if ((state_ & kStatePushed) != 0) node->AddState(kAxStatePressed);
}

// The base class decides whether activation is allowed, and its refusal stops the click. Without a
// manager the result is still true, but no notification goes out.
bool qvContainerButtonUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (manager_ != nullptr) manager_->SendNotify(this, u"click");
  return true;
}

const CUiString& qvContainerButtonUI::GetToolTip() const {
  if (!child_tooltips_ || manager_ == nullptr) return CContainerUI::GetToolTip();
  // The cursor is read afresh in screen coordinates and converted to the paint window's, the space
  // in which the manager looks controls up.
  POINT pt{};
  GetCursorPos(&pt);
  ScreenToClient(manager_->GetPaintWindow(), &pt);
  // Goes from the last child to the first and stops at the first control found under the cursor,
  // even if its tooltip is empty; the button's own tooltip serves only when no child is hit.
  for (int i = GetCount() - 1; i >= 0; --i) {
    CControlUI* found = manager_->FindSubControlByPoint(GetItemAt(i), pt);
    if (found != nullptr && found != this) return found->GetToolTip();
  }
  return CContainerUI::GetToolTip();
}

void qvContainerButtonUI::DoEvent(UiEvent& event) {
  switch (event.Type) {
    case kEventSetFocus:
    case kEventKillFocus:
      Invalidate();
      break;
    case kEventKeyDown:
      // GetControlFlags reports the keyboard bit without regard to the enabled state, so that
      // state is tested here. A handled key returns and does not reach the base class.
      if (IsEnabled() && IsKeyboardEnabled() &&
          (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) {
        Activate();
        Invalidate();
        return;
      }
      break;
    case kEventButtonDown:
      // Pushed and captured are set together but part later: captured lasts until the button is
      // released, while pushed follows whether the mouse is inside.
      if (Inside(item_, event.ptMouse) && IsEnabled()) {
        state_ |= kStatePushed | kStateCaptured;
        Invalidate();
      }
      return;
    case kEventButtonUp:
      // A release counts only if the press began on this button; one that started elsewhere and
      // ended here sends no click.
      if ((state_ & kStateCaptured) == 0) return;
      // Releasing outside cancels the click, yet the pushed and captured bits are cleared below in
      // both cases, or the button would go on looking pressed.
      if (Inside(item_, event.ptMouse)) Activate();
      state_ &= ~(kStatePushed | kStateCaptured);
      Invalidate();
      return;
    case kEventMouseMove:
      // Moves matter only during a press. Dragging out clears pushed but keeps captured, so
      // dragging back in shows the button pressed again and a release there still clicks.
      if ((state_ & kStateCaptured) == 0) return;
      if (Inside(item_, event.ptMouse)) {
        state_ |= kStatePushed;
      } else {
        state_ &= ~kStatePushed;
      }
      Invalidate();
      return;
    case kEventMouseEnter:
      if (IsEnabled()) {
        state_ |= kStateHot;
        Invalidate();
      }
      break;
    case kEventMouseLeave:
      // The enabled state is not asked here: a button disabled while the mouse was over it must
      // still lose its hot look.
      if (state_ & kStateHot) {
        state_ &= ~kStateHot;
        Invalidate();
      }
      break;
    case kEventSetCursor:
      SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(cursor_)));
      return;
    default:
      break;
  }
  CContainerUI::DoEvent(event);
}

void qvContainerButtonUI::SetAttribute(const char16_t* name, const char16_t* value) {
  struct ImageAttribute {
    const char16_t* name;
    CUiString qvContainerButtonUI::*field;
  };
  // Pairs attribute names with member pointers, so a further image needs only a field and a row
  // here; the loop below stores the value and repaints.
  static constexpr ImageAttribute kImages[] = {
      {u"normalimage", &qvContainerButtonUI::normal_image_},
      {u"hotimage", &qvContainerButtonUI::hot_image_},
      {u"pushedimage", &qvContainerButtonUI::pushed_image_},
      {u"selectimage", &qvContainerButtonUI::selected_image_},
      {u"normalcoverimage", &qvContainerButtonUI::normal_cover_},
      {u"hotcoverimage", &qvContainerButtonUI::hot_cover_},
      {u"pushedcoverimage", &qvContainerButtonUI::pushed_cover_},
  };
  for (const ImageAttribute& image : kImages) {
    if (!Is(name, image.name)) continue;
    this->*image.field = value;
    Invalidate();
    return;
  }
  // Null here means either "pushbkcolor", which is parsed differently below, or a name that is no
  // colour of this class.
  uint32_t* colour = Is(name, u"bkcolor")      ? &bk_color_argb_
                     : Is(name, u"hotbkcolor") ? &hot_bk_color_
                                               : nullptr;
  if (colour != nullptr || Is(name, u"pushbkcolor")) {
    uint32_t argb;
    if (colour != nullptr) {
      // A theme reference is resolved now and only the resulting number is stored, so painting
      // needs no theme lookup.
      ThemeColorValue parsed;
      parsed.Parse(value);
      argb = parsed.Resolve();
    } else {
      // Plain hexadecimal only: a theme reference reads as no colour.
      colour = &pushed_bk_color_;
      argb = ParsePlainHex(value);
    }
    // Setting the same colour again causes no repaint.
    if (*colour != argb) {
      *colour = argb;
      Invalidate();
    }
    return;
  }
  if (Is(name, u"childtooltips")) {
    child_tooltips_ = IsTrue(value);
  } else if (Is(name, u"ismaintabitem")) {
    main_tab_item_ = IsTrue(value);
  } else if (Is(name, u"cursor")) {
    // Any value other than "arrow" selects the hand, which is also the default.
    cursor_ = Is(value, u"arrow") ? 32512 : 32649;
  } else {
    CContainerUI::SetAttribute(name, value);
  }
}

// Pushed is tested before hot because both bits are usually set during a press. The selected bit
// has no influence on the colour.
uint32_t qvContainerButtonUI::StateBkColor() const {
  const UiLib::StateColors fills{bk_color_argb_, hot_bk_color_, pushed_bk_color_};
  if (state_ & kStatePushed) return UiLib::PushedStateColor(fills);
  if (state_ & kStateHot) return UiLib::HotStateColor(fills);
  return bk_color_argb_;
}

// Later lines override earlier ones, so the order is selected, hot, pushed, and a state without an
// image leaves the previous choice standing. A pressed, hovered button with a hot image but no
// pushed image shows the hot one. The base class's background image serves when no normal image is
// set.
const CUiString& qvContainerButtonUI::StateImage() const {
  const CUiString* image = normal_image_.IsEmpty() ? &bk_image_ : &normal_image_;
  if ((state_ & kStateSelected) && !selected_image_.IsEmpty()) image = &selected_image_;
  if ((state_ & kStateHot) && !hot_image_.IsEmpty()) image = &hot_image_;
  if ((state_ & kStatePushed) && !pushed_image_.IsEmpty()) image = &pushed_image_;
  return *image;
}

// There is no fallback between covers: a pressed button without a pushed cover shows none, even if
// a normal cover is set. The pointer is writable so that the painters can empty the field.
CUiString* qvContainerButtonUI::StateCover() {
  if (state_ & kStatePushed) return &pushed_cover_;
  if (state_ & kStateHot) return &hot_cover_;
  return &normal_cover_;
}

void qvContainerButtonUI::PaintBkColor(qvr::Canvas* canvas) {
  const uint32_t argb = StateBkColor();
  if (canvas == nullptr || argb == 0) return;
  canvas->drawRect(GetPosF(), qvr::Paint(argb));
}

void qvContainerButtonUI::PaintBkColorGdi(HDC dc) {
  const uint32_t argb = StateBkColor();
  ControlGdiHelpers* gdi = GetControlGdiHelpers();
  if (argb == 0 || gdi == nullptr) return;
  gdi->DrawColor(dc, item_, GetAdjustColor(argb));
}

void qvContainerButtonUI::PaintBkImage(qvr::Canvas* canvas) {
  const CUiString& image = StateImage();
  if (!image.IsEmpty()) DrawImageOnCanvas(canvas, image);
}

void qvContainerButtonUI::PaintBkImageGdi(HDC dc) {
  const CUiString& image = StateImage();
  if (!image.IsEmpty()) DrawImage(dc, image, nullptr);
}

void qvContainerButtonUI::PaintForeImage(qvr::Canvas* canvas) {
  CUiString* cover = StateCover();
  // A cover that fails to draw is emptied, so later paints do not try it again until SetAttribute
  // sets it anew.
  if (!cover->IsEmpty() && !DrawImageOnCanvas(canvas, *cover)) cover->Empty();
}

void qvContainerButtonUI::PaintForeImageGdi(HDC dc) {
  CUiString* cover = StateCover();
  // Empties the same field as the canvas variant, so a failure in either painter drops the cover
  // for both.
  if (!cover->IsEmpty() && !DrawImage(dc, *cover, nullptr)) cover->Empty();
}

}  // namespace UiLib
