// Value types of SVG documents and nodes, passed to and from the document model unchanged.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/qvRender/qvr_types.h"

namespace qvr {

class Canvas;

// Units numbered as the SVG 1.1 length unit types.
struct SVGLength {
  enum Unit : int32_t {
    kUnknown = 0,
    kNumber = 1,
    kPercentage = 2,
    kEMS = 3,
    kEXS = 4,
    kPX = 5,
    kCM = 6,
    kMM = 7,
    kIN = 8,
    kPT = 9,
    kPC = 10,
  };
  float value = 0;
  int32_t unit = kNumber;
  bool operator==(const SVGLength&) const = default;
};

// Bits 0-1 the x alignment (min, mid, max), bits 2-3 the y alignment; 0x10 none.
struct SVGPreserveAspectRatio {
  enum Align : int32_t {
    kXMinYMin = 0x00,
    kXMidYMin = 0x01,
    kXMaxYMin = 0x02,
    kXMinYMid = 0x04,
    kXMidYMid = 0x05,
    kXMaxYMid = 0x06,
    kXMinYMax = 0x08,
    kXMidYMax = 0x09,
    kXMaxYMax = 0x0a,
    kNone = 0x10,
  };
  enum Scale : int32_t { kMeet = 0, kSlice = 1 };
  int32_t align = kXMidYMid;
  int32_t scale = kMeet;
  bool operator==(const SVGPreserveAspectRatio&) const = default;
};

struct SVGLengthContext {
  float viewportWidth = 0, viewportHeight = 0;
  float dpi = 90;
};

struct Size {
  float width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

// A value and whether it is present.
template <typename T>
struct SVGOptional {
  T value{};
  bool present = false;
};

using SVGViewBox = SVGOptional<Rect>;

struct SVGColor {
  int32_t type = 0;  // not read: the colour is always used as given
  uint32_t argb = 0xFF000000;
  // Names looked up in the presentation's colour map, first found wins.
  std::shared_ptr<std::vector<std::string>> vars;
};

struct SVGPaint {
  enum Type : int32_t { kNone = 0, kColor = 1, kIRI = 2 };
  int32_t type = kColor;  // 1 a colour; anything else a reference with the colour as fallback
  SVGColor color;
  int32_t iriType = 0;
  std::string iri;  // for example the id of a gradient
};

// Enumerations of the presentation attributes.
enum class SVGFillRule : int32_t { kNonZero = 0, kEvenOdd = 1 };
enum class SVGLineCap : int32_t { kButt = 0, kRound = 1, kSquare = 2 };
enum class SVGLineJoin : int32_t { kMiter = 0, kRound = 1, kBevel = 2 };
enum class SVGVisibility : int32_t { kVisible = 0, kHidden = 1, kCollapse = 2 };
enum class SVGColorspace : int32_t { kAuto = 0, kSRGB = 1, kLinearRGB = 2 };

// Inherited presentation attributes supplied by the caller of a node operation.
struct SVGPresentation {
  const std::map<std::string, uint32_t>* colors = nullptr;
  SVGOptional<SVGPaint> fill;
  SVGOptional<float> fillOpacity;
  SVGOptional<int32_t> fillRule;
  SVGOptional<int32_t> clipRule;
  SVGOptional<SVGPaint> stroke;
  SVGOptional<std::vector<SVGLength>> strokeDashArray;  // present and empty: no dashes
  SVGOptional<SVGLength> strokeDashOffset;
  SVGOptional<int32_t> strokeLineCap;
  SVGOptional<int32_t> strokeLineJoin;
  SVGOptional<float> strokeMiterLimit;
  SVGOptional<float> strokeOpacity;
  SVGOptional<SVGLength> strokeWidth;
  SVGOptional<int32_t> visibility;
  SVGOptional<uint32_t> color;
  SVGOptional<int32_t> colorInterpolation;
  SVGOptional<int32_t> colorInterpolationFilters;
};

// What the node operations take. Text is not drawn, so no font manager is carried.
struct SVGRenderParams {
  const SVGLengthContext* lengthContext = nullptr;  // null: a 0 x 0 viewport at 90 dpi
  const SVGPresentation* presentation = nullptr;
  Canvas* canvas = nullptr;
};

}  // namespace qvr
