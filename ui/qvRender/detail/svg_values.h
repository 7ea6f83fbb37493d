// Parsers of SVG attribute values. Each returns false for text that does not parse; none
// reads past the end of its string.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/qvRender/detail/m33.h"
#include "ui/qvRender/path.h"
#include "ui/qvRender/svg_types.h"

namespace qvr::detail {

bool ParseSvgNumber(std::string_view text, float* out);
bool ParseSvgLength(std::string_view text, SVGLength* out);
// Numbers separated by commas and/or white space.
bool ParseSvgNumberList(std::string_view text, std::vector<float>* out);
bool ParseSvgLengthList(std::string_view text, std::vector<SVGLength>* out);
bool ParseSvgViewBox(std::string_view text, Rect* out);
bool ParseSvgPreserveAspectRatio(std::string_view text, SVGPreserveAspectRatio* out);
bool ParseSvgTransform(std::string_view text, M33* out);
// "#rgb", "#rrggbb", "rgb(...)", "rgba(...)", a colour name, or "var(--name[, colour])".
// currentColor is a paint, not a colour. A var() whose fallbacks nest deeper than
// kMaxSvgVarNesting does not parse.
constexpr int kMaxSvgVarNesting = 16;
// The values of this thread refused for their nesting since the last call.
int TakeSvgVarCuts();
bool ParseSvgColor(std::string_view text, SVGColor* out);
// "none", "currentColor", a colour, or "url(#id)" with an optional fallback.
struct SvgPaintValue {
  enum Kind { kNone, kColor, kCurrentColor, kUrl } kind = kNone;
  SVGColor color;
  std::string url;  // the id, without '#'
  bool hasFallback = false;
  Kind fallback = kNone;  // kNone, kColor or kCurrentColor
};
bool ParseSvgPaint(std::string_view text, SvgPaintValue* out);
// One of the words, its index in out.
bool ParseSvgKeyword(std::string_view text, std::initializer_list<const char*> words, int* out);
// Path data; on an error the path keeps the segments before it and false is returned.
bool ParseSvgPathData(std::string_view text, PathImpl_Sk* path);
// A stop offset: a number or a percentage, clamped to 0..1.
bool ParseSvgOffset(std::string_view text, float* out);
// "name: value; ..." declarations of a style attribute, in order.
std::vector<std::pair<std::string, std::string>> ParseSvgStyle(std::string_view text);

std::string_view TrimSvg(std::string_view s);

}  // namespace qvr::detail
