/*
 * Lets a caller work on one SVG element outside a full document render. Each operation that takes
 * render parameters first turns them into a context and an inherited state, then hands these, or
 * just the lengths, to the functions of the detail namespace. Attribute and geometry setters write
 * straight into the element, which is shared with the document, so the change reaches other
 * wrappers of it as well.
 */
#include "ui/qvRender/svg_node.h"

#include "ui/qvRender/detail/svg_render.h"

namespace qvr {

namespace {

// The render parameters bridged into a context of the document model: the caller's
// presentation as the inherited state, no id map.
detail::SvgContext ContextOf(const SVGRenderParams& p, detail::SvgState* st) {
  detail::SvgContext ctx;
  // A canvas whose image info has no width is treated like a null one.
  ctx.canvas = p.canvas && p.canvas->imageInfo().width > 0 ? p.canvas : nullptr;
  ctx.lengths = p.lengthContext ? *p.lengthContext : SVGLengthContext{0, 0, 90};
  auto colors = std::make_shared<std::map<std::string, uint32_t>>();
  *st = detail::StateFromPresentation(p.presentation, colors.get());
  // The map is attached only if the call above put names in it, so this test has to follow that
  // call; otherwise ctx.colors keeps its default.
  if (!colors->empty()) ctx.colors = std::move(colors);
  return ctx;
}

}  // namespace

void SVGNodeImpl_Sk::render(const SVGRenderParams& params) const {
  if (!node_) return;
  detail::SvgState st;
  const detail::SvgContext ctx = ContextOf(params, &st);
  detail::RenderSvgBounded(*node_, ctx, st);
}

bool SVGNodeImpl_Sk::asPaint(const SVGRenderParams& params, Paint* out) const {
  if (!node_ || !out) return false;
  // Other elements have no paint of their own, so out is left untouched for them.
  if (node_->tag != detail::kSvgLinearGradient && node_->tag != detail::kSvgRadialGradient) {
    return false;
  }
  detail::SvgState st;
  const detail::SvgContext ctx = ContextOf(params, &st);
  // Without an object, bounding-box units map onto the unit square.
  return detail::SvgGradientPaint(*node_, ctx, st, Rect{0, 0, 1, 1}, 1, out);
}

Path::Ptr SVGNodeImpl_Sk::asPath(const SVGRenderParams& params) const {
  if (!node_) return nullptr;
  detail::SvgState st;
  // Only the lengths matter here; the state is filled because ContextOf requires one. The
  // temporary context lives until the call returns, so its lengths may be passed on directly.
  return detail::SvgElementPath(*node_, ContextOf(params, &st).lengths);
}

Rect SVGNodeImpl_Sk::objectBoundingBox(const SVGRenderParams& params) const {
  if (!node_) return {};
  detail::SvgState st;
  return detail::SvgElementBoundingBox(*node_, ContextOf(params, &st).lengths);
}

bool SVGNodeImpl_Sk::setAttribute(const char* name, const char* value) {
  // The last argument is the only difference from parseAndSetAttribute: false also accepts the
  // common attributes, true keeps to the element's own.
  return node_ && detail::SetSvgAttribute(node_.get(), name, value, false);
}

int32_t SVGNodeImpl_Sk::tag() const { return node_ ? node_->tag : detail::kSvgStop; }

bool SVGNodeImpl_Sk::parseAndSetAttribute(const char* name, const char* value) {
  return node_ && detail::SetSvgAttribute(node_.get(), name, value, true);
}

SVGSVGImpl_Sk::SVGSVGImpl_Sk(std::shared_ptr<detail::SvgElement> node)
    : SVGContainerImpl_Sk(std::move(node)) {}

// The accessors from here on dereference node_ directly, so the wrapper must have been made with
// an element. The getters that return references point into that shared element and show later
// changes to it.
const SVGLength& SVGSVGImpl_Sk::getX() const { return node_->x; }
void SVGSVGImpl_Sk::setX(const SVGLength& v) { node_->x = v; }
const SVGLength& SVGSVGImpl_Sk::getY() const { return node_->y; }
void SVGSVGImpl_Sk::setY(const SVGLength& v) { node_->y = v; }
const SVGLength& SVGSVGImpl_Sk::getWidth() const { return node_->width; }
void SVGSVGImpl_Sk::setWidth(const SVGLength& v) { node_->width = v; }
const SVGLength& SVGSVGImpl_Sk::getHeight() const { return node_->height; }
void SVGSVGImpl_Sk::setHeight(const SVGLength& v) { node_->height = v; }
const SVGPreserveAspectRatio& SVGSVGImpl_Sk::getPreserveAspectRatio() const {
  return node_->preserveAspectRatio;
}
void SVGSVGImpl_Sk::setPreserveAspectRatio(const SVGPreserveAspectRatio& v) {
  node_->preserveAspectRatio = v;
}
SVGViewBox SVGSVGImpl_Sk::getViewBox() const { return node_->viewBox; }
Size SVGSVGImpl_Sk::intrinsicSize(const SVGLengthContext& lengths) const {
  return detail::SvgIntrinsicSize(*node_, lengths);
}

}  // namespace qvr
