// The paint value: colour, stroke, flags and shared effect objects.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/qvRender/shader.h"

namespace qvr {

class Paint {
 public:
  enum : uint32_t {
    kAntiAlias_Flag = 1,
    kCapShift = 2,   // bits 2-3: 0 butt, 1 round, 2 square
    kStyleShift = 6  // bits 6-7: 0 fill, 1 stroke, 2 stroke and fill
  };

  Paint() = default;
  explicit Paint(uint32_t argb) { setColor(argb); }
  Paint(const Paint&) = default;
  Paint& operator=(const Paint&) = default;
  virtual ~Paint() = default;

  void setColor(uint32_t argb);
  void setShader(std::shared_ptr<Shader> s) { shader = std::move(s); }

  struct Color4f {
    float r, g, b, a;  // 0..1
  } color{0, 0, 0, 1};
  float strokeWidth = 0;
  // Kept with the paint but never applied: stroked corners always use a miter limit of 4.
  float miter = 0;
  uint32_t flags = 0;
  std::shared_ptr<ImageFilter> imageFilter;
  std::shared_ptr<Shader> shader;
  std::shared_ptr<MaskFilterImpl_Sk> maskFilter;
  std::shared_ptr<BlenderImpl_Sk> blender;

  void setAntiAlias(bool on) { flags = on ? flags | kAntiAlias_Flag : flags & ~kAntiAlias_Flag; }
  void setStyle(int style) {
    flags = (flags & ~(3u << kStyleShift)) | (uint32_t(style) & 3) << kStyleShift;
  }
  void setCap(int cap) { flags = (flags & ~(3u << kCapShift)) | (uint32_t(cap) & 3) << kCapShift; }
};

}  // namespace qvr
