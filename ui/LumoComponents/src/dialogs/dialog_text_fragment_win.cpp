#include "ui/LumoComponents/src/dialogs/dialog_text_fragment.h"

#include <algorithm>

#include "ui/LumoComponents/src/icon.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/controls/text.h"

namespace lumo {

namespace {

// The text becomes the control's, and the control as tall as the text needs at its width.
void FitText(UiLib::CTextUI* text, const UiLib::CUiString& value) {
  text->SetText(value.GetData());
  const SIZE size = text->EstimateItemSize({text->GetFixedWidth(), text->GetMaxHeight()});
  text->SetFixedHeight(std::min<int>(size.cy, text->GetMaxHeight()));
}

}  // namespace

UiLib::CUiString DialogTextFragment::GetLayoutFile() const {
  if (with_icon_) return u"lumo/Dialog/LumoDialogTextWithIcon.xml";
  if (align_left_) return u"lumo/Dialog/LumoDialogTextAlignLeft.xml";
  return u"lumo/Dialog/LumoDialogText.xml";
}

SIZE DialogTextFragment::GetPreferredSize() const {
  UiLib::CDPI* dpi = UiLib::CDPI::GetInstance();
  return {dpi->ScaleX(260), dpi->ScaleY(140)};
}

void DialogTextFragment::SetContent(const UiLib::CUiString& content, const UiLib::CUiString& detail,
                                    int icon_id) {
  auto find = [this](const char16_t* name, const char16_t* interface_name) -> void* {
    UiLib::CControlUI* control = FindControl(name);
    return control != nullptr ? control->GetInterface(interface_name) : nullptr;
  };
  if (auto* text = static_cast<UiLib::CTextUI*>(find(u"content", u"Text"))) {
    FitText(text, content);
    RefitDialog();
  }
  if (auto* text = static_cast<UiLib::CTextUI*>(find(u"detail", u"Text"))) {
    if (detail.IsEmpty()) {
      text->SetVisible(false);
    } else {
      text->SetVisible(true);
      FitText(text, detail);
    }
    RefitDialog();
  }
  with_icon_ = icon_id != 0;
  if (icon_id != 0) {
    if (auto* icon = static_cast<Icon*>(find(u"icon", u"Icon"))) {
      icon->SetIconId(icon_id);
      RefitDialog();
    }
  }
}

}  // namespace lumo
