/*
 * Turns input events into state bits, and paints the images, fills, covers and text that those
 * bits select. DoEvent sets the hot, pushed and captured bits, while RefreshState derives the
 * focused and disabled bits from the control just before the status image or the text is painted.
 * The canvas and GDI entry points store their target in paint_canvas_ or paint_dc_ for the length
 * of one call, so both run the same image code. Mouse and keyboard meet in Activate, which sends
 * the click. SetAttribute maps skin attribute names to the members and leaves the rest to the
 * label.
 */
#include "ui/controls/button.h"

#include "ui/controls/state_color.h"

#include <string_view>
#include <typeinfo>

#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/qvRender/gdi/gdi_renderer.h"
#include "ui/UiLib/Core/base/detail/wide_char.h"

namespace UiLib {

namespace {

using attribute_text::Is;
using attribute_text::ParseColor;

// The right and bottom edges lie outside: in a rectangle from 0 to 10, x 9 is inside and x 10 is
// not.
bool Contains(const RECT& r, POINT pt) {
  return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

constexpr int kCursorArrow = 32512;
constexpr int kCursorHand = 32649;

}  // namespace

CButtonUI::CButtonUI() { text_style_ = DT_CENTER | DT_VCENTER | DT_SINGLELINE; }
CButtonUI::~CButtonUI() = default;

// The exact type is compared, so a derived class answers false until it overrides this and vouches
// for its own painting.
bool CButtonUI::SupportsCanvasDraw() const { return typeid(*this) == typeid(CButtonUI); }

void* CButtonUI::GetInterface(const char16_t* name) {
  return Is(name, u"Button") ? this : CLabelUI::GetInterface(name);
}

uint32_t CButtonUI::GetControlFlags() const {
  return (IsKeyboardEnabled() ? 1u : 0u) | (IsEnabled() ? 2u : 0u);
}

// A derived class is not blank here, whatever it holds, since it may paint something of its own.
bool CButtonUI::IsBlank() const {
  return typeid(*this) == typeid(CButtonUI) && GetText().IsEmpty() && normal_image_.IsEmpty() &&
         fore_image_.IsEmpty() && normal_cover_.IsEmpty() && HasNoOwnLook();
}

// The result says whether the button accepted the activation, not whether anyone was told: without
// a manager it is still true.
bool CButtonUI::Activate() {
  if (!IsVisible()) return false;
  if (!IsEnabled() && !click_force_notify_) return false;
  if (manager_ != nullptr) manager_->SendNotify(this, u"click", IsEnabled() ? 1 : 0, 0, false);
  return true;
}

void CButtonUI::GetAxNodeData(AxNodeData* node) {
  // The control base's data: a button's text does not replace its accessibility name.
  CControlUI::GetAxNodeData(node);
  if (node == nullptr) return;
  node->role = kAxRolePushButton;
  // The tooltip is the last resort, used when there is neither an accessibility name nor a text.
  if (accessibility_name_.IsEmpty() && GetText().IsEmpty() && !GetToolTip().IsEmpty()) {
    node->SetName(GetToolTip());
  }
  if ((state_ & kStatePushed) != 0) node->AddState(kAxStatePressed);
}

void CButtonUI::SetEnabled(bool enabled) {
  CControlUI::SetEnabled(enabled);
  // Dropping the captured bit as well means that a press begun before disabling cannot end in a
  // click once the button is enabled again. IsEnabled is asked because the base has the last word
  // on the state.
  if (!IsEnabled()) state_ = 0;
  RaiseAxEvent(kAxEventStateChanged);
}

// Setting an image again also brings back a description that DrawStateImage emptied after a failed
// draw.
void CButtonUI::SetNormalImage(const char16_t* image) {
  normal_image_ = image;
  Invalidate();
}
void CButtonUI::SetHotImage(const char16_t* image) {
  hot_image_ = image;
  Invalidate();
}
void CButtonUI::SetPushedImage(const char16_t* image) {
  pushed_image_ = image;
  Invalidate();
}
void CButtonUI::SetFocusedImage(const char16_t* image) {
  focused_image_ = image;
  Invalidate();
}
void CButtonUI::SetDisabledImage(const char16_t* image) {
  disabled_image_ = image;
  Invalidate();
}
void CButtonUI::SetKeyboardFocusedImage(const char16_t* image) {
  keyboard_focused_image_ = image;
  Invalidate();
}
void CButtonUI::SetForeImage(const char16_t* image) {
  fore_image_ = image;
  Invalidate();
}
void CButtonUI::SetHotForeImage(const char16_t* image) {
  hot_fore_image_ = image;
  Invalidate();
}
void CButtonUI::SetKeyboardFocusedBkColor(const ThemeColorValue& color) {
  keyboard_focused_bk_color_ = color;
  Invalidate();
}

// Tries the button's own names in turn and passes an unknown one to CLabelUI. A null name or value
// is ignored.
void CButtonUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  struct Image {
    const char16_t* name;
    void (CButtonUI::*set)(const char16_t*);
  } const images[] = {
      {u"normalimage", &CButtonUI::SetNormalImage},
      {u"hotimage", &CButtonUI::SetHotImage},
      {u"pushedimage", &CButtonUI::SetPushedImage},
      {u"focusedimage", &CButtonUI::SetFocusedImage},
      {u"disabledimage", &CButtonUI::SetDisabledImage},
  };
  for (const Image& image : images) {
    if (Is(name, image.name)) return (this->*image.set)(value);
  }
  if (Is(name, u"hottext")) {
    const int32_t id = GetStringIdFromRef(value);
    CUiString loaded;
    // A value that refers to a string resource is replaced by the loaded string; if there is no id
    // or loading fails, the value itself becomes the text.
    hot_text_ = id != 0 && loaded.LoadString(static_cast<uint32_t>(id)) ? loaded : value;
    return;
  }
  // Covers have no setters, so the loop below assigns the member and asks for the repaint itself.
  struct Cover {
    const char16_t* name;
    CUiString* target;
  } const covers[] = {
      {u"disabledcoverimage", &disabled_cover_}, {u"focusedcoverimage", &focused_cover_},
      {u"normalcoverimage", &normal_cover_},     {u"hotcoverimage", &hot_cover_},
      {u"pushedcoverimage", &pushed_cover_},
  };
  if (Is(name, u"foreimage")) return SetForeImage(value);
  if (Is(name, u"hotforeimage")) return SetHotForeImage(value);
  if (Is(name, u"pushedforeimage")) return SetPushedForeImage(value);
  for (const Cover& cover : covers) {
    if (Is(name, cover.name)) {
      *cover.target = value;
      Invalidate();
      return;
    }
  }
  if (Is(name, u"keyboardfocusedimage")) return SetKeyboardFocusedImage(value);
  // These colours are stored without a repaint and show at the next one; the keyboard focus colour
  // below goes through a setter that repaints.
  struct Color {
    const char16_t* name;
    ThemeColorValue* target;
  } const colors[] = {
      {u"hotbkcolor", &hot_bk_color_},
      {u"pushedbkcolor", &pushed_bk_color_},
      {u"hottextcolor", &hot_text_color_},
      {u"pushedtextcolor", &pushed_text_color_},
      {u"focusedtextcolor", &focused_text_color_},
  };
  for (const Color& color : colors) {
    if (Is(name, color.name)) {
      *color.target = ParseColor(value);
      return;
    }
  }
  if (Is(name, u"keyboardfocusedbkcolor")) return SetKeyboardFocusedBkColor(ParseColor(value));
  if (detail::EqualsAsciiNoCase(name, u"click_force_notify")) {
    // Anything but "true", in any letter case, turns the option off, so "1" does too.
    click_force_notify_ = detail::EqualsAsciiNoCase(value, u"true");
  } else if (Is(name, u"cursor")) {
    cursor_ = Is(value, u"arrow") ? kCursorArrow : kCursorHand;
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

// A case that returns has used up the event; one that breaks lets CLabelUI see it as well.
void CButtonUI::DoEvent(UiEvent& event) {
  if (PassOnMouseWhileMouseDisabled(event)) return;
  switch (event.Type) {
    case kEventSetFocus:
    case kEventKillFocus:
      Invalidate();
      break;
    case kEventKeyDown:
      if (IsKeyboardEnabled() && (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) {
        Activate();
        return;
      }
      break;
    case kEventButtonDown:
    // A double click counts as another press, so its release can send a click of its own.
    case kEventDblClick:
      // With click_force_notify a disabled button tracks the press too, and Activate then reports
      // it with wParam 0.
      if (Contains(item_, event.ptMouse) && (IsEnabled() || click_force_notify_)) {
        state_ |= kStatePushed | kStateCaptured;
        Invalidate();
      }
      return;
    case kEventMouseMove:
      // Captured remembers that the press began here, while pushed follows the pointer: dragging
      // off the button shows it released, and dragging back shows it pressed again.
      if (state_ & kStateCaptured) {
        if (Contains(item_, event.ptMouse)) {
          state_ |= kStatePushed;
        } else {
          state_ &= ~kStatePushed;
        }
        Invalidate();
      }
      return;
    case kEventButtonUp:
      if (state_ & kStateCaptured) {
        // A click needs both the press and the release inside; releasing elsewhere just ends the
        // press.
        if (Contains(item_, event.ptMouse)) Activate();
        state_ &= ~(kStatePushed | kStateCaptured);
        Invalidate();
      }
      return;
    case kEventContextMenu:
      if (IsContextMenuUsed()) {
        if (manager_ != nullptr) {
          manager_->SendNotify(this, u"menu", event.wParam, event.lParam, false);
        }
        // Used up even without a manager to notify, so the label does not handle a menu the button
        // claims.
        return;
      }
      break;
    case kEventMouseEnter:
      if (IsEnabled()) {
        state_ |= kStateHot;
        Invalidate();
      }
      break;
    case kEventMouseLeave:
      if (IsEnabled()) {
        // Leaving also ends a press, so coming back with the mouse button still down does not
        // resume it.
        state_ &= ~(kStateHot | kStatePushed | kStateCaptured);
        Invalidate();
      }
      break;
    case kEventSetCursor:
      SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(cursor_)));
      return;
    case kEventClickCancelled:
      // Ends the press without Activate, so no click is sent.
      state_ &= ~(kStatePushed | kStateCaptured);
      Invalidate();
      break;
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}

SIZE CButtonUI::EstimateSize(SIZE available) {
  const bool wrap_width = width_mode_ == kSizeWrapContent;
  const bool wrap_height = height_mode_ == kSizeWrapContent;
  // The plain text is measured even when a hover text exists, so the size does not change under
  // the pointer.
  const CUiString& text = CControlUI::GetText();
  if ((wrap_width || wrap_height) && !text.IsEmpty()) {
    if (const qvr::Font::Ptr& font = CanvasFont()) {
      const SIZE measured = CGdiRenderer::MeasureCanvasText(text.GetData(), font);
      SIZE size{fixed_width_, fixed_height_};
      // A text measuring 60 by 16 with 10 of padding left and right and a fixed height of 30 gives
      // 80 by 30 when only the width wraps. The limits below apply to a fixed side as well.
      if (wrap_width) size.cx = measured.cx + text_padding_.left + text_padding_.right;
      if (wrap_height) size.cy = measured.cy + text_padding_.top + text_padding_.bottom;
      if (size.cx > available.cx) size.cx = available.cx;
      if (size.cy > available.cy) size.cy = available.cy;
      return size;
    }
  }
  return CLabelUI::EstimateSize(available);
}

SIZE CButtonUI::EstimateItemSize(SIZE available) {
  // Without a fixed height the row takes the font's height plus 8, so a 16 pixel font gives 24.
  if (fixed_height_ == 0 && manager_ != nullptr) return {fixed_width_, FontTextHeight() + 8};
  return {fixed_width_, fixed_height_};
}

void CButtonUI::RefreshState() {
  if (IsFocused()) {
    state_ |= kStateFocused;
  } else {
    state_ &= ~kStateFocused;
  }
  if (IsEnabled()) {
    state_ &= ~kStateDisabled;
  } else {
    state_ |= kStateDisabled;
  }
}

StateColors CButtonUI::StateFills() const {
  return {bk_color_.GetColor(), hot_bk_color_.GetColor(), pushed_bk_color_.GetColor()};
}

bool CButtonUI::DrawStateImage(CUiString* image) {
  bool drawn = false;
  if (paint_canvas_ != nullptr) {
    drawn = DrawImageOnCanvas(paint_canvas_, *image);
  } else {
    drawn = DrawImage(paint_dc_, *image, nullptr);
  }
  // Emptying a failed description stops further attempts at later paints and makes the IsEmpty
  // tests treat the state as having no image. A hover image that fails once is thus replaced by
  // the derived hover fill from the next paint on.
  if (!drawn) image->Empty();
  return drawn;
}

void CButtonUI::FillState(const ThemeColorValue& color) { FillState(color.GetColor()); }

void CButtonUI::FillState(uint32_t color) {
  // Zero stands for no colour, so a state without a fill leaves what is already painted.
  if (color == 0) return;
  const uint32_t argb = GetAdjustColor(color);
  if (paint_canvas_ != nullptr) {
    paint_canvas_->drawRect(GetPosF(), qvr::Paint(argb));
  } else if (ControlGdiHelpers* gdi = GetControlGdiHelpers()) {
    gdi->DrawColor(paint_dc_, item_, argb);
  }
}

// One state wins, in the order disabled, pushed, hot, focused. The branch then decides through
// next what follows: kNormal draws the normal and fore images, kFore the fore image alone, kStop
// neither.
void CButtonUI::PaintButtonStatusImage() {
  RefreshState();
  Next next = Next::kNormal;
  if (state_ & kStateDisabled) {
    // Without a disabled image, or when it fails to draw, the button falls back to its normal
    // image.
    if (!disabled_image_.IsEmpty() && DrawStateImage(&disabled_image_)) next = Next::kFore;
  } else if (state_ & kStatePushed) {
    // A state image of its own replaces the derived fill, not the skin's own colour.
    FillState(pushed_image_.IsEmpty() ? PushedStateColor(StateFills())
                                      : pushed_bk_color_.GetColor());
    if (!pushed_image_.IsEmpty()) {
      DrawStateImage(&pushed_image_);
      if (!pushed_fore_image_.IsEmpty()) {
        DrawStateImage(&pushed_fore_image_);
      } else {
        next = Next::kFore;
      }
    }
  } else if (state_ & kStateHot) {
    FillState(hot_image_.IsEmpty() ? HotStateColor(StateFills()) : hot_bk_color_.GetColor());
    if (!hot_image_.IsEmpty()) {
      DrawStateImage(&hot_image_);
      if (!hot_fore_image_.IsEmpty()) {
        DrawStateImage(&hot_fore_image_);
        next = Next::kStop;
      } else {
        next = Next::kFore;
      }
    }
  } else if (state_ & kStateFocused) {
    bool decided = false;
    // In keyboard focus mode the keyboard image comes first and the keyboard colour second. If
    // that image fails, this paint tries the ordinary focused image; the description is then
    // empty, so the next paint can use the colour.
    if (IsKeyboardFocusMode()) {
      if (!keyboard_focused_image_.IsEmpty()) {
        if (DrawStateImage(&keyboard_focused_image_)) {
          next = Next::kFore;
          decided = true;
        }
      } else if (keyboard_focused_bk_color_.HasColor()) {
        FillState(keyboard_focused_bk_color_);
        next = Next::kStop;
        decided = true;
      }
    }
    if (!decided && !focused_image_.IsEmpty() && DrawStateImage(&focused_image_)) {
      next = Next::kFore;
    }
  }
  if (next == Next::kNormal && !normal_image_.IsEmpty()) DrawStateImage(&normal_image_);
  if (next != Next::kStop && !fore_image_.IsEmpty()) DrawStateImage(&fore_image_);
}

void CButtonUI::PaintCover() {
  // There is no falling back between covers: a pressed button without a pushed cover shows none,
  // not the normal one. The bits are used as they stand, without a RefreshState.
  CUiString* cover = &normal_cover_;
  if (state_ & kStateDisabled) {
    cover = &disabled_cover_;
  } else if (state_ & kStatePushed) {
    cover = &pushed_cover_;
  } else if (state_ & kStateHot) {
    cover = &hot_cover_;
  } else if (state_ & kStateFocused) {
    cover = &focused_cover_;
  }
  if (!cover->IsEmpty()) DrawStateImage(cover);
}

// The first match wins: pushed colour, hover colour one step darker, hover colour, focused colour,
// then the plain or disabled colour. A hot, focused button without a hover colour therefore uses
// the focused one.
uint32_t CButtonUI::StateTextColor() const {
  if ((state_ & kStatePushed) && pushed_text_color_.HasColor()) {
    return pushed_text_color_.GetColor();
  }
  // A text that changes under the pointer (a link) takes one more step when pressed.
  if ((state_ & kStatePushed) && hot_text_color_.HasColor()) {
    return DarkerByOneStep(hot_text_color_.GetColor());
  }
  if ((state_ & kStateHot) && hot_text_color_.HasColor()) return hot_text_color_.GetColor();
  if ((state_ & kStateFocused) && focused_text_color_.HasColor()) {
    return focused_text_color_.GetColor();
  }
  return IsEnabled() ? text_color_.GetColor() : disabled_text_color_.GetColor();
}

void CButtonUI::PaintStatusImage(qvr::Canvas* canvas) {
  paint_canvas_ = canvas;
  PaintButtonStatusImage();
  // The helpers test the canvas first, so a pointer left here would draw a later GDI paint onto
  // the old canvas.
  paint_canvas_ = nullptr;
}

void CButtonUI::PaintStatusImageGdi(HDC dc) {
  paint_dc_ = dc;
  PaintButtonStatusImage();
  paint_dc_ = nullptr;
}

void CButtonUI::PaintForeImage(qvr::Canvas* canvas) {
  paint_canvas_ = canvas;
  PaintCover();
  paint_canvas_ = nullptr;
}

void CButtonUI::PaintForeImageGdi(HDC dc) {
  paint_dc_ = dc;
  PaintCover();
  paint_dc_ = nullptr;
}

void CButtonUI::PaintText(qvr::Canvas* canvas) {
  RefreshState();
  // Has to come before StateTextColor, which reads the colours filled in here.
  FillDefaultTextColors();
  const CUiString& text =
      (state_ & kStateHot) && !hot_text_.IsEmpty() ? hot_text_ : CControlUI::GetText();
  if (text.IsEmpty() || canvas == nullptr) return;
  // The mask keeps the horizontal and vertical alignment bits: the constructor's style is 0x25, of
  // which 0x05, centred both ways, is passed on.
  text_line_.Draw(canvas, TextRect(), text.GetData(), StateTextColor(), CanvasFont(),
                  static_cast<int>(text_style_ & 0x0F));
}

void CButtonUI::PaintTextGdi(HDC dc) {
  RefreshState();
  FillDefaultTextColors();
  const CUiString& text =
      (state_ & kStateHot) && !hot_text_.IsEmpty() ? hot_text_ : CControlUI::GetText();
  if (text.IsEmpty()) return;
  // GDI gets the whole style, including DT_SINGLELINE, which DT_VCENTER needs to take effect.
  DrawTextGdi(dc, TextRect(), text, StateTextColor(), text_style_);
}

}  // namespace UiLib
