/*
 * Runs the life of a colour picker popup from the field's side. A button click opens the picker if
 * the arrow images and the clock allow it, and the picker reports back through the owner
 * interface, first a pick if there is one, then its end. The down image doubles as the "closed"
 * state: opening hides it and the closing report shows it again. The picker deletes itself, so the
 * field holds only a plain pointer that the closing report clears.
 */
#include "ui/LumoComponents/src/compositions/select_color_composition.h"

#include <string_view>

#include "ui/LumoComponents/src/compositions/select_color_wnd.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace lumo {

using UiLib::CControlUI;

SelectColorComposition::SelectColorComposition() = default;

SelectColorComposition::~SelectColorComposition() {
  if (wnd_ != nullptr) {
    // The owner link is cut before closing, since the picker's final message would otherwise call
    // back into a destroyed field. There is no delete here because the window frees itself.
    wnd_->ForgetOwner();
    wnd_->Close(1);
    wnd_ = nullptr;
  }
}

void SelectColorComposition::DoInit() {
  UiLib::CCompositionBoxUI::DoInit();
  if (CControlUI* button = FindPart(u"SelectColor_clickBtn")) {
    button->OnNotify += UiLib::MakeDelegate(this, &SelectColorComposition::OnButtonNotify);
  }
  // Reads the mode once, so "selectBkColor" must be set before this point.
  if (CControlUI* plain = FindPart(u"SelectColor_textContain")) plain->SetVisible(!bk_mode_);
  if (CControlUI* bk = FindPart(u"SelectColor_textContainBk")) bk->SetVisible(bk_mode_);
}

void SelectColorComposition::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  CControlUI::SetAttribute(name, value);
  const std::u16string_view n(name);
  if (n == u"selectBkColor") {
    bk_mode_ = std::u16string_view(value) == u"true";
  } else if (n == u"selectWndBkColor") {
    start_color_ = UiLib::ThemeColorValue();
    start_color_.Parse(value);
  } else if (n.substr(0, 9) == u"inButton_") {
    if (CControlUI* button = FindPart(u"SelectColor_clickBtn"))
      button->SetAttribute(name + 9, value);
  }
}

bool SelectColorComposition::OnButtonNotify(void* param) {
  auto* msg = static_cast<UiLib::UiNotification*>(param);
  if (msg->sType != u"click") return false;
  CControlUI* down = FindPart(u"SelectColor_clickImg_Down");
  // A hidden down image means a picker is already open; a layout without that image never opens
  // one.
  if (down == nullptr || !down->IsVisible()) return false;
  // The unsigned difference stays right when the tick count wraps: closed at 0xFFFFFF00 and now
  // 0x00000100 gives 512, which opens. Exactly 500 is still refused, 501 is not.
  if (Now() - closed_tick_ <= kReopenPauseMs) return false;
  OpenPicker();
  return false;
}

void SelectColorComposition::OpenPicker() {
  UiLib::CPaintManagerUI* manager = GetManager();
  CControlUI* button = FindPart(u"SelectColor_clickBtn");
  if (manager == nullptr || button == nullptr) return;
  if (CControlUI* down = FindPart(u"SelectColor_clickImg_Down")) down->SetVisible(false);
  if (CControlUI* up = FindPart(u"SelectColor_clickImg_Up")) up->SetVisible(true);
  HWND paint_window = manager->GetPaintWindow();
  // The button's position is relative to the paint window, while a popup is placed in screen
  // coordinates, hence the conversion.
  POINT anchor{button->GetPos().left, button->GetPos().bottom};
  ::ClientToScreen(paint_window, &anchor);
  wnd_ = new SelectColorWnd(this, paint_window, anchor, bk_mode_, start_color_);
  if (wnd_->Create(paint_window, u"EmotionView", WS_POPUP, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, 0,
                   0, CW_USEDEFAULT, CW_USEDEFAULT) == nullptr) {
    return;
  }
  ::ShowWindow(wnd_->GetHWND(), SW_SHOW);
}

void SelectColorComposition::OnColorWndClosed() {
  // Cleared at once, because the picker deletes itself right after this report.
  wnd_ = nullptr;
  if (CControlUI* down = FindPart(u"SelectColor_clickImg_Down")) down->SetVisible(true);
  if (CControlUI* up = FindPart(u"SelectColor_clickImg_Up")) up->SetVisible(false);
  closed_tick_ = Now();
}

void SelectColorComposition::OnColorSelected(const UiLib::ThemeColorValue& color) {
  CControlUI* text = FindPart(bk_mode_ ? u"SelectColor_textLabelBk" : u"SelectColor_textLabel");
  CControlUI* swatch =
      FindPart(bk_mode_ ? u"SelectColor_textColorLabelBk" : u"SelectColor_textColorLabel");
  if (swatch != nullptr) {
    // Transparent has no colour to show, so the swatch borrows the text label's background. Opaque
    // black is 0xFF000000 and does not land here.
    if (color.Resolve() == 0) {
      swatch->SetBkColor(text != nullptr ? text->GetBkColor() : UiLib::ThemeColorValue());
    } else {
      swatch->SetBkColor(color);
    }
  }
  chosen_ = color;
}

}  // namespace lumo
