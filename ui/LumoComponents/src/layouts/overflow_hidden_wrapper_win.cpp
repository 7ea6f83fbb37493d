/*
 * Lays out its single inner container with the items shown, compares each item's far edge with a
 * limit, hides those beyond it and lays out again. With the indicator option the inner container's
 * last item is shown or hidden first, and its size tightens the limit for the others. The results
 * are kept between layouts so that a notification goes out only when they change.
 */
#include "ui/LumoComponents/src/layouts/overflow_hidden_wrapper.h"

#include <string_view>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace lumo {

using UiLib::CControlUI;

COverflowHiddenWrapperUI::~COverflowHiddenWrapperUI() = default;

bool COverflowHiddenWrapperUI::Overflows(const CControlUI* item, int bottom_limit,
                                         int right_limit) const {
  if (item == nullptr) return false;
  const RECT& r = item->GetPos();
  // Only the far edge along the chosen direction counts; an edge exactly on the limit still fits.
  return direction_ == kHorizontal ? r.right > right_limit : r.bottom > bottom_limit;
}

void COverflowHiddenWrapperUI::SetPos(RECT rect) {
  if (items_.IsEmpty()) {
    CContainerUI::SetPos(rect);
    return;
  }
  if (items_.GetSize() > 1) return;
  auto* inner = static_cast<UiLib::CContainerUI*>(
      static_cast<CControlUI*>(items_[0])->GetInterface(u"Container"));
  if (inner == nullptr) return;
  // Items hidden by an earlier pass are brought back first, so they can reappear when the wrapper
  // has grown. The layout that follows gives them the positions Overflows compares.
  for (int i = 0; i < inner->GetCount(); ++i) inner->GetItemAt(i)->SetInternVisible(true);
  CContainerUI::SetPos(rect);

  const int old_first = first_hidden_;
  const int old_count = hidden_count_;
  int bottom_limit = rect.bottom - inset_.bottom - buffer_;
  int right_limit = rect.right - inset_.right - buffer_;
  int considered = inner->GetCount();
  if (indicator_) {
    if (considered == 1) return;
    CControlUI* indicator = inner->GetItemAt(considered - 1);
    int index = considered - 2;
    while (index >= 0 && !inner->GetItemAt(index)->IsVisible()) --index;
    // Below the first item the item last looked at stands.
    CControlUI* last = inner->GetItemAt(index < 0 ? 0 : index);
    // The last visible item before the indicator decides whether the indicator is needed at all.
    const bool overflows = Overflows(last, bottom_limit, right_limit);
    indicator->SetInternVisible(overflows);
    if (overflows) {
      const RECT pad = indicator->GetPadding();
      const SIZE size = indicator->Measure({rect.right - rect.left, rect.bottom - rect.top});
      if (direction_ == kHorizontal) {
        // The indicator's own space replaces the buffer: with a right edge of 500, no inset and a
        // buffer of 20 the limit is 480; an indicator of 40 with padding of 5 on both sides makes
        // it 500 - 50 = 450.
        right_limit = right_limit + buffer_ - (size.cx + pad.left + pad.right);
      } else {
        bottom_limit = bottom_limit + buffer_ - (size.cy + pad.top + pad.bottom);
      }
    }
    // The indicator must not be hidden or counted by the loop below.
    --considered;
  }
  first_hidden_ = -1;
  hidden_count_ = 0;
  for (int i = 0; i < considered; ++i) {
    CControlUI* item = inner->GetItemAt(i);
    // Items still invisible after the reset above are not counted as overflowing.
    if (item == nullptr || !item->IsVisible()) continue;
    if (!Overflows(item, bottom_limit, right_limit)) continue;
    item->SetInternVisible(false);
    ++hidden_count_;
    if (first_hidden_ == -1) first_hidden_ = i;
  }
  // The second layout lets the inner container arrange itself without the hidden items; it runs
  // before the notification so a receiver sees the final state.
  CContainerUI::SetPos(rect);
  if ((first_hidden_ != old_first || hidden_count_ != old_count) && manager_ != nullptr) {
    // With nothing hidden, the index -1 arrives as a large unsigned value, so a receiver has to
    // convert it back to a signed int.
    manager_->SendNotify(this, u"overflowhiddenchanged", static_cast<WPARAM>(first_hidden_),
                         static_cast<LPARAM>(hidden_count_));
  }
}

void COverflowHiddenWrapperUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  const std::u16string_view key(name);
  if (key == u"lastchild_overflow_indicator") {
    indicator_ = std::u16string_view(value) == u"true";
    NeedUpdate();
  } else if (key == u"indicator_buffer_size") {
    buffer_ = UiLib::ParseScaledValueY(value, nullptr, UiLib::kUnitDp);
  } else if (key == u"direction") {
    // Text other than "horizontal" selects the vertical direction.
    direction_ = std::u16string_view(value) == u"horizontal" ? kHorizontal : kVertical;
    NeedUpdate();
  } else {
    CContainerUI::SetAttribute(name, value);
  }
}

}  // namespace lumo
