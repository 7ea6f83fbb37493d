#include <algorithm>
#include <string_view>

#include "ui/UiLib/Core/layout/detail/linear_layout_math.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/vertical_layout_ui.h"

namespace UiLib {

using detail::BarShown;

void* CVerticalLayoutUI::GetInterface(const char16_t* name) {
  if (std::u16string_view(name) == u"VerticalLayout") return this;
  return CLinearLayoutUI::GetInterface(name);
}

void CVerticalLayoutUI::SetPos(RECT rect) {
  CControlUI::SetPos(rect);
  RECT r = InnerRect();
  if (BarShown(v_bar_) && !v_bar_->IsFloat()) r.right -= v_bar_->GetFixedWidth();
  if (BarShown(h_bar_) && !h_bar_->IsFloat()) r.bottom -= h_bar_->GetFixedHeight();
  if (items_.IsEmpty()) {
    ProcessScrollBar(r, 0, 0);
    return;
  }
  const int needed = PlaceChildren(r, BarShown(h_bar_) ? h_bar_->GetScrollPos() : 0);
  // The bars' room stays taken: a bar that does not float is placed just beyond the rectangle
  // given here, and only the reduced height is what the children can be seen in.
  ProcessScrollBar(r, 0, needed);
}

SIZE CVerticalLayoutUI::EstimateSize(SIZE available) {
  SIZE result = EstimateChildren(available, false, false);
  if (v_bar_ != nullptr && GetHeightMode() == kSizeWrapContent) {
    result.cy = std::max<LONG>(0, std::min(result.cy, available.cy));
  }
  return result;
}

void CVerticalLayoutUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (std::u16string_view(name) == u"sepheight") {
    SetSepHeight(ParseScaledValueX(value, nullptr, kUnitDp));
  } else {
    CLinearLayoutUI::SetAttribute(name, value);
  }
}

}  // namespace UiLib
