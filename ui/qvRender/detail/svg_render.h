// Drawing SVG elements through the canvas and path: geometry, inherited presentation
// attributes, paint servers, group opacity and the viewport of svg elements.
#pragma once

#include <cstdint>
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

// The work one render may do, in units of about a nanosecond of the UI thread in a release
// build: each kind of work has a weight measured on its own with tools/svg_trial (the dearest
// case of each kind), so that the sum tracks the time whatever the mix. Children walked (drawn
// or skipped, a gradient's among them), elements visited, fills and strokes handed to the
// canvas, outline points and the device rows their edges cross (a stroke counts both of its
// sides and its width at every point), device pixels covered (a gradient's cost per pixel grows
// with its stops), gradient stops read and bytes of attribute values parsed and of inherited
// paint references copied, each counted again through every use. Layers have a memory cap of
// their own. Past either the render stops and counts as failed, as does a layer that cannot be
// allocated.
struct SvgBudget {
  static constexpr int64_t kWork = 200'000'000;
  static constexpr int64_t kLayerPixels = int64_t(1) << 25;
  enum Kind { kWalks, kElements, kOutlines, kPixels, kGradients, kBytes, kKinds };
  static constexpr double kWalk = 10;      // a child looked at
  static constexpr double kElement = 400;  // an element entered
  static constexpr double kDraw = 700;     // a fill or stroke
  static constexpr double kPoint = 30, kStrokePoint = 1000, kStrokeSubpath = 3000;
  static constexpr double kRow = 50, kStrokeRow = 70;
  static constexpr double kInsert = 4.6;  // an edge sorted in among one active in its row
  static constexpr double kPixel = 2.5;   // a colour or a layer
  static constexpr double kGradientPixel = 12, kStopPixel = 0.17;
  static constexpr double kStop = 100;
  static constexpr double kByte = 0.25;
  int64_t work = kWork, layerPixels = kLayerPixels;
  int64_t spent[kKinds] = {};
  bool failed = false;
};

struct SvgContext {
  Canvas* canvas = nullptr;
  SVGLengthContext lengths;
  const SvgIdMap* ids = nullptr;           // null: references by id do not resolve
  std::map<std::string, uint32_t> colors;  // colour variables
  int depth = 0;
  SvgBudget* budget = nullptr;
  RECT clip{0, 0, 0, 0};  // the canvas's clip in its device pixels
  // Set while measuring: shapes add their device bounds here instead of drawing.
  Rect* measure = nullptr;
};

// The caller's presentation as the inherited state, its colour map copied into colors.
SvgState StateFromPresentation(const SVGPresentation* p, std::map<std::string, uint32_t>* colors);

void RenderSvgElement(const SvgElement& e, const SvgContext& ctx, const SvgState& inherited);
// The element on ctx.canvas within a budget of its own (ctx.budget is ignored). When the
// budget runs out, the canvas is cleared within its clip, the stop is logged and false is
// returned.
bool RenderSvgBounded(const SvgElement& e, const SvgContext& ctx, const SvgState& inherited);
bool RenderSvgDocument(const SvgDocument& doc, Canvas* canvas);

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
