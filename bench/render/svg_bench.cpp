// Icons drawn at 256 x 256 from their text: through the layer's image factory and through
// librsvg onto a Cairo surface of the same size, both parsing the document every time.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/qvRender/canvas.h"
#include "ui/qvRender/image.h"
#include "ui/qvRender/svg_dom.h"
#include "ui/qvRender/svg_node.h"

namespace {

constexpr int kSide = 256;

// Shapes, paths, gradients, references and translucent groups, in a 24-unit view box.
const std::vector<std::string>& Icons() {
  static const std::vector<std::string> icons = [] {
    // The ~ delimiter is needed because the markup contains a closing parenthesis followed by a
    // quote, as in url(#lin)", which would end a plain raw string.
    const char* bodies[] = {
        R"~(<rect x="2" y="2" width="9" height="9" rx="2" fill="#e53935"/>
        <circle cx="17.5" cy="6.5" r="4.5" fill="#1e88e5" stroke="#0d47a1" stroke-width="1"/>
        <ellipse cx="6.5" cy="17.5" rx="4.5" ry="3" fill="#43a047" fill-opacity="0.6"/>
        <polygon points="13,22 17.5,13 22,22" fill="#fdd835" stroke="#000" stroke-opacity="0.5"/>)~",
        R"~(<path d="M3 3h8v8H3z M5 5v4h4V5z" fill="#3949ab" fill-rule="evenodd"/>
        <path d="m13 11c0-4 3-8 8-8s-1 5 0 8z" fill="#00897b"/>
        <path d="M2 21Q6 13 10 21T18 21" fill="none" stroke="#f4511e" stroke-width="1.5"/>
        <path d="M14 14a4 3 0 1 0 8 0a4 3 0 0 1-8 0z" fill="#c0ca33"/>)~",
        R"~(<defs><linearGradient id="lin" x1="0" y1="0" x2="1" y2="1">
        <stop offset="0" stop-color="#ff1744"/><stop offset="1" stop-color="#2979ff"/>
        </linearGradient><radialGradient id="rad" cx="17" cy="17" r="6"
        gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="#fff"/>
        <stop offset="1" stop-color="#00c853"/></radialGradient></defs>
        <rect x="1" y="1" width="10" height="10" fill="url(#lin)"/>
        <circle cx="17" cy="17" r="6" fill="url(#rad)"/>)~",
        R"~(<defs><path id="drop" d="M6 1C6 1 10 6 10 8.5a4 4 0 0 1-8 0C2 6 6 1 6 1z"/></defs>
        <use xlink:href="#drop" fill="#1565c0"/>
        <use xlink:href="#drop" x="12" fill="#c62828" opacity="0.7"/>
        <g opacity="0.5"><rect x="3" y="13" width="12" height="9" fill="#1a237e"/>
        <rect x="9" y="15" width="12" height="8" fill="#b71c1c"/></g>
        <g opacity="0.8" transform="rotate(20 12 12)"><rect x="6" y="6" width="10" height="6"
        fill="#ffab00"/><g opacity="0.6"><circle cx="12" cy="9" r="3" fill="#00b8d4"/></g></g>)~"};
    std::vector<std::string> out;
    for (const char* body : bodies) {
      // Each body gets the same root element. The xlink namespace has to be declared because the
      // last icon refers to its path with xlink:href.
      out.push_back(std::string(R"~(<svg xmlns="http://www.w3.org/2000/svg" )~"
                                R"~(xmlns:xlink="http://www.w3.org/1999/xlink" width="24" )~"
                                R"~(height="24" viewBox="0 0 24 24">)~") +
                    body + "</svg>");
    }
    return out;
  }();
  return icons;
}

void Svg_Layer(benchmark::State& state) {
  // One iteration covers all four icons, so the reported time is for the set and not for a single
  // icon.
  for (auto _ : state) {
    for (const std::string& icon : Icons()) {
      auto image = qvr::Image::MakeFromSVG(icon, kSide, kSide);
      // SkipWithError marks the run as failed but does not leave the function, so the loop goes on
      // to the next icon.
      if (!image) state.SkipWithError("no image");
      benchmark::DoNotOptimize(image);
    }
  }
}
BENCHMARK(Svg_Layer)->Unit(benchmark::kMicrosecond);

// The same icons parsed once and drawn again and again onto one canvas, as the engine's image
// cache redraws a document at another size: the cost of a paint alone.
void Svg_LayerRepaint(benchmark::State& state) {
  std::vector<qvr::SVGDom::Ptr> doms;
  for (const std::string& icon : Icons()) {
    doms.push_back(qvr::SVGDom::Make(icon.data(), icon.size()));
    if (!doms.back()) state.SkipWithError("no document");
    doms.back()->setContainerSize({float(kSide), float(kSide)});
    // The object from getRoot is owned here and deleted at the end of each pass, while the
    // document it came from stays in doms for the drawing below.
    std::unique_ptr<qvr::SVGSVG> root(doms.back()->getRoot());
    // The text gives an absolute size of 24 x 24. Replacing it with 256 x 256 makes the view box
    // scale up, by 256 / 24 or about 10.7 pixels per unit.
    root->setWidth({float(kSide), qvr::SVGLength::kPX});
    root->setHeight({float(kSide), qvr::SVGLength::kPX});
  }
  // The canvas draws straight into this vector, so it must stay alive and keep its size while the
  // canvas is in use.
  std::vector<uint32_t> px(size_t(kSide) * kSide);
  auto canvas = qvr::Canvas::MakeRasterDirect(
      {kSide, kSide, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType}, px.data(),
      size_t(kSide) * 4);
  for (auto _ : state) {
    for (const auto& dom : doms) {
      // Clears to transparent, since the translucent parts would otherwise blend with the icon
      // drawn before. This clear is part of the measured time.
      canvas->clear(0);
      dom->render(canvas.get());
    }
    // Nothing reads the pixels afterwards, so this tells the compiler that they matter.
    benchmark::DoNotOptimize(px.data());
  }
}
BENCHMARK(Svg_LayerRepaint)->Unit(benchmark::kMicrosecond);

// Handle, surface and context are made and released for every icon, so their cost counts along
// with parsing and drawing.
void Svg_Librsvg(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& icon : Icons()) {
      RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(icon.data()),
                                                     icon.size(), nullptr);
      if (!handle) state.SkipWithError("no document");
      // A new image surface starts out fully transparent, so no clear is needed here.
      cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
      cairo_t* cr = cairo_create(s);
      // librsvg scales the document to fit this rectangle, which brings the 24-unit icon to the
      // full 256 pixels.
      const RsvgRectangle viewport{0, 0, kSide, kSide};
      if (!rsvg_handle_render_document(handle, cr, &viewport, nullptr)) {
        state.SkipWithError("no render");
      }
      cairo_destroy(cr);
      // Pending drawing has to be finished before the pixel memory is read directly. The surface
      // is still valid after cairo_destroy, which gives up only the context's own reference.
      cairo_surface_flush(s);
      benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
      cairo_surface_destroy(s);
      g_object_unref(handle);
    }
  }
}
BENCHMARK(Svg_Librsvg)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
