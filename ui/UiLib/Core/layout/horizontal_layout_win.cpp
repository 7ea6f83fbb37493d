/*
 * Lays children out in a row with the linear layout's help: SetPos trims the inner rectangle,
 * PlaceChildren positions the children in it, and the result goes to ProcessScrollBar as the
 * needed width.
 */
#include <string_view>

#include "ui/UiLib/Core/layout/detail/linear_layout_math.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/horizontal_layout_ui.h"

namespace UiLib {

using detail::BarShown;

void* CHorizontalLayoutUI::GetInterface(const char16_t* name) {
  if (std::u16string_view(name) == u"HorizontalLayout") return this;
  return CLinearLayoutUI::GetInterface(name);
}

void CHorizontalLayoutUI::SetPos(RECT rect) {
  CControlUI::SetPos(rect);
  RECT r = InnerRect();
  // Without children the needed size is 0 by 0 and no room is taken off for bars.
  if (items_.IsEmpty()) {
    ProcessScrollBar(r, 0, 0);
    return;
  }
  // Bars take their room before placement: 200 wide with a shown bar of 10 leaves 190.
  if (BarShown(v_bar_)) r.right -= v_bar_->GetFixedWidth();
  if (BarShown(h_bar_)) r.bottom -= h_bar_->GetFixedHeight();
  // Only the horizontal scroll position applies: the children keep the top edge.
  ProcessScrollBar(r, PlaceChildren(r, 0), 0);
}

SIZE CHorizontalLayoutUI::EstimateSize(SIZE available) {
  return EstimateChildren(available, resolve_rtl_, true);
}

void CHorizontalLayoutUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  const std::u16string_view key(name);
  if (key == u"sepwidth") {
    SetSepWidth(ParseScaledValueX(value, nullptr, kUnitDp));
  } else if (key == u"resolvewrapcontentrtl") {
    // Only the exact text "true" turns it on.
    SetResolveWrapContentRtl(std::u16string_view(value) == u"true");
  } else {
    CLinearLayoutUI::SetAttribute(name, value);
  }
}

}  // namespace UiLib
