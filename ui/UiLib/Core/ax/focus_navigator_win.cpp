/*
 * Picks the control that takes the focus next, for the four arrow directions and for next/previous
 * stepping. FindNextFocus first follows names set on the controls, then gathers the focusable
 * controls and sorts them into reading order. Next and previous walk that order and wrap round;
 * arrows compare rectangles pair by pair and keep the better one. The candidate list and the two
 * working rectangles are members of one shared navigator, so one search must finish before another
 * starts.
 */
#include "ui/UiLib/Core/ax/focus_navigator.h"

#include <algorithm>
#include <cstdlib>

#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/base/ui_ptr_array.h"

namespace UiLib {
namespace {

bool Horizontal(int d) { return d == kFocusLeft || d == kFocusRight; }

// Both edges must lie further along than the source's, so a control that encloses the source is
// refused. The second half of each "or" matters for a source without size: one at x = 0 going
// right still accepts a control whose left edge is 0.
bool IsCandidate(int d, const RECT& src, const RECT& r) {
  switch (d) {
    case kFocusLeft:
      return (src.right > r.right || src.left >= r.right) && src.left > r.left;
    case kFocusUp:
      return (src.bottom > r.bottom || src.top >= r.bottom) && src.top > r.top;
    case kFocusRight:
      return (src.left < r.left || src.right <= r.left) && src.right < r.right;
    case kFocusDown:
      return (src.top < r.top || src.bottom <= r.top) && src.bottom < r.bottom;
    default:
      return false;
  }
}

// The beam is the source's band stretched along the direction of travel. Comparisons are strict,
// so rectangles that merely touch at an edge do not overlap.
bool BeamsOverlap(int d, const RECT& src, const RECT& r) {
  if (Horizontal(d)) return r.bottom > src.top && r.top < src.bottom;
  return r.right > src.left && r.left < src.right;
}

bool IsToDirectionOf(int d, const RECT& src, const RECT& r) {
  switch (d) {
    case kFocusLeft:
      return src.left >= r.right;
    case kFocusUp:
      return src.top >= r.bottom;
    case kFocusRight:
      return src.right <= r.left;
    default:
      return src.bottom <= r.top;
  }
}

int MajorDistance(int d, const RECT& src, const RECT& r) {
  int v;
  switch (d) {
    case kFocusLeft:
      v = src.left - r.right;
      break;
    case kFocusUp:
      v = src.top - r.bottom;
      break;
    case kFocusRight:
      v = r.left - src.right;
      break;
    default:
      v = r.top - src.bottom;
      break;
  }
  // Rectangles that overlap along the direction count as distance 0 instead of negative.
  return std::max(0, v);
}

int MajorDistanceToFarEdge(int d, const RECT& src, const RECT& r) {
  int v;
  switch (d) {
    case kFocusLeft:
      v = src.left - r.left;
      break;
    case kFocusUp:
      v = src.top - r.top;
      break;
    case kFocusRight:
      v = r.right - src.right;
      break;
    default:
      v = r.bottom - src.bottom;
      break;
  }
  // At least 1, so in BeamBeats a candidate at distance 0 still compares as nearer.
  return std::max(1, v);
}

int MinorDistance(int d, const RECT& src, const RECT& r) {
  if (Horizontal(d)) {
    // Distance between centres across the direction of travel. Adding half the extent to the near
    // edge avoids summing two coordinates, which could overflow.
    return std::abs((src.top + (src.bottom - src.top) / 2) - (r.top + (r.bottom - r.top) / 2));
  }
  return std::abs((src.left + (src.right - src.left) / 2) - (r.left + (r.right - r.left) / 2));
}

// True when a lies in the beam, b does not, and nothing about b outweighs that. Horizontally the
// beam decides; vertically b may stay in play when it ends before a begins. Going down from bottom
// 10, a at top 50 is 40 away and b with bottom 30 has far edge 20, so a does not win here and the
// weighted distance decides.
bool BeamBeats(int d, const RECT& src, const RECT& a, const RECT& b) {
  if (BeamsOverlap(d, src, b) || !BeamsOverlap(d, src, a)) return false;
  if (!IsToDirectionOf(d, src, b)) return true;
  if (Horizontal(d)) return true;
  return MajorDistance(d, src, a) < MajorDistanceToFarEdge(d, src, b);
}

// 13 * major^2 + minor^2 in 32 bits, wrapping as the platform's integers do.
int32_t WeightedDistance(int d, const RECT& src, const RECT& r) {
  // Unsigned arithmetic keeps the wrap defined, where signed overflow would not be. Major 10 and
  // minor 20 give 1300 + 400 = 1700.
  const uint32_t major = static_cast<uint32_t>(MajorDistance(d, src, r));
  const uint32_t minor = static_cast<uint32_t>(MinorDistance(d, src, r));
  return static_cast<int32_t>(13u * major * major + minor * minor);
}

const CUiString& NeighbourName(const CControlUI* c, int d) {
  switch (d) {
    case kFocusLeft:
      return c->GetNextFocusLeft();
    case kFocusUp:
      return c->GetNextFocusUp();
    case kFocusRight:
      return c->GetNextFocusRight();
    default:
      return c->GetNextFocusDown();
  }
}

}  // namespace

CFocusNavigator* CFocusNavigator::GetInstance() {
  static CFocusNavigator navigator;
  return &navigator;
}

// The order of the tests counts: direction first, then the beam both ways, then distance. An equal
// distance returns false, so the rectangle already held as b stays.
bool CFocusNavigator::IsBetterCandidate(int d, const RECT& src, const RECT& a, const RECT& b) {
  if (!IsCandidate(d, src, a)) return false;
  if (!IsCandidate(d, src, b)) return true;
  if (BeamBeats(d, src, a, b)) return true;
  if (BeamBeats(d, src, b, a)) return false;
  return WeightedDistance(d, src, a) < WeightedDistance(d, src, b);
}

CControlUI* CFocusNavigator::FindNextFocus(CControlUI* root, CControlUI* current, int direction) {
  if (root == nullptr) return nullptr;
  // A named neighbour overrides geometry, and is looked up before any controls are collected.
  if (current != nullptr) {
    if (CControlUI* named = FindNamedNeighbour(root, current, direction)) return named;
  }
  candidates_.clear();
  CUiPtrArray list;
  root->CollectFocusable(&list);
  for (int i = 0; i < list.GetSize(); ++i) candidates_.push_back(static_cast<CControlUI*>(list[i]));
  SortByPosition();

  CUiRect start;
  if (current != nullptr) {
    start = current->GetPos();
  } else {
    // Without a current control the search starts from a point at a corner of root: bottom right
    // for going back, left or up, top left otherwise.
    const RECT& r = root->GetPos();
    const bool far_corner =
        direction == kFocusPrevious || direction == kFocusLeft || direction == kFocusUp;
    const LONG x = far_corner ? r.right : r.left;
    const LONG y = far_corner ? r.bottom : r.top;
    start = CUiRect(x, y, x, y);
  }
  if (direction == kFocusPrevious || direction == kFocusNext) {
    return StepInOrder(current, direction);
  }
  if (direction < kFocusLeft || direction > kFocusDown) return nullptr;
  return SearchDirection(root, current, start, direction);
}

CControlUI* CFocusNavigator::FindNamedNeighbour(CControlUI* root, CControlUI* current,
                                                int direction) {
  if (direction < kFocusLeft || direction > kFocusDown) return nullptr;
  CPaintManagerUI* manager = root->GetManager();
  if (manager == nullptr) return nullptr;
  // An empty name ends the chain, and the caller then falls back to geometry.
  auto next = [&](CControlUI* c) -> CControlUI* {
    const CUiString& name = NeighbourName(c, direction);
    return name.IsEmpty() ? nullptr : manager->FindSubControlByName(root, name.GetData());
  };
  CControlUI* c = next(current);
  // The slow pointer moves one name for every two of c; meeting it means the names loop.
  CControlUI* slow = c;
  // Hidden controls and those that are no tab stop are passed over by following their own names.
  // With hidden A and B naming each other, c goes A, B, A, B while slow goes A, A, B, B; they meet
  // on the third step and the result is null.
  for (int steps = 1; c != nullptr; ++steps) {
    if (c->IsTabStop() && c->IsVisible()) return c;
    c = next(c);
    if (steps % 2 == 0) slow = next(slow);
    if (c != nullptr && c == slow) return nullptr;
  }
  return nullptr;
}

void CFocusNavigator::SortByPosition() {
  // Also protects the row pass below, which dereferences the first element.
  if (candidates_.size() < 2) return;
  std::stable_sort(candidates_.begin(), candidates_.end(), [](CControlUI* a, CControlUI* b) {
    const RECT& ra = a->GetPos();
    const RECT& rb = b->GetPos();
    return ra.top != rb.top ? ra.top < rb.top : ra.bottom < rb.bottom;
  });
  auto by_left = [](CControlUI* a, CControlUI* b) {
    const RECT& ra = a->GetPos();
    const RECT& rb = b->GetPos();
    return ra.left != rb.left ? ra.left < rb.left : ra.right < rb.right;
  };
  auto row_begin = candidates_.begin();
  LONG row_bottom = (*row_begin)->GetPos().bottom;
  for (auto it = row_begin + 1; it != candidates_.end(); ++it) {
    const RECT& r = (*it)->GetPos();
    // A control that starts above the row's bottom joins the row and may extend it. Spans 0-20,
    // 10-30 and 25-40 form one row, though the first and third do not overlap; a control with top
    // 40 starts the next.
    if (r.top < row_bottom) {
      row_bottom = std::max(row_bottom, r.bottom);
      continue;
    }
    // Only elements before it are reordered, so it stays valid as the start of the next row.
    std::stable_sort(row_begin, it, by_left);
    row_begin = it;
    row_bottom = r.bottom;
  }
  // The loop sorts a row when the next one begins, which leaves the last row to be sorted here.
  std::stable_sort(row_begin, candidates_.end(), by_left);
}

CControlUI* CFocusNavigator::StepInOrder(CControlUI* current, int direction) {
  // A lone candidate is not returned, even if it is not the current control.
  if (candidates_.size() < 2) return nullptr;
  auto it = current != nullptr ? std::find(candidates_.begin(), candidates_.end(), current)
                               : candidates_.end();
  if (direction == kFocusNext) {
    // Wraps from the last to the first; a current control outside the list, or none, also yields
    // the first. Previous mirrors this with the last.
    if (it == candidates_.end() || it + 1 == candidates_.end()) return candidates_.front();
    return *(it + 1);
  }
  if (it == candidates_.end() || it == candidates_.begin()) return candidates_.back();
  return *(it - 1);
}

CControlUI* CFocusNavigator::SearchDirection(CControlUI* root, CControlUI* current,
                                             const CUiRect& start, int direction) {
  // A rectangle just behind the start, which no candidate can lose to.
  best_rect_ = start;
  switch (direction) {
    case kFocusLeft:
      // Going left from 100-150 the placeholder is 151-201, which fails IsCandidate, so the first
      // real candidate replaces it. The extra 1 keeps this true for a start of zero width.
      best_rect_.Offset(start.GetWidth() + 1, 0);
      break;
    case kFocusUp:
      best_rect_.Offset(0, start.GetHeight() + 1);
      break;
    case kFocusRight:
      best_rect_.Offset(-(start.GetWidth() + 1), 0);
      break;
    default:
      best_rect_.Offset(0, -(start.GetHeight() + 1));
      break;
  }
  CControlUI* result = nullptr;
  for (CControlUI* c : candidates_) {
    // root may be among the collected controls, and must not be chosen as its own neighbour.
    if (c == current || c == root) continue;
    candidate_rect_ = c->GetPos();
    if (IsBetterCandidate(direction, start, candidate_rect_, best_rect_)) {
      best_rect_ = candidate_rect_;
      result = c;
    }
  }
  return result;
}

}  // namespace UiLib
