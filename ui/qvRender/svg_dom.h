// A parsed SVG document, sized and rendered on a canvas. The supported subset is in
// SVG-README.md beside this file.
#pragma once

#include <cstddef>
#include <memory>

#include "ui/qvRender/canvas.h"
#include "ui/qvRender/svg_node.h"

namespace qvr {

namespace detail {
struct SvgDocument;
}

class SVGDom {
 public:
  using Ptr = std::shared_ptr<SVGDom>;
  // Parses the bytes (read during the call only); empty when they are not an SVG document.
  static Ptr Make(const void* bytes, size_t length);

  // The viewport that percentages resolve against when rendering.
  virtual void setContainerSize(const Size& size) = 0;
  // A new wrapper of the svg element with that id; null for no element or another element.
  virtual SVGSVG* findNodeById(const char* id) = 0;
  // Under the canvas's current matrix and clip; nothing for a null or surfaceless canvas.
  // A document that takes more work than an icon may (elements visited, pixels covered,
  // layer memory) stops, leaving the canvas cleared within its clip.
  virtual void render(Canvas* canvas) = 0;
  // A new wrapper of the root svg element.
  virtual SVGSVG* getRoot() = 0;

 protected:
  // The owning shared pointer deletes the implementation directly.
  ~SVGDom() = default;
};

class SVGDomImpl_Sk final : public SVGDom {
 public:
  explicit SVGDomImpl_Sk(std::shared_ptr<detail::SvgDocument> doc) : doc_(std::move(doc)) {}
  void setContainerSize(const Size& size) override;
  SVGSVG* findNodeById(const char* id) override;
  void render(Canvas* canvas) override;
  SVGSVG* getRoot() override;

 private:
  std::shared_ptr<detail::SvgDocument> doc_;
};

}  // namespace qvr
