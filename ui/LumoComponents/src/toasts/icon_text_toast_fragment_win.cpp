/*
 * Picks a layout by kind, fills its controls once they are attached, and turns a click on the
 * close button into a call to the owner. Only a fragment with an icon can use the one-line label;
 * the others write to the wrapping one. The text is kept from construction because the controls do
 * not exist until the layout is attached.
 */
#include "ui/LumoComponents/src/toasts/icon_text_toast_fragment.h"

#include "ui/LumoComponents/src/toasts/common_toast.h"
#include "ui/LumoComponents/src/icon.h"
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/label/label.h"
#include "ui/qvRender/gdi/gdi_renderer.h"

namespace lumo {

IconTextToastFragment::IconTextToastFragment(int icon_id, const char16_t* text, int kind)
    : icon_id_(icon_id), text_(text != nullptr ? text : u""), kind_(kind) {}

UiLib::CUiString IconTextToastFragment::GetLayoutFile() const {
  switch (kind_) {
    case kTextOnly:
      return u"lumo\\toast\\TextOnlyToast.xml";
    case kUserClose:
      return u"lumo\\toast\\UserCloseToast.xml";
    default:
      return u"lumo\\toast\\IconTextToast.xml";
  }
}

void IconTextToastFragment::OnAttached() {
  if (GetRoot() == nullptr) return;
  // Null both for a missing name and for a control of another type, as the layouts differ in their
  // parts; each result is checked before use.
  auto find = [this](const char16_t* name, const char16_t* interface_name) -> void* {
    UiLib::CControlUI* control = FindControl(name);
    return control != nullptr ? control->GetInterface(interface_name) : nullptr;
  };
  icon_ = static_cast<Icon*>(find(u"icon", u"Icon"));
  single_line_ = static_cast<UiLib::CLabelUI*>(find(u"single_line_content", u"Label"));
  content_ = static_cast<UiLib::CLabelUI*>(find(u"content", u"Label"));

  const bool with_icon = icon_ != nullptr && icon_id_ != 0;
  bool one_line = false;
  if (with_icon && single_line_ != nullptr) {
    single_line_->SetText(text_.GetData());
    UiLib::CPaintManagerUI* manager = GetManager();
    const SIZE extent = UiLib::CGdiRenderer::GetTextSize(
        manager->GetPaintDC(), manager->GetGdiHost(), text_.GetData(), single_line_->GetFont());
    auto* root = static_cast<UiLib::CContainerUI*>(GetRoot()->GetInterface(u"Container"));
    const RECT inset = root != nullptr ? root->GetInset() : RECT{};
    const RECT& padding = single_line_->GetTextPadding();
    // What the root's fixed width leaves for text: 300 with insets of 16 and paddings of 4 gives
    // 260. A text of exactly 260 wraps, since the comparison is strict.
    const int room =
        GetRoot()->GetFixedWidth() - inset.left - inset.right - padding.left - padding.right;
    one_line = extent.cx < room;
  }
  if (one_line) {
    single_line_->SetVisible(true);
    if (content_ != nullptr) content_->SetVisible(false);
    single_line_->SetText(text_.GetData());
  } else if (content_ != nullptr) {
    content_->SetText(text_.GetData());
  }
  if (with_icon) icon_->SetIconId(icon_id_);
}

void IconTextToastFragment::Notify(UiLib::UiNotification& msg) {
  if (owner_ == nullptr || msg.sType != u"click" || msg.pSender == nullptr) return;
  // Stays the last step: closing may delete the toast and this fragment with it.
  if (msg.pSender->GetName() == u"close") owner_->Close();
}

}  // namespace lumo
