/*
 * Blurs pixels in place with two one-dimensional passes, rows and then columns, which is much
 * cheaper than one square kernel. GaussianBlur swaps the counts and steps between passes, and a
 * sigma of zero skips its pass.
 */
#include "ui/qvRender/detail/blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/qvRender/detail/saturate.h"

namespace qvr::detail {

namespace {

std::vector<float> Kernel(float sigma) {
  const int r = BlurRadius(sigma);
  std::vector<float> k(2 * r + 1);
  float sum = 0;
  for (int i = -r; i <= r; ++i) sum += k[i + r] = std::exp(-(i * i) / (2 * sigma * sigma));
  // Scales the weights to a sum of 1, so flat areas keep their value.
  for (float& v : k) v /= sum;
  return k;
}

// One pass along rows (step 4) or columns (step rowBytes).
void Pass(uint8_t* px, int count, int lines, size_t along, size_t across, float sigma) {
  if (sigma <= 0) return;
  const std::vector<float> k = Kernel(sigma);
  const int r = static_cast<int>(k.size() / 2);
  // A copy of the line, because results overwrite pixels that later sums still need.
  std::vector<float> line(size_t(count) * 4);
  for (int l = 0; l < lines; ++l) {
    uint8_t* base = px + across * l;
    for (int i = 0; i < count; ++i) {
      for (int c = 0; c < 4; ++c) line[i * 4 + c] = base[along * i + c];
    }
    for (int i = 0; i < count; ++i) {
      float acc[4] = {0, 0, 0, 0};
      // Weights cut off at the edge are not made up for, so borders fade.
      const int lo = std::max(0, i - r), hi = std::min(count - 1, i + r);
      for (int j = lo; j <= hi; ++j) {
        const float w = k[j - i + r];
        for (int c = 0; c < 4; ++c) acc[c] += line[j * 4 + c] * w;
      }
      for (int c = 0; c < 4; ++c)
        base[along * i + c] = static_cast<uint8_t>(std::lround(std::min(acc[c], 255.0f)));
    }
  }
}

}  // namespace

int BlurRadius(float sigma) {
  // NaN and negative sigmas blur nothing; a huge one reaches no further than the cap.
  if (!(sigma > 0)) return 0;
  // Sigma 1.5 gives 4.5, rounded up to 5, hence 11 weights.
  return Saturate<int>(std::min(std::ceil(double(sigma) * 3), double(kMaxBlurRadius)));
}

void GaussianBlur(uint8_t* pixels, int width, int height, size_t rowBytes, float sigmaX,
                  float sigmaY) {
  Pass(pixels, width, height, 4, rowBytes, sigmaX);
  Pass(pixels, height, width, rowBytes, 4, sigmaY);
}

}  // namespace qvr::detail
