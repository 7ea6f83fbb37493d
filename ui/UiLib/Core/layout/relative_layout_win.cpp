#include <algorithm>
#include <string_view>

#include "ui/UiLib/Core/layout/relative_layout_ui.h"

namespace UiLib {

namespace {

// One axis of a child: its edges, from the gravity bits of that axis (near, centre, far).
// Without a bit the edges stay as the previous child left them.
void PlaceOnAxis(uint32_t gravity, uint32_t near_bit, uint32_t centre_bit, uint32_t far_bit,
                 int extent, int lo, int hi, int pad_lo, int pad_hi, LONG& first, LONG& last) {
  if (extent <= 0) {
    first = lo + pad_lo;
    last = hi - pad_hi;
  } else if ((gravity & near_bit) != 0) {
    first = lo + pad_lo;
    last = first + extent;
  } else if ((gravity & centre_bit) != 0) {
    first = lo + pad_lo + (hi - lo - extent) / 2;
    last = first + extent;
  } else if ((gravity & far_bit) != 0) {
    last = hi - pad_hi;
    first = last - extent;
  }
}

}  // namespace

void* CRelativeLayoutUI::GetInterface(const char16_t* name) {
  if (std::u16string_view(name) == u"RelativeLayout") return this;
  return CContainerUI::GetInterface(name);
}

void CRelativeLayoutUI::SetPos(RECT rect) {
  CControlUI::SetPos(rect);
  if (items_.IsEmpty()) return;
  // The rectangle as given, not as stored: the base may have normalised it.
  const RECT r{rect.left + inset_.left, rect.top + inset_.top, rect.right - inset_.right,
               rect.bottom - inset_.bottom};
  const SIZE available{r.right - r.left, r.bottom - r.top};
  RECT edges = rect;
  for (int i = 0; i < items_.GetSize(); ++i) {
    auto* child = static_cast<CControlUI*>(items_[i]);
    if (child == nullptr || !child->IsVisible()) continue;
    if (child->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    const uint32_t g = child->GetLayoutGravity();
    const RECT pad = child->GetPadding();
    const SIZE sz = child->GetFixedSize();
    const int w = std::min(sz.cx != 0 ? int(sz.cx) : int(available.cx), child->GetMaxWidth());
    const int h = std::min(sz.cy != 0 ? int(sz.cy) : int(available.cy), child->GetMaxHeight());
    PlaceOnAxis(g, kGravityLeft, kGravityHCenter, kGravityRight, w, r.left, r.right, pad.left,
                pad.right, edges.left, edges.right);
    PlaceOnAxis(g, kGravityTop, kGravityVCenter, kGravityBottom, h, r.top, r.bottom, pad.top,
                pad.bottom, edges.top, edges.bottom);
    edges.left = std::max(edges.left, r.left);
    edges.top = std::max(edges.top, r.top);
    edges.right = std::min(edges.right, r.right);
    edges.bottom = std::min(edges.bottom, r.bottom);
    child->SetPos(edges);
  }
}

}  // namespace UiLib
