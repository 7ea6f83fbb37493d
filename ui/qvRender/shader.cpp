/*
 * Packs gradient and blur parameters into definition objects and wraps them in shared holders; no
 * pixels are computed here.
 */
#include "ui/qvRender/shader.h"

namespace qvr {

std::shared_ptr<Shader> ShaderImpl_Sk::MakeLinearGradient(const Point pts[2], const uint32_t* argb,
                                                          const float* positions, int count,
                                                          TileMode mode) {
  if (!pts || !argb || count < 2) return nullptr;
  auto def = std::make_shared<detail::ShaderDef>();
  def->kind = detail::ShaderDef::Kind::kLinearGradient;
  def->p0 = pts[0];
  def->p1 = pts[1];
  def->colors.assign(argb, argb + count);
  for (int i = 0; i < count; ++i) {
    // Even spacing puts the first colour at 0 and the last at 1: three colours get 0, 0.5 and 1.
    // The count check above keeps the divisor from being 0.
    def->positions.push_back(positions ? positions[i] : float(i) / float(count - 1));
  }
  def->tile = mode;
  return std::make_shared<ShaderImpl_Sk>(def);
}

std::shared_ptr<ImageFilter> ImageFilerImpl_Sk::MakeBlur(float sigmaX, float sigmaY) {
  return std::make_shared<ImageFilerImpl_Sk>(detail::BlurDef{sigmaX, sigmaY});
}

}  // namespace qvr
