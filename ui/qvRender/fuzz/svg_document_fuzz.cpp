// Any bytes as an SVG document: what parses is sized, walked through the root wrapper and
// rendered on a small canvas.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/qvRender/svg_dom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto dom = qvr::SVGDom::Make(data, size);
  if (!dom) return 0;
  std::unique_ptr<qvr::SVGSVG> root(dom->getRoot());
  const qvr::SVGLengthContext lengths{32, 32, 90};
  const qvr::Size own = root->intrinsicSize(lengths);
  dom->setContainerSize({32, 32});
  std::vector<uint32_t> px(32 * 32);
  auto canvas = qvr::Canvas::MakeRasterDirect(
      {32, 32, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType}, px.data(), 32 * 4);
  dom->render(canvas.get());
  qvr::SVGRenderParams params;
  params.lengthContext = &lengths;
  params.canvas = canvas.get();
  root->render(params);
  // The geometry queries must stay defined whatever the document says.
  auto path = root->asPath(params);
  const qvr::Rect box = root->objectBoundingBox(params);
  std::unique_ptr<qvr::SVGSVG> byId(dom->findNodeById("a"));
  if (byId) byId->intrinsicSize(lengths);
  (void)own;
  (void)box;
  return path ? 0 : 1;
}
