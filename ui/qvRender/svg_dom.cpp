/*
 * Turns SVG bytes into a document that can be searched, resized and drawn, or straight into a
 * bitmap image. The element wrappers it hands out share their elements with the document, so a
 * change made through one changes the document. The image path parses, settles the size, charges
 * the pixels to a budget and only then allocates and draws, passing the same budget to each stage.
 */
#include "ui/qvRender/svg_dom.h"

#include <string>

#include "ui/qvRender/bitmap.h"
#include "ui/qvRender/detail/codec.h"
#include "ui/qvRender/detail/svg_render.h"
#include "ui/qvRender/log_print.h"

namespace qvr {

SVGDom::Ptr SVGDom::Make(const void* bytes, size_t length) {
  auto doc = detail::ParseSvgDocument(bytes, length);
  if (!doc) return nullptr;
  return std::make_shared<SVGDomImpl_Sk>(std::move(doc));
}

void SVGDomImpl_Sk::setContainerSize(const Size& size) { doc_->containerSize = size; }

SVGSVG* SVGDomImpl_Sk::findNodeById(const char* id) {
  if (!id) return nullptr;
  auto it = doc_->ids.find(id);
  // An id on another kind of element counts as not found, because the wrapper below may only hold
  // an svg element.
  if (it == doc_->ids.end() || it->second->tag != detail::kSvgSvg) return nullptr;
  return new SVGSVGImpl_Sk(it->second);
}

void SVGDomImpl_Sk::render(Canvas* canvas) { detail::RenderSvgDocument(*doc_, canvas); }

SVGSVG* SVGDomImpl_Sk::getRoot() { return doc_->root ? new SVGSVGImpl_Sk(doc_->root) : nullptr; }

Image::Ptr Image::MakeFromSVG(const std::string& svgText, int width, int height) {
  // One budget for the whole call: parsing, the image and its drawing.
  detail::SvgBudget budget;
  return detail::SvgImageWithin(svgText, width, height, &budget);
}

namespace detail {

Image::Ptr SvgImageWithin(const std::string& svgText, int width, int height, SvgBudget* given) {
  SvgBudget& budget = *given;
  auto doc = detail::ParseSvgDocument(svgText.data(), svgText.size(), &budget);
  if (!doc || !doc->root) return nullptr;
  // The document's own size, with percentages counting as 0.
  const Size own = detail::SvgIntrinsicSize(*doc->root, SVGLengthContext{0, 0, 90});
  doc->containerSize = own;
  // A width or height below 1 asks for the document's own, each axis separately: width 0 and
  // height 32 on a 24 x 24 document gives 24 x 32. A percentage size then ends as 0 and is refused
  // below.
  const double w = width < 1 ? double(own.width) : width;
  const double h = height < 1 ? double(own.height) : height;
  // The range check comes first: a huge document size must not reach the integer cast.
  if (!(w >= 1 && h >= 1 && w <= 1e9 && h <= 1e9) ||
      !detail::WithinImageCaps(int64_t(w), int64_t(h))) {
    return nullptr;
  }
  const int iw = int(w), ih = int(h);
  // The image is made, cleared and drawn over whatever the document holds.
  if (!detail::SpendSvg(&budget, detail::SvgBudget::kPixels,
                        detail::SvgBudget::kImagePixel * double(iw) * ih)) {
    LogPrint(3, __FILE__, __LINE__, __func__, "svg", "an image of %d x %d is past the budget", iw,
             ih);
    return nullptr;
  }
  // The root takes the pixel size of the image, replacing the size written in the document, before
  // it is rendered.
  doc->root->width = {float(iw), SVGLength::kPX};
  doc->root->height = {float(ih), SVGLength::kPX};
  auto bitmap = Bitmap::Make();
  if (!bitmap->tryAllocPixels({iw, ih, kBGRA_8888_ColorType, kPremul_AlphaType}, size_t(iw) * 4)) {
    return nullptr;
  }
  {
    auto canvas = Canvas::MakeRasterDirect(bitmap->info(), bitmap->getPixels(), bitmap->rowBytes());
    // A failed render gives no image at all, not a partly drawn one.
    if (!detail::RenderSvgDocument(*doc, canvas.get(), &budget, false)) return nullptr;
  }
  // Marked immutable once the canvas is gone, so that asImage can share the pixels instead of
  // copying them.
  bitmap->setImmutable();
  return bitmap->asImage();
}

}  // namespace detail

}  // namespace qvr
