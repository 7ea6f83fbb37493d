#include "ui/LumoComponents/src/dialogs/dialog_text_fragment.h"

#include <algorithm>

#include "ui/LumoComponents/src/icon.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/controls/text.h"

namespace lumo {

namespace {

int TextHeight(UiLib::CTextUI* text, int width) {
  return text->EstimateItemSize({width, text->GetMaxHeight()}).cy;
}

// A message of several lines is set in the narrowest column that keeps its count of lines
// (more text padding on the side it is not aligned to, or on both when centred): its lines
// come out even, and no last line holds the end of a word broken off the line above
// ("自定义短" over "语吗？").
void BalanceLines(UiLib::CTextUI* text) {
  const RECT pad = text->GetTextPadding();
  const int width = text->GetFixedWidth();
  const int tall = TextHeight(text, width);
  if (width <= 0 || tall <= TextHeight(text, 1 << 20)) return;
  const bool centred = (text->GetTextStyle() & DT_CENTER) != 0;
  const auto padded = [&](int cut) {
    RECT p = pad;
    if (centred) {
      p.left += cut / 2;
      p.right += cut - cut / 2;
    } else {
      p.right += cut;
    }
    return p;
  };
  // The largest cut that keeps the height: a narrower column only ever adds lines.
  int keeps = 0;
  int adds = width - pad.left - pad.right;
  while (adds - keeps > 1) {
    const int cut = (keeps + adds) / 2;
    text->SetTextPadding(padded(cut));
    (TextHeight(text, width) == tall ? keeps : adds) = cut;
  }
  text->SetTextPadding(padded(keeps));
}

}  // namespace

// The text becomes the control's, its lines balanced from the layout's padding, and the
// control as tall as the text needs at its width.
void DialogTextFragment::FitText(UiLib::CTextUI* text, const UiLib::CUiString& value,
                                 KeptPadding* layout_padding) {
  if (!layout_padding->kept) *layout_padding = {text->GetTextPadding(), true};
  text->SetTextPadding(layout_padding->padding);
  text->SetText(value.GetData());
  BalanceLines(text);
  const SIZE size = text->EstimateItemSize({text->GetFixedWidth(), text->GetMaxHeight()});
  text->SetFixedHeight(std::min<int>(size.cy, text->GetMaxHeight()));
}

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
    FitText(text, content, &content_padding_);
    RefitDialog();
  }
  if (auto* text = static_cast<UiLib::CTextUI*>(find(u"detail", u"Text"))) {
    if (detail.IsEmpty()) {
      text->SetVisible(false);
    } else {
      text->SetVisible(true);
      FitText(text, detail, &detail_padding_);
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
