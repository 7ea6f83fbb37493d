// Separable Gaussian blur of a premultiplied BGRA buffer; pixels beyond the edges count as
// transparent.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvr::detail {

// The kernel reaches three sigmas each side, at most kMaxBlurRadius pixels.
constexpr int kMaxBlurRadius = 128;
int BlurRadius(float sigma);
void GaussianBlur(uint8_t* pixels, int width, int height, size_t rowBytes, float sigmaX,
                  float sigmaY);

}  // namespace qvr::detail
