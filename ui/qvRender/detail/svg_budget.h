// The work an SVG document may cost, parsing and drawing alike, in units of about a
// nanosecond of the UI thread in a release build. Each charge site has a weight measured on
// its own over ordinary and hostile shapes (tools/svg_trial, "sites"), so that the sum tracks
// the time whatever the mix.
#pragma once

#include <algorithm>
#include <cstdint>

namespace qvr::detail {

struct SvgBudget {
  static constexpr int64_t kWork = 200'000'000;
  static constexpr int64_t kLayerPixels = int64_t(1) << 25;
  enum Kind { kWalks, kElements, kOutlines, kPixels, kGradients, kBytes, kParse, kKinds };
  // Parsing: the text before it is read, then each piece as expat hands it over.
  static constexpr double kInputByte = 6;       // a byte of the document's text
  static constexpr double kParseElement = 600;  // an element made
  static constexpr double kAttrByte = 6;        // a byte of an attribute value
  static constexpr double kParseAttr = 250;     // an attribute kept
  static constexpr double kExpandedByte = 30;   // a byte of attributes that came from entities
  static constexpr double kOutlineByte = 14;    // a byte of path data or points
  static constexpr double kTextByte = 2;        // a byte of character data
  // Drawing.
  static constexpr double kWalk = 10;      // a child looked at
  static constexpr double kElement = 600;  // an element entered
  static constexpr double kAttr = 20;      // one of its parsed attributes applied
  static constexpr double kDraw = 700;     // a fill or stroke
  static constexpr double kPoint = 30, kStrokePoint = 500, kStrokeSubpath = 1000;
  // An edge active in a row walked once (of a fill, of a stroke's polygon) or in sub-row steps.
  static constexpr double kRow = 20, kStrokeRow = 40, kSteppedRow = 100;
  // An edge that begins or ends within a row, sorted in among one active in it: edges that
  // cross each other cost that much, parallel ones (a stroke's sides and joins) far less.
  static constexpr double kInsert = 1.5, kStrokeInsert = 0.1;
  // Two edges that cross within a row, as estimated (nested rings count as crossing).
  static constexpr double kCrossing = 20, kStrokeCrossing = 20;
  static constexpr double kPixel = 2.5;  // a colour or a layer
  static constexpr double kGradientPixel = 12, kStopPixel = 0.35;
  // The image a document is drawn into: its pages are mapped and zeroed as the drawing first
  // touches them, which costs a translucent cover of 8192 x 8192 twice its blending.
  static constexpr double kImagePixel = 1;
  static constexpr double kStop = 100;
  static constexpr double kByte = 0.25;  // of a reference looked up or copied
  int64_t work = kWork, layerPixels = kLayerPixels;
  int64_t spent[kKinds] = {};
  bool failed = false;
};

// Charges work of one kind; false once the budget is spent, and from then on. Without a
// budget nothing is counted.
inline bool SpendSvg(SvgBudget* b, SvgBudget::Kind kind, double units) {
  if (!b) return true;
  if (b->failed) return false;
  // An amount past any budget, or not a number, spends all of it.
  const int64_t u = units < 1e15 ? int64_t(std::max(units, 0.0)) : int64_t(1e15);
  b->spent[kind] += u;
  b->work -= u;
  if (b->work < 0) b->failed = true;
  return !b->failed;
}

}  // namespace qvr::detail
