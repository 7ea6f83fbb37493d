// A set of integer pixels made of rectangles. Operation codes: 0 difference, 1 intersect,
// 2 union, 3 exclusive or, 4 reverse difference, 5 replace.
#pragma once

#include <memory>
#include <vector>

#include "ui/qvRender/qvr_types.h"

namespace qvr {

class Region {
 public:
  using Ptr = std::shared_ptr<Region>;
  virtual ~Region() = default;

  // A copy of the source, or an empty region for an empty pointer.
  static Ptr Make(const Ptr& source);

  virtual RECT getBounds() const = 0;
  // False (and empty) for an empty rectangle or one too large for 32-bit arithmetic.
  virtual bool setRect(const RECT& r) = 0;
  virtual bool setRects(const std::vector<RECT>& rects) = 0;
  virtual bool setRects(const RECT* rects, int count) = 0;
  virtual bool intersects(const RECT& r) const = 0;
  virtual bool contains(const RECT& r) const = 0;
  virtual bool contains(const POINT& p) const = 0;
  virtual bool contains(int x, int y) const = 0;
  // True when the result is non-empty; an empty pointer changes nothing and gives false.
  virtual bool op(const Ptr& other, int opCode) = 0;
  virtual bool op(const RECT& r, int opCode) = 0;
  // Coordinates that would leave the 32-bit range are clamped.
  virtual void translate(int dx, int dy) = 0;
};

namespace detail {

// Rows of equal horizontal spans, top to bottom; spans sorted and disjoint.
struct Band {
  int32_t top, bottom;
  std::vector<std::pair<int32_t, int32_t>> spans;
};

struct RegionData {
  std::vector<Band> bands;
  bool empty() const { return bands.empty(); }
  RECT bounds() const;
  // The disjoint rectangles covering the region, band by band.
  std::vector<RECT> rects() const;
  static RegionData FromRect(const RECT& r);
  static RegionData Combine(const RegionData& a, const RegionData& b, int opCode);
};

}  // namespace detail

class RegionImpl_Sk : public Region {
 public:
  RECT getBounds() const override;
  bool setRect(const RECT& r) override;
  bool setRects(const std::vector<RECT>& rects) override;
  bool setRects(const RECT* rects, int count) override;
  bool intersects(const RECT& r) const override;
  bool contains(const RECT& r) const override;
  bool contains(const POINT& p) const override;
  bool contains(int x, int y) const override;
  bool op(const Ptr& other, int opCode) override;
  bool op(const RECT& r, int opCode) override;
  void translate(int dx, int dy) override;

  const detail::RegionData& data() const { return data_; }

 private:
  detail::RegionData data_;
};

}  // namespace qvr
