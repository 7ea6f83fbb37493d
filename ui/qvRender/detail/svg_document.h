// The SVG document model: elements with their tag numbers and attributes, parsed by expat.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ui/qvRender/detail/svg_budget.h"
#include "ui/qvRender/detail/svg_values.h"
#include "ui/qvRender/path.h"
#include "ui/qvRender/svg_types.h"

namespace qvr::detail {

// Element numbers, in the order the callers were written against.
enum SvgTag : int32_t {
  kSvgCircle = 0,
  kSvgClipPath = 1,
  kSvgDefs = 2,
  kSvgEllipse = 3,
  kSvgFilter = 19,
  kSvgG = 20,
  kSvgImage = 21,
  kSvgLine = 22,
  kSvgLinearGradient = 23,
  kSvgMask = 24,
  kSvgPath = 25,
  kSvgPattern = 26,
  kSvgPolygon = 27,
  kSvgPolyline = 28,
  kSvgRadialGradient = 29,
  kSvgRect = 30,
  kSvgStop = 31,
  kSvgSvg = 32,
  kSvgText = 33,
  kSvgTextLiteral = 34,
  kSvgTextPath = 35,
  kSvgTSpan = 36,
  kSvgUse = 37,
};

// The element number of a tag name; -1 for names outside the 38.
int32_t SvgTagOf(const char* name);

// "inherit", and "currentColor" where a colour is written.
struct SvgInherit {};
struct SvgCurrentColor {};
// An attribute's value as parsed when it was set: drawing reads these and never the text, so
// a paint costs the same whatever was written. Keywords are their index among the words;
// `display` is 1 for none.
using SvgValue = std::variant<std::monostate, SvgInherit, SvgCurrentColor, SVGLength, float, int,
                              SvgPaintValue, SVGColor, M33>;

struct SvgAttr {
  std::string text;
  SvgValue value;
};

struct SvgElement {
  int32_t tag = kSvgG;
  bool outermost = false;  // the document's root svg element
  // Attributes as written (style declarations folded in, "xlink:href" kept as "href"),
  // validated when set.
  std::map<std::string, SvgAttr, std::less<>> attrs;
  std::string text;  // character data of a text literal
  // The outline of a path, polygon or polyline, parsed once when its data is set and drawn by
  // every use of the element; never changed afterwards.
  std::shared_ptr<PathImpl_Sk> outline;
  std::vector<std::shared_ptr<SvgElement>> children;
  // Geometry of svg elements, kept typed: the root's getters hand out references.
  SVGLength x{0, SVGLength::kNumber}, y{0, SVGLength::kNumber};
  SVGLength width{100, SVGLength::kPercentage}, height{100, SVGLength::kPercentage};
  SVGPreserveAspectRatio preserveAspectRatio;
  SVGViewBox viewBox;

  const std::string* attr(std::string_view name) const {
    auto it = attrs.find(name);
    return it == attrs.end() ? nullptr : &it->second.text;
  }
  // The parsed value, when it was written as one of type T.
  template <typename T>
  const T* value(std::string_view name) const {
    auto it = attrs.find(name);
    return it == attrs.end() ? nullptr : std::get_if<T>(&it->second.value);
  }
};

using SvgIdMap = std::map<std::string, std::shared_ptr<SvgElement>, std::less<>>;

struct SvgDocument {
  std::shared_ptr<SvgElement> root;
  SvgIdMap ids;
  Size containerSize;
};

// Null for malformed XML, a root that is not svg, nesting deeper than the model keeps, more
// elements than it takes, or work past the budget (then logged). The text is charged whole
// before it is read; then every piece expat hands over as it comes: elements, attribute
// values with their entities expanded, outlines and character data. Without a budget the
// parse has one of its own.
std::shared_ptr<SvgDocument> ParseSvgDocument(const void* bytes, size_t length,
                                              SvgBudget* budget = nullptr);

// Sets an attribute by its SVG name: the element's own attributes, then (unless ownOnly)
// the common ones (presentation attributes, style, transform, id, href). False for an
// unknown name or a value that does not parse; the element is then unchanged.
bool SetSvgAttribute(SvgElement* e, const char* name, const char* value, bool ownOnly);

}  // namespace qvr::detail
