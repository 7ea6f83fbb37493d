// Drawing SVG elements through the canvas and path: geometry, inherited presentation
// attributes, paint servers, group opacity and the viewport of svg elements.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/qvRender/canvas.h"
#include "ui/qvRender/detail/svg_document.h"
#include "ui/qvRender/detail/svg_values.h"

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
  const SvgIdMap* ids = nullptr;           // null: references by id do not resolve
  std::map<std::string, uint32_t> colors;  // colour variables
  int depth = 0;
};

// The caller's presentation as the inherited state, its colour map copied into colors.
SvgState StateFromPresentation(const SVGPresentation* p, std::map<std::string, uint32_t>* colors);

void RenderSvgElement(const SvgElement& e, const SvgContext& ctx, const SvgState& inherited);
void RenderSvgDocument(const SvgDocument& doc, Canvas* canvas);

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
