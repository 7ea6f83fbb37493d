// Wrappers of the elements of an SVG document. The wrappers are owned by their caller alone
// (delete them through SVGNode); each shares its element with the document.
#pragma once

#include <memory>

#include "ui/qvRender/matrix.h"
#include "ui/qvRender/paint.h"
#include "ui/qvRender/path.h"
#include "ui/qvRender/svg_types.h"

namespace qvr {

namespace detail {
struct SvgElement;
}

class SVGNode {
 public:
  virtual ~SVGNode() = default;
  // Renders this element and its children alone: references by id do not resolve.
  // Within the same work budget as a document's render.
  virtual void render(const SVGRenderParams& params) const = 0;
  // For a gradient, its paint; false for other elements, without a node or a null out.
  virtual bool asPaint(const SVGRenderParams& params, Paint* out) const = 0;
  // The outline in the parent's coordinates; empty pointer without a node.
  virtual Path::Ptr asPath(const SVGRenderParams& params) const = 0;
  virtual Rect objectBoundingBox(const SVGRenderParams& params) const = 0;
  // As written in a document: the element's own attributes, then the common ones. False for
  // an unknown name or a value that does not parse.
  virtual bool setAttribute(const char* name, const char* value) = 0;
  // The element number; 31 without a node.
  virtual int32_t tag() const = 0;
  // The element's own attributes only.
  virtual bool parseAndSetAttribute(const char* name, const char* value) = 0;
};

class SVGTransformableNode : public virtual SVGNode {
 public:
  // Has no effect: transforms are set as the "transform" attribute.
  virtual void setTransform(const Matrix::Ptr& matrix) = 0;
};

class SVGContainer : public virtual SVGTransformableNode {
 public:
  // Only releases the node: children are not appended.
  virtual void appendChild(std::shared_ptr<SVGNode> node) = 0;
};

class SVGSVG : public virtual SVGContainer {
 public:
  virtual const SVGLength& getX() const = 0;
  virtual void setX(const SVGLength& v) = 0;
  virtual const SVGLength& getY() const = 0;
  virtual void setY(const SVGLength& v) = 0;
  // 100 % when the document gives none.
  virtual const SVGLength& getWidth() const = 0;
  virtual void setWidth(const SVGLength& v) = 0;
  virtual const SVGLength& getHeight() const = 0;
  virtual void setHeight(const SVGLength& v) = 0;
  virtual const SVGPreserveAspectRatio& getPreserveAspectRatio() const = 0;
  virtual void setPreserveAspectRatio(const SVGPreserveAspectRatio& v) = 0;
  virtual SVGViewBox getViewBox() const = 0;
  // Has no effect: the view box is set as the "viewBox" attribute.
  virtual void setViewBox(const SVGViewBox& v) = 0;
  virtual Size intrinsicSize(const SVGLengthContext& lengths) const = 0;
};

class SVGNodeImpl_Sk : public virtual SVGNode {
 public:
  explicit SVGNodeImpl_Sk(std::shared_ptr<detail::SvgElement> node) : node_(std::move(node)) {}
  void render(const SVGRenderParams& params) const override;
  bool asPaint(const SVGRenderParams& params, Paint* out) const override;
  Path::Ptr asPath(const SVGRenderParams& params) const override;
  Rect objectBoundingBox(const SVGRenderParams& params) const override;
  bool setAttribute(const char* name, const char* value) override;
  int32_t tag() const override;
  bool parseAndSetAttribute(const char* name, const char* value) override;

 protected:
  std::shared_ptr<detail::SvgElement> node_;
};

class SVGTransformableNodeImpl_Sk : public virtual SVGTransformableNode, public SVGNodeImpl_Sk {
 public:
  using SVGNodeImpl_Sk::SVGNodeImpl_Sk;
  void setTransform(const Matrix::Ptr&) override {}
};

class SVGContainerImpl_Sk : public virtual SVGContainer, public SVGTransformableNodeImpl_Sk {
 public:
  using SVGTransformableNodeImpl_Sk::SVGTransformableNodeImpl_Sk;
  void appendChild(std::shared_ptr<SVGNode>) override {}
};

class SVGSVGImpl_Sk : public virtual SVGSVG, public SVGContainerImpl_Sk {
 public:
  // The node must be an svg element.
  explicit SVGSVGImpl_Sk(std::shared_ptr<detail::SvgElement> node);
  const SVGLength& getX() const override;
  void setX(const SVGLength& v) override;
  const SVGLength& getY() const override;
  void setY(const SVGLength& v) override;
  const SVGLength& getWidth() const override;
  void setWidth(const SVGLength& v) override;
  const SVGLength& getHeight() const override;
  void setHeight(const SVGLength& v) override;
  const SVGPreserveAspectRatio& getPreserveAspectRatio() const override;
  void setPreserveAspectRatio(const SVGPreserveAspectRatio& v) override;
  SVGViewBox getViewBox() const override;
  void setViewBox(const SVGViewBox&) override {}
  Size intrinsicSize(const SVGLengthContext& lengths) const override;
};

}  // namespace qvr
