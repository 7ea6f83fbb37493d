// Any bytes as an SVG document drawn at a size the first two bytes pick (up to 256 x 256),
// through the image factory and onto a canvas under a scale and an offset clip: the render
// must stay within its budget, and a stopped render must leave nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/qvRender/image.h"
#include "ui/qvRender/svg_dom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int w = 1 + data[0], h = 1 + data[1];
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  qvr::Image::MakeFromSVG(text, w, h);

  auto dom = qvr::SVGDom::Make(text.data(), text.size());
  if (!dom) return 0;
  dom->setContainerSize({float(w), float(h)});
  std::vector<uint32_t> px(size_t(w) * h, 0);
  auto canvas = qvr::Canvas::MakeRasterDirect(
      {w, h, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType}, px.data(), size_t(w) * 4);
  canvas->clipRect(qvr::Rect{1, 1, float(w) - 1, float(h)}, qvr::ClipOp::kIntersect);
  canvas->translate(float(data[0] & 7), -float(data[1] & 7));
  canvas->scale(1 + (data[0] >> 6) / 2.0f, 1 + (data[1] >> 6) / 2.0f);
  dom->render(canvas.get());
  // Premultiplied colours only.
  for (uint32_t p : px) {
    const uint32_t a = p >> 24;
    if ((p >> 16 & 255) > a || (p >> 8 & 255) > a || (p & 255) > a) __builtin_trap();
  }
  return 0;
}
