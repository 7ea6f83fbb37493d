// Drawing SVG elements through the canvas and path: geometry, inherited presentation
// attributes, paint servers, group opacity and the viewport of svg elements.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/qvRender/canvas.h"
#include "ui/qvRender/detail/svg_budget.h"
#include "ui/qvRender/detail/svg_document.h"
#include "ui/qvRender/detail/svg_values.h"
#include "ui/qvRender/image.h"

namespace qvr::detail {

// The inherited presentation attributes, at their SVG initial values.
struct SvgState {
  SvgPaintValue fill{SvgPaintValue::kColor};
  SvgPaintValue stroke;
  float fillOpacity = 1, strokeOpacity = 1;
  int fillRule = 0;
  SVGLength strokeWidth{1, SVGLength::kNumber};
  int lineCap = 0;
  uint32_t color = 0xFF000000;
  int visibility = 0;
};

struct SvgContext {
  Canvas* canvas = nullptr;
  SVGLengthContext lengths;
  const SvgIdMap* ids = nullptr;  // null: references by id do not resolve
  // Colour variables; shared, since every element copies the context.
  std::shared_ptr<const std::map<std::string, uint32_t>> colors;
  int depth = 0;
  SvgBudget* budget = nullptr;
  RECT clip{0, 0, 0, 0};  // the canvas's clip in its device pixels
  // Set while measuring: shapes add their device bounds here instead of drawing.
  Rect* measure = nullptr;
};

// The caller's presentation as the inherited state, its colour map copied into colors.
SvgState StateFromPresentation(const SVGPresentation* p, std::map<std::string, uint32_t>* colors);

void RenderSvgElement(const SvgElement& e, const SvgContext& ctx, const SvgState& inherited);
// The element on ctx.canvas within a budget (ctx.budget is ignored): the one given, else one of
// its own. When the budget runs out the stop is logged, the canvas is cleared within its clip
// unless the caller throws the picture away (clearOnStop false), and false is returned.
bool RenderSvgBounded(const SvgElement& e, const SvgContext& ctx, const SvgState& inherited,
                      SvgBudget* budget = nullptr, bool clearOnStop = true);
bool RenderSvgDocument(const SvgDocument& doc, Canvas* canvas, SvgBudget* budget = nullptr,
                       bool clearOnStop = true);
// Image::MakeFromSVG within the budget given, which the caller reads afterwards.
std::shared_ptr<Image> SvgImageWithin(const std::string& svgText, int width, int height,
                                      SvgBudget* budget);

// The outline in the parent's coordinates (the element's transform applied); containers
// gather their children's. An empty path for elements without geometry.
Path::Ptr SvgElementPath(const SvgElement& e, const SVGLengthContext& lengths);
// In the element's own coordinates; zeros when it has no geometry.
Rect SvgElementBoundingBox(const SvgElement& e, const SVGLengthContext& lengths);
// The paint of a gradient element, for an object with the given bounding box.
bool SvgGradientPaint(const SvgElement& e, const SvgContext& ctx, const SvgState& st,
                      const Rect& bbox, float alpha, Paint* out);

float ResolveSvgLength(const SVGLength& l, const SVGLengthContext& lengths, int axis);
// The size of an svg element's width and height against the lengths.
Size SvgIntrinsicSize(const SvgElement& e, const SVGLengthContext& lengths);

}  // namespace qvr::detail
