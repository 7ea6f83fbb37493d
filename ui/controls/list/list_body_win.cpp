/*
 * Stacks the rows of a list from top to bottom, scrolls them and paints them, and measures the
 * header above them. SetPos measures the visible, non-floating children, places them and records
 * them in placed_; scrolling then shifts the recorded rows, and painting searches them for the
 * first one in the paint area. Adding, removing or reordering children clears placed_valid_. Until
 * the next SetPos sets it again, painting falls back to the base layout and scrolling walks items_
 * instead.
 */
#include <algorithm>

#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/list/detail/list_p.h"
#include "ui/controls/list/list.h"

namespace UiLib {

namespace {

using list_detail::BarShown;

// Right and bottom edges are exclusive, so a rectangle ending at 20 does not meet one starting at
// 20.
bool Meets(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The lower limit wins when the limits cross: Clamp(5, 10, 3) gives 10, so a minimum size beats a
// smaller maximum.
LONG Clamp(LONG v, LONG lo, LONG hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

CListHeaderUI::CListHeaderUI() {
  // Without a height of its own the header is as tall as it measures, not a share of the list.
  SetFixedHeight(kSizeWrapContent);
}

void* CListHeaderUI::GetInterface(const char16_t* name) {
  if (attribute_text::Is(name, u"ListHeader")) return this;
  return CHorizontalLayoutUI::GetInterface(name);
}

// Columns lie side by side, so their widths add up while the tallest one gives the height. A
// positive fixed height replaces that; otherwise the default font height plus 6 is the least, so a
// font of 14 gives at least 20. CListBodyUI::SetPos uses the width for its rows.
SIZE CListHeaderUI::EstimateSize(SIZE available) {
  SIZE size{0, 0};
  for (int i = 0; i < GetCount(); ++i) {
    const SIZE item = GetItemAt(i)->EstimateSize(available);
    size.cx += item.cx;
    size.cy = std::max(size.cy, item.cy);
  }
  if (GetHeightMode() == kSizeFixed && GetFixedHeight() > 0) {
    size.cy = GetFixedHeight();
  } else if (manager_ != nullptr) {
    size.cy = std::max<LONG>(size.cy, manager_->GetDefaultFontHeight() + 6);
  }
  return size;
}

bool CListBodyUI::AddAt(CControlUI* control, int index) {
  placed_valid_ = false;
  return CVerticalLayoutUI::AddAt(control, index);
}

bool CListBodyUI::Remove(CControlUI* control) {
  // placed_ may go on holding the removed control's pointer; with the flag cleared, neither
  // scrolling nor painting reads it before SetPos rebuilds the vector.
  placed_valid_ = false;
  return CVerticalLayoutUI::Remove(control);
}

void CListBodyUI::RemoveAll() {
  placed_valid_ = false;
  placed_.clear();
  CVerticalLayoutUI::RemoveAll();
}

bool CListBodyUI::SetItemIndex(CControlUI* control, int index) {
  // A new order breaks the top-to-bottom sorting that the search in FirstBelow depends on.
  placed_valid_ = false;
  return CVerticalLayoutUI::SetItemIndex(control, index);
}

void CListBodyUI::DoEvent(UiEvent& event) {
  if (owner_ != nullptr) {
    owner_->DoEvent(event);
  } else {
    CControlUI::DoEvent(event);
  }
}

void CListBodyUI::SetPos(RECT rect) {
  // Only the control base takes the rectangle; the stacking is done here instead of by
  // CVerticalLayoutUI.
  CControlUI::SetPos(rect);
  RECT inner = InnerRect();
  const bool v_shown = BarShown(v_bar_) && !v_bar_->IsFloat();
  const bool h_shown = BarShown(h_bar_) && !h_bar_->IsFloat();
  // A floating bar lies over the rows and takes no room from them.
  if (v_shown) inner.right -= v_bar_->GetFixedWidth();
  if (h_shown) inner.bottom -= h_bar_->GetFixedHeight();
  SIZE available{inner.right - inner.left, inner.bottom - inner.top};
  // Rows are laid out over the whole scrollable width: 300 visible plus a range of 100 gives 400.
  if (BarShown(h_bar_)) available.cx += h_bar_->GetScrollRange();
  const ListInfo* info = owner_ != nullptr ? owner_->GetListInfo() : nullptr;
  const int line = info != nullptr ? info->line_height : 0;

  // Measuring pass.
  const int count = items_.GetSize();
  std::vector<SIZE> sizes(count, SIZE{0, 0});
  int adjustable = 0, estimated = 0;
  LONG fixed = 0, widest = 0;
  for (int i = 0; i < count; ++i) {
    auto* child = static_cast<CControlUI*>(items_[i]);
    if (!child->IsVisible() || child->IsFloat()) continue;
    SIZE sz = child->EstimateSize(available);
    // A height of 0 marks a row that stretches. It adds only its padding to the fixed total and
    // gets its height in the placing pass.
    if (sz.cy == 0) {
      ++adjustable;
    } else {
      sz.cy = Clamp(sz.cy, child->GetMinHeight(), child->GetMaxHeight());
    }
    const RECT pad = child->GetPadding();
    fixed += sz.cy + pad.top + pad.bottom;
    sz.cx = Clamp(std::max<LONG>(sz.cx, 0), child->GetMinWidth(), child->GetMaxWidth());
    widest = std::max(widest, sz.cx);
    sizes[i] = sz;
    ++estimated;
  }
  // Gaps lie only between rows: three rows with a child padding of 2 and a line of 1 add 6.
  if (estimated > 0) fixed += (estimated - 1) * (child_padding_ + line);

  LONG needed_width = widest;
  if (owner_ != nullptr) {
    CListHeaderUI* header = owner_->GetHeader();
    if (header != nullptr && header->GetCount() > 0) {
      // A header with items decides the width alone, even if some row measured wider, so that rows
      // and columns line up.
      needed_width = std::max<LONG>(header->EstimateSize({inner.right - inner.left, 0}).cx, 0);
    }
  }

  // Placing pass.
  const SIZE scroll{BarShown(h_bar_) ? h_bar_->GetScrollPos() : 0,
                    BarShown(v_bar_) ? v_bar_->GetScrollPos() : 0};
  // Starting from the scrolled origin keeps the current scroll position through a new layout.
  LONG y = inner.top - scroll.cy;
  const LONG x = inner.left - scroll.cx;
  LONG placed_height = 0, unplaced = fixed;
  int adjusted = 0, placed_count = 0;
  const LONG share = adjustable > 0 ? std::max<LONG>(0, (available.cy - fixed) / adjustable) : 0;
  placed_.clear();
  has_float_ = false;
  for (int i = 0; i < count; ++i) {
    auto* child = static_cast<CControlUI*>(items_[i]);
    if (!child->IsVisible()) continue;
    if (child->IsFloat()) {
      has_float_ = true;
      SetFloatPos(i);
      continue;
    }
    const RECT pad = child->GetPadding();
    LONG height = sizes[i].cy;
    if (height == 0) {
      ++adjusted;
      // The last stretching row takes what division left over. With 100 available, one fixed row
      // of 41 and two stretching rows, no gaps or padding, the share is 59 / 2 = 29 and the last
      // row gets 30. unplaced holds back the room for fixed rows still to come.
      height = adjusted == adjustable
                   ? std::max<LONG>(0, available.cy - placed_height - pad.bottom - unplaced)
                   : share;
    } else {
      unplaced -= height + pad.top + pad.bottom;
    }
    LONG width = std::max<LONG>(needed_width, available.cx - pad.left - pad.right);
    width = Clamp(width, child->GetMinWidth(), child->GetMaxWidth());
    // The top padding stays outside the row's rectangle and the bottom padding inside it: at y 0,
    // with paddings 2 and 3 and a height of 20, the row spans 2 to 25.
    const RECT r{x + pad.left, y + pad.top, x + pad.left + width,
                 y + pad.top + height + pad.bottom};
    child->SetPos(r);
    placed_.push_back(child);
    y += height + pad.top + pad.bottom + child_padding_ + line;
    // Unlike y, this sum leaves out the gaps; they are added once to needed_height below.
    placed_height += height + pad.top + pad.bottom;
    ++placed_count;
  }
  placed_valid_ = true;
  LONG needed_height = placed_height + bottom_empty_height_;
  if (placed_count > 0) needed_height += (placed_count - 1) * (child_padding_ + line);

  // The container shows, ranges and places both bars against the inner width (not the width
  // grown by the bar's range, which would hide the bar on every second pass and show it again
  // on the next).
  ProcessScrollBar(inner, needed_width, needed_height);
}

// Rows move by the distance the bars really went, read back after setting them. If a bar at 80 is
// asked for 120 but stops at 100, dy is 20 and the rows move up by 20.
void CListBodyUI::SetScrollPos(SIZE pos) {
  int dx = 0, dy = 0;
  if (BarShown(v_bar_)) {
    const int old = v_bar_->GetScrollPos();
    v_bar_->SetScrollPos(pos.cy);
    dy = v_bar_->GetScrollPos() - old;
  }
  if (BarShown(h_bar_)) {
    const int old = h_bar_->GetScrollPos();
    h_bar_->SetScrollPos(pos.cx);
    dx = h_bar_->GetScrollPos() - old;
  }
  // The owner hears of the requested position even when neither bar moved.
  if (owner_ != nullptr) owner_->OnBodyScroll(pos);
  if (dx == 0 && dy == 0) return;
  // Moving keeps each element's layout: nothing is measured or placed again.
  if (placed_valid_) {
    for (CControlUI* child : placed_) child->Move(-dx, -dy);
  } else {
    // placed_ may be stale here, so the children are picked by the same test SetPos uses.
    for (int i = 0; i < items_.GetSize(); ++i) {
      auto* child = static_cast<CControlUI*>(items_[i]);
      if (child->IsVisible() && !child->IsFloat()) child->Move(-dx, -dy);
    }
  }
  OnScrolled(dx, dy);
  Invalidate();
  if (dx != 0 && owner_ != nullptr) owner_->LayoutColumns(true, dx);
}

// Binary search for the first row ending below y; it needs placed_ sorted by bottom edge. For
// bottoms 20, 40 and 60 and y 40 it returns 2, and it returns the size when no row is left.
size_t CListBodyUI::FirstBelow(int y) const {
  return std::partition_point(placed_.begin(), placed_.end(),
                              [y](CControlUI* c) { return c->GetPos().bottom <= y; }) -
         placed_.begin();
}

void CListBodyUI::Draw(const ComptibleRenderContext& context) {
  if (!placed_valid_) {
    CVerticalLayoutUI::Draw(context);
    return;
  }
  const RECT& paint = context.GetPaintRect();
  RECT r;
  if (!IntersectRect(&r, &item_, &paint)) return;
  qvr::Canvas* canvas = context.GetCanvas();
  qvr::AutoCanvasRestore restore(canvas);
  ClipToShape(canvas, r);
  CControlUI::Draw(context);
  const RECT inner = ContentRect();
  RECT shown;
  if (IntersectRect(&shown, &paint, &inner)) {
    for (size_t i = FirstBelow(shown.top); i < placed_.size(); ++i) {
      CControlUI* child = placed_[i];
      // Rows are sorted, so the first one starting at or past the lower edge ends the walk.
      if (child->GetPos().top >= shown.bottom) break;
      // A row may have been hidden since SetPos recorded it.
      if (child->IsVisible() && Meets(paint, child->GetPos())) DrawChild(child, context);
    }
  }
  // Floating children are not in placed_. They come after the rows, so they lie on top, and may
  // reach beyond the content area as long as they meet the body.
  if (has_float_) {
    for (int i = 0; i < items_.GetSize(); ++i) {
      auto* child = static_cast<CControlUI*>(items_[i]);
      if (child->IsVisible() && child->IsFloat() && Meets(paint, child->GetPos()) &&
          Meets(item_, child->GetPos())) {
        DrawChild(child, context);
      }
    }
  }
  if (ShouldPaintBar(v_bar_, paint)) DrawChild(v_bar_, context);
  if (ShouldPaintBar(h_bar_, paint)) DrawChild(h_bar_, context);
  PaintFocusFrame(canvas);
}

void CListBodyUI::DoPaint(HDC dc, const RECT& paint) {
  if (!placed_valid_) {
    CVerticalLayoutUI::DoPaint(dc, paint);
    return;
  }
  RECT r;
  if (!IntersectRect(&r, &item_, &paint)) return;
  ControlGdiHelpers* gdi = GetControlGdiHelpers();
  // This clip holds until the method returns and so covers floating children and bars too.
  std::unique_ptr<ScopedGdiClip> clip;
  if (gdi != nullptr) {
    clip = corner_rx_ > 0 || corner_ry_ > 0
               ? gdi->GenerateRoundClip(dc, r, item_, corner_rx_, corner_ry_)
               : gdi->GenerateClip(dc, r);
  }
  CControlUI::DoPaint(dc, paint);
  const RECT inner = ContentRect();
  RECT shown;
  if (IntersectRect(&shown, &paint, &inner)) {
    std::unique_ptr<ScopedGdiClip> child_clip;
    // The narrower clip is for the rows alone and ends with this block.
    if (gdi != nullptr) child_clip = gdi->GenerateClip(dc, shown);
    for (size_t i = FirstBelow(shown.top); i < placed_.size(); ++i) {
      CControlUI* child = placed_[i];
      if (child->GetPos().top >= shown.bottom) break;
      if (child->IsVisible() && Meets(paint, child->GetPos())) child->DoPaint(dc, paint);
    }
  }
  if (has_float_) {
    for (int i = 0; i < items_.GetSize(); ++i) {
      auto* child = static_cast<CControlUI*>(items_[i]);
      if (child->IsVisible() && child->IsFloat() && Meets(paint, child->GetPos()) &&
          Meets(item_, child->GetPos())) {
        child->DoPaint(dc, paint);
      }
    }
  }
  if (ShouldPaintBar(v_bar_, paint)) v_bar_->DoPaint(dc, paint);
  if (ShouldPaintBar(h_bar_, paint)) h_bar_->DoPaint(dc, paint);
  PaintFocusFrameGdi(dc);
}

}  // namespace UiLib
