// Holders of a shader and an image filter, carried by a paint.
#pragma once

#include <memory>

#include "ui/qvRender/detail/effects.h"
#include "ui/qvRender/matrix.h"

namespace qvr {

class Shader {
 public:
  virtual ~Shader() = default;
};

class ShaderImpl_Sk : public Shader {
 public:
  explicit ShaderImpl_Sk(std::shared_ptr<const detail::ShaderDef> def) : def_(std::move(def)) {}
  // A linear gradient from pts[0] to pts[1]; positions may be null for even spacing.
  // Empty for fewer than two colours.
  static std::shared_ptr<Shader> MakeLinearGradient(const Point pts[2], const uint32_t* argb,
                                                    const float* positions, int count,
                                                    TileMode mode);
  const std::shared_ptr<const detail::ShaderDef>& def() const { return def_; }

 private:
  std::shared_ptr<const detail::ShaderDef> def_;
};

class ImageFilter {
 public:
  virtual ~ImageFilter() = default;
};

// The class name is the one its callers already use.
class ImageFilerImpl_Sk : public ImageFilter {
 public:
  explicit ImageFilerImpl_Sk(const detail::BlurDef& blur) : blur_(blur) {}
  // A Gaussian blur with decal edges.
  static std::shared_ptr<ImageFilter> MakeBlur(float sigmaX, float sigmaY);
  const detail::BlurDef& blur() const { return blur_; }

 private:
  detail::BlurDef blur_;
};

class MaskFilterImpl_Sk {
 public:
  explicit MaskFilterImpl_Sk(const detail::BlurDef& blur) : blur_(blur) {}
  virtual ~MaskFilterImpl_Sk() = default;
  const detail::BlurDef& blur() const { return blur_; }

 private:
  detail::BlurDef blur_;
};

class BlenderImpl_Sk {
 public:
  explicit BlenderImpl_Sk(BlendMode mode) : def_{mode} {}
  virtual ~BlenderImpl_Sk() = default;
  BlendMode mode() const { return def_.mode; }

 private:
  detail::BlendDef def_;
};

}  // namespace qvr
