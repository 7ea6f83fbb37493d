/*
 * Measures the visible, non-floating children of a row or column, turns the alignment settings
 * into a start and a gap, then sets each child's rect. Both SetPos methods take the inner rect,
 * cut off room for the scroll bars, pack their differences into an AxisPass and call PlaceAligned,
 * which does the work for either axis in two passes over the children. The extent it returns goes
 * to ProcessScrollBar on the main axis. Scroll positions and ranges read from the bars at the
 * start of a layout shift the children and widen the room they are measured in.
 */
#include <algorithm>
#include <functional>
#include <string_view>

#include "ui/LumoComponents/src/layouts/axis_layouts.h"
#include "ui/UiLib/Core/layout/detail/linear_layout_math.h"

namespace lumo {

using UiLib::CControlUI;
using UiLib::CScrollBarBase;
using UiLib::detail::BarShown;
using UiLib::detail::ClampExtent;
using UiLib::detail::LinearAxis;

namespace {

// Unknown text gives the start alignment, so a misspelt value resets an earlier setting rather
// than keeping it.
int ParseMainAlign(std::u16string_view value) {
  if (value == u"center") return kMainCenter;
  if (value == u"end") return kMainEnd;
  if (value == u"space_between") return kMainSpaceBetween;
  if (value == u"space_around") return kMainSpaceAround;
  if (value == u"space_evenly") return kMainSpaceEvenly;
  return kMainStart;
}

int ParseCrossAlign(std::u16string_view value) {
  if (value == u"center") return kCrossCenter;
  if (value == u"end") return kCrossEnd;
  return kCrossStart;
}

// What the row and the column do differently besides the axis.
struct AxisPass {
  LinearAxis axis;
  int main_align;
  int cross_align;
  int main_scroll;   // subtracted from the main-axis start
  int cross_origin;  // where the cross axis starts
  // Set by the row alone: lets the last child that reports IsMatchParent shrink when the
  // children's minimum exceeds the room.
  bool match_parent;
};

// Places the children inside `r` and answers the main-axis extent they need.
int PlaceAligned(const UiLib::CUiPtrArray& items, int child_padding, const RECT& r, SIZE available,
                 const AxisPass& pass, const std::function<void(int)>& float_pos) {
  const LinearAxis& axis = pass.axis;
  // The first pass only adds up sizes; nothing is placed until share, start and gap are known,
  // because they depend on the totals of all children that take part.
  const int room = axis.Main(available);
  const int cross_room = axis.Cross(available);
  int fixed = 0;
  int minimum = 0;
  int n = 0;
  int flexible = 0;
  int match_index = -1;
  int match_extent = 0;
  for (int i = 0; i < items.GetSize(); ++i) {
    auto* child = static_cast<CControlUI*>(items[i]);
    // Hidden and floating children count neither in n nor in the sums, so they take no share, gap
    // or child padding.
    if (!child->IsVisible() || child->IsFloat()) continue;
    ++n;
    const RECT pad = child->GetPadding();
    const int size = axis.Main(child->Measure(available));
    int extent = 0;
    // A main-axis size of 0 marks a child as flexible: it adds only its minimum to minimum and
    // nothing to fixed, and later gets a share of what the fixed children leave.
    if (size == 0) {
      ++flexible;
      minimum += axis.MainMin(*child);
    } else {
      extent = ClampExtent(size, axis.MainMin(*child), axis.MainMax(*child));
      fixed += extent;
      minimum += extent;
    }
    if (pass.match_parent && child->IsMatchParent()) {
      // A later match overwrites an earlier one, so the last such child is the one that shrinks.
      match_index = i;
      match_extent = extent;
    }
    fixed += axis.Lead(pad) + axis.Trail(pad);
    minimum += axis.Lead(pad) + axis.Trail(pad);
  }
  fixed += (n - 1) * child_padding;
  minimum += (n - 1) * child_padding;
  // Integer division rounds down: 100 pixels for three flexible children give 33 each. The max
  // keeps the share at 0 when the fixed children already fill the room.
  const int share = flexible > 0 ? std::max(0, (room - fixed) / flexible) : 0;

  int at = axis.Lead(r) - pass.main_scroll;
  int gap = 0;
  // A flexible child takes up the free room, so alignment has nothing to distribute then. Without
  // one, minimum and fixed are the same sum, and free is the room the children do not use.
  if (flexible == 0) {
    const int free = room - minimum;
    switch (pass.main_align) {
      case kMainCenter:
        at += free / 2;
        break;
      case kMainEnd:
        at = axis.Trail(r) - minimum;
        break;
      // Half a gap goes before the first child: with 90 free and three children the gap is 30 and
      // the first starts 15 in. The check on n avoids dividing by zero when each child is hidden
      // or floating.
      case kMainSpaceAround:
        if (n > 0) {
          gap = free / n;
          at += gap / 2;
        }
        break;
      case kMainSpaceBetween:
        // No outer gaps: 90 free and three children give two gaps of 45. A single child has no
        // neighbour to be spaced from and stays at the start.
        if (n > 1) gap = free / (n - 1);
        break;
      case kMainSpaceEvenly:
        if (n > 0) {
          // The space before the first child equals the one between children: 90 free and three
          // children give 90 / 4 = 22, and the remainder of 2 stays at the end.
          gap = free / (n + 1);
          at += gap;
        }
        break;
      default:
        break;
    }
  }

  int remaining = room;
  int fixed_left = fixed;
  int used = 0;
  int flexible_seen = 0;
  for (int i = 0; i < items.GetSize(); ++i) {
    auto* child = static_cast<CControlUI*>(items[i]);
    if (!child->IsVisible()) continue;
    if (child->IsFloat()) {
      // Floating children are positioned by the layout that called, through its callback, and do
      // not advance at.
      float_pos(i);
      continue;
    }
    const RECT pad = child->GetPadding();
    const int lead = axis.Lead(pad);
    const int trail = axis.Trail(pad);
    remaining -= lead;
    // Measured again, now against the room still left on the main axis rather than the whole of
    // it, so the size may differ from the first pass.
    const int size = axis.Main(child->Measure(axis.MakeSize(remaining, cross_room)));
    int extent = 0;
    if (size == 0) {
      // The last flexible child takes what the others left, so odd pixels are not lost.
      extent = ++flexible_seen == flexible ? std::max(0, remaining + lead - fixed_left) : share;
      extent = ClampExtent(extent, axis.MainMin(*child), axis.MainMax(*child));
    } else {
      extent = size;
      // Takes the whole overflow from the matching child: children of 100 and 150 in a room of 200
      // exceed it by 50, so a matching second child becomes 100 wide. The clamp below can raise it
      // again to its minimum width.
      if (minimum > room && i == match_index) {
        extent = std::max(0, match_extent - (minimum - room));
      }
      extent = ClampExtent(extent, axis.MainMin(*child), axis.MainMax(*child));
      fixed_left -= lead + extent + trail;
    }
    int cross = axis.CrossFixed(*child);
    // No fixed cross size means filling the cross room less the child's own padding: 200 with 10
    // on both sides gives 180, before the limits are applied.
    if (cross == 0) cross = cross_room - axis.CrossLead(pad) - axis.CrossTrail(pad);
    cross = ClampExtent(std::max(0, cross), axis.CrossMin(*child), axis.CrossMax(*child));
    int cross_start = pass.cross_origin + axis.CrossLead(pad);
    if (pass.cross_align == kCrossCenter) {
      cross_start += (cross_room - cross) / 2;
    } else if (pass.cross_align == kCrossEnd) {
      cross_start = axis.CrossTrail(r) - axis.CrossTrail(pad) - cross;
    }
    const int start = at + lead;
    child->SetPos(axis.MakeRect(start, cross_start, start + extent, cross_start + cross));
    at += lead + extent + trail + child_padding + gap;
    used += lead + extent + trail;
    remaining += gap - trail - extent - child_padding;
  }
  // The alignment gap is left out, since it only spreads room that was free and must not add to
  // the scroll range.
  return used + (n - 1) * child_padding;
}

// "main_axis_align" and "cross_axis_align", which both layouts read alike.
bool TakeAxisAlign(std::u16string_view key, const char16_t* value, int* main, int* cross) {
  // Returns false for other names and leaves both outputs alone, which tells the caller to pass
  // the attribute to its base class.
  if (key == u"main_axis_align") {
    *main = ParseMainAlign(value);
  } else if (key == u"cross_axis_align") {
    *cross = ParseCrossAlign(value);
  } else {
    return false;
  }
  return true;
}

}  // namespace

CColumnLayoutUI::~CColumnLayoutUI() = default;

void CColumnLayoutUI::SetPos(RECT rect) {
  // Calls the control's SetPos and not the vertical layout's, because the children are placed here
  // by PlaceAligned.
  CControlUI::SetPos(rect);
  RECT r = InnerRect();
  // Only a bar that does not float takes room from the content. The same two flags decide what is
  // added back before ProcessScrollBar, so both places must test the same condition.
  const bool v_room = BarShown(v_bar_) && !v_bar_->IsFloat();
  const bool h_room = BarShown(h_bar_) && !h_bar_->IsFloat();
  if (v_room) r.right -= v_bar_->GetFixedWidth();
  if (h_room) r.bottom -= h_bar_->GetFixedHeight();
  if (items_.IsEmpty()) {
    ProcessScrollBar(r, 0, 0);
    return;
  }
  SIZE available{r.right - r.left, r.bottom - r.top};
  // The children are laid out over the full scrollable width: a view of 300 with a scroll range of
  // 100 gives 400. The cross origin below moves left by the scroll position to match.
  if (BarShown(h_bar_)) available.cx += h_bar_->GetScrollRange();
  const AxisPass pass{LinearAxis{true},
                      main_,
                      cross_,
                      BarShown(v_bar_) ? v_bar_->GetScrollPos() : 0,
                      r.left - (BarShown(h_bar_) ? h_bar_->GetScrollPos() : 0),
                      false};
  const int needed = PlaceAligned(items_, child_padding_, r, available, pass,
                                  [this](int index) { SetFloatPos(index); });
  if (v_room) r.right += v_bar_->GetFixedWidth();
  if (h_room) r.bottom += h_bar_->GetFixedHeight();
  ProcessScrollBar(r, 0, needed);
}

void CColumnLayoutUI::SetAttribute(const char16_t* name, const char16_t* value) {
  // Must come before the names are compared, since building a string view from a null pointer is
  // undefined.
  if (name == nullptr || value == nullptr) return;
  if (TakeAxisAlign(name, value, &main_, &cross_)) {
    NeedUpdate();
  } else {
    CVerticalLayoutUI::SetAttribute(name, value);
  }
}

CRowLayoutUI::~CRowLayoutUI() = default;

void CRowLayoutUI::SetPos(RECT rect) {
  CControlUI::SetPos(rect);
  RECT r = InnerRect();
  // A bar's room is taken even when it floats over the content.
  if (BarShown(v_bar_)) r.right -= v_bar_->GetFixedWidth();
  if (BarShown(h_bar_)) r.bottom -= h_bar_->GetFixedHeight();
  if (items_.IsEmpty()) {
    ProcessScrollBar(r, 0, 0);
    return;
  }
  SIZE available{r.right - r.left, r.bottom - r.top};
  // The scroll range belongs to the row's main axis, so the room shared among flexible children
  // includes the part scrolled out of view.
  if (BarShown(h_bar_)) available.cx += h_bar_->GetScrollRange();
  const AxisPass pass{
      LinearAxis{false},       main_, cross_, BarShown(h_bar_) ? h_bar_->GetScrollPos() : 0,
      static_cast<int>(r.top), true};
  const int needed = PlaceAligned(items_, child_padding_, r, available, pass,
                                  [this](int index) { SetFloatPos(index); });
  // Only a width is reported; the height is passed as 0, the reverse of the column.
  ProcessScrollBar(r, needed, 0);
}

void CRowLayoutUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (TakeAxisAlign(name, value, &main_, &cross_)) {
    NeedUpdate();
  } else {
    CHorizontalLayoutUI::SetAttribute(name, value);
  }
}

}  // namespace lumo
