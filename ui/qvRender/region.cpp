/*
 * Holds a set of pixels as horizontal bands of spans and performs set operations on it. Combine
 * does the central work: it cuts both operands at all their row edges, lets CombineSpans do the
 * same across each row, and keeps the cells the operation code selects. Building from rectangles,
 * the intersection and containment tests, and op all go through it. Bands never have an empty span
 * list, and touching equal neighbours are merged, which bounds and the comparisons rely on. Ranges
 * are half-open, so right and bottom lie outside.
 */
#include "ui/qvRender/region.h"

#include <algorithm>
#include <climits>

namespace qvr {

namespace detail {

namespace {

using Spans = std::vector<std::pair<int32_t, int32_t>>;

// Measures in 64 bits because the difference of two 32-bit edges can overflow: from -2000000000 to
// 2000000000 is 4000000000 wide and is refused. An edge at INT32_MAX is refused as well.
bool Valid(const RECT& r) {
  const int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return false;
  return r.right != INT32_MAX && r.bottom != INT32_MAX;
}

// Decides one cell from its membership in a and b. Code 5 lands in the default branch, and so does
// any unlisted code, which therefore acts as replace.
bool Apply(bool a, bool b, int opCode) {
  switch (opCode) {
    case 0:
      return a && !b;
    case 1:
      return a && b;
    case 2:
      return a || b;
    case 3:
      return a != b;
    case 4:
      return b && !a;
    default:
      return b;
  }
}

bool Inside(const Spans& s, int32_t x) {
  for (const auto& [l, r] : s) {
    if (x >= l && x < r) return true;
  }
  return false;
}

// Between two neighbouring cuts membership cannot change, so testing the left end settles the
// whole piece. For [0,10) and [5,15) the cuts are 0, 5, 10, 15: union accepts three pieces and
// joins them into [0,15), exclusive or leaves [0,5) and [10,15).
Spans CombineSpans(const Spans& a, const Spans& b, int opCode) {
  std::vector<int32_t> xs;
  for (const auto& [l, r] : a) xs.insert(xs.end(), {l, r});
  for (const auto& [l, r] : b) xs.insert(xs.end(), {l, r});
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  Spans out;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    if (!Apply(Inside(a, xs[i]), Inside(b, xs[i]), opCode)) continue;
    if (!out.empty() && out.back().second == xs[i]) {
      out.back().second = xs[i + 1];
    } else {
      out.emplace_back(xs[i], xs[i + 1]);
    }
  }
  return out;
}

// Null means that row y falls in a gap or outside the region; Combine then uses an empty span
// list.
const Spans* SpansAt(const RegionData& d, int32_t y) {
  for (const Band& b : d.bands) {
    if (y >= b.top && y < b.bottom) return &b.spans;
  }
  return nullptr;
}

}  // namespace

RECT RegionData::bounds() const {
  if (bands.empty()) return {0, 0, 0, 0};
  RECT r{INT32_MAX, bands.front().top, INT32_MIN, bands.back().bottom};
  for (const Band& b : bands) {
    // Spans are sorted, so the first and last give a band's extremes. front() and back() need at
    // least one span per band.
    r.left = std::min(r.left, b.spans.front().first);
    r.right = std::max(r.right, b.spans.back().second);
  }
  return r;
}

std::vector<RECT> RegionData::rects() const {
  std::vector<RECT> out;
  for (const Band& b : bands) {
    for (const auto& [l, r] : b.spans) out.push_back({l, b.top, r, b.bottom});
  }
  return out;
}

RegionData RegionData::FromRect(const RECT& r) {
  RegionData d;
  if (Valid(r)) d.bands.push_back({r.top, r.bottom, {{r.left, r.right}}});
  return d;
}

// The result is built in a fresh object, so callers may assign it to one of the operands.
RegionData RegionData::Combine(const RegionData& a, const RegionData& b, int opCode) {
  std::vector<int32_t> ys;
  for (const Band& x : a.bands) ys.insert(ys.end(), {x.top, x.bottom});
  for (const Band& x : b.bands) ys.insert(ys.end(), {x.top, x.bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  static const Spans kNone;
  RegionData out;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    const Spans* sa = SpansAt(a, ys[i]);
    const Spans* sb = SpansAt(b, ys[i]);
    Spans s = CombineSpans(sa ? *sa : kNone, sb ? *sb : kNone, opCode);
    if (s.empty()) continue;
    // Joins a strip to the band above when they touch and have identical spans. Without this each
    // operation would leave more cuts behind and the bands would multiply.
    if (!out.bands.empty() && out.bands.back().bottom == ys[i] && out.bands.back().spans == s) {
      out.bands.back().bottom = ys[i + 1];
    } else {
      out.bands.push_back({ys[i], ys[i + 1], std::move(s)});
    }
  }
  return out;
}

}  // namespace detail

Region::Ptr Region::Make(const Ptr& source) {
  auto r = std::make_shared<RegionImpl_Sk>();
  if (auto* src = dynamic_cast<RegionImpl_Sk*>(source.get())) *r = *src;
  return r;
}

RECT RegionImpl_Sk::getBounds() const { return data_.bounds(); }

bool RegionImpl_Sk::setRect(const RECT& r) {
  data_ = detail::RegionData::FromRect(r);
  return !data_.empty();
}

bool RegionImpl_Sk::setRects(const std::vector<RECT>& rects) {
  return setRects(rects.data(), static_cast<int>(rects.size()));
}

bool RegionImpl_Sk::setRects(const RECT* rects, int count) {
  detail::RegionData d;
  for (int i = 0; i < count; ++i) {
    // Adds one rectangle at a time by union, so overlaps are fine and invalid entries add nothing.
    // A count of zero or less gives an empty region.
    d = detail::RegionData::Combine(d, detail::RegionData::FromRect(rects[i]), 2);
  }
  data_ = std::move(d);
  return !data_.empty();
}

bool RegionImpl_Sk::intersects(const RECT& r) const {
  return !detail::RegionData::Combine(data_, detail::RegionData::FromRect(r), 1).empty();
}

bool RegionImpl_Sk::contains(const RECT& r) const {
  const detail::RegionData rd = detail::RegionData::FromRect(r);
  // Needed before the subtraction: an empty rectangle minus anything is empty and would otherwise
  // count as contained.
  if (rd.empty()) return false;
  return detail::RegionData::Combine(rd, data_, 0).empty();
}

bool RegionImpl_Sk::contains(const POINT& p) const { return contains(p.x, p.y); }

bool RegionImpl_Sk::contains(int x, int y) const {
  for (const detail::Band& b : data_.bands) {
    if (y < b.top || y >= b.bottom) continue;
    for (const auto& [l, r] : b.spans) {
      if (x >= l && x < r) return true;
    }
  }
  return false;
}

bool RegionImpl_Sk::op(const Ptr& other, int opCode) {
  auto* o = dynamic_cast<RegionImpl_Sk*>(other.get());
  if (!o) return false;
  data_ = detail::RegionData::Combine(data_, o->data_, opCode);
  return !data_.empty();
}

bool RegionImpl_Sk::op(const RECT& r, int opCode) {
  // An empty or oversized rectangle acts as the empty set here: union keeps the region, while
  // intersect and replace clear it.
  data_ = detail::RegionData::Combine(data_, detail::RegionData::FromRect(r), opCode);
  return !data_.empty();
}

void RegionImpl_Sk::translate(int dx, int dy) {
  auto clamp = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  detail::RegionData out;
  for (detail::Band b : data_.bands) {
    b.top = clamp(int64_t(b.top) + dy);
    b.bottom = clamp(int64_t(b.bottom) + dy);
    // Moved wholly past the limit, both edges clamp to the same value and the band vanishes. The
    // spans below shrink and vanish in the same way.
    if (b.top >= b.bottom) continue;
    detail::Band nb{b.top, b.bottom, {}};
    for (auto [l, r] : b.spans) {
      l = clamp(int64_t(l) + dx);
      r = clamp(int64_t(r) + dx);
      if (l < r) nb.spans.emplace_back(l, r);
    }
    if (nb.spans.empty()) continue;
    // Clamping can squeeze neighbouring bands onto one row; keep the later ones.
    if (!out.bands.empty() && out.bands.back().bottom > nb.top) continue;
    out.bands.push_back(std::move(nb));
  }
  data_ = std::move(out);
}

}  // namespace qvr
