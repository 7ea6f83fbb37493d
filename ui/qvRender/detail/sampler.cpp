/*
 * Resamples an image through a destination-to-source mapping with nearest, linear or cubic
 * filtering. AsPremulBgra first brings pixels to the four-byte layout that Fetch reads. SampleInto
 * then maps each destination pixel centre, gathers texels through Fetch, which applies the tile
 * modes, and packs the weighted result. Filtering works on premultiplied values, so transparent
 * texels add no colour of their own.
 */
#include "ui/qvRender/detail/sampler.h"

#include <algorithm>
#include <cmath>

#include "ui/qvRender/detail/pixel_format.h"
#include "ui/qvRender/detail/saturate.h"

namespace qvr::detail {

namespace {

struct Px {
  float b = 0, g = 0, r = 0, a = 0;
};

// Index i mapped into [lo, hi) by the tile mode; -1 for decal outside.
int Tile(int i, int lo, int hi, TileMode mode) {
  // Must be positive, or the remainders below would divide by zero; SampleInto returns early on an
  // empty subset.
  const int n = hi - lo;
  if (i >= lo && i < hi) return i;
  switch (mode) {
    case TileMode::kClamp:
      return std::clamp(i, lo, hi - 1);
    case TileMode::kRepeat: {
      // The remainder takes the sign of the dividend, so negatives are shifted up: for [2, 6),
      // index 1 gives -1, then 3, and lands on 5.
      int k = (i - lo) % n;
      return lo + (k < 0 ? k + n : k);
    }
    case TileMode::kMirror: {
      // One period is the range forwards, then backwards, with the edge texel repeated: for [0,
      // 4), index 4 maps to 3, 5 to 2 and -1 to 0.
      int k = (i - lo) % (2 * n);
      if (k < 0) k += 2 * n;
      return lo + (k < n ? k : 2 * n - 1 - k);
    }
    default:
      return -1;
  }
}

Px Fetch(const RasterImage& img, const SampleSpec& s, int x, int y) {
  const int tx = Tile(x, s.subset.left, s.subset.right, s.tileX);
  const int ty = Tile(y, s.subset.top, s.subset.bottom, s.tileY);
  // A decal miss on either axis gives transparent black, which fades the edges under linear and
  // cubic filtering.
  if (tx < 0 || ty < 0) return {};
  const uint8_t* p = img.row(ty) + size_t(tx) * 4;
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Floor as an int, saturated (NaN becomes 0) so far-off coordinates stay defined.
int FloorInt(float v) {
  if (!(v == v)) return 0;
  // The bound of 2^30 leaves room for the neighbour offsets added later without integer overflow.
  return Saturate<int>(std::clamp(std::floor(v), -1073741824.0f, 1073741824.0f));
}

// Mitchell-Netravali family weights.
float Cubic(float x, float B, float C) {
  // The kernel is symmetric and reaches two texels each way, hence the four taps per axis in
  // SampleInto.
  x = std::fabs(x);
  if (x < 1) {
    return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
  }
  if (x < 2) {
    return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
            (8 * B + 24 * C)) /
           6;
  }
  return 0;
}

}  // namespace

std::shared_ptr<const RasterImage> AsPremulBgra(const std::shared_ptr<const RasterImage>& img) {
  if (!img) return nullptr;
  const ImageInfo& i = img->info;
  if (i.colorType == kBGRA_8888_ColorType &&
      (i.alphaType == kPremul_AlphaType || i.alphaType == kOpaque_AlphaType)) {
    // Pixels already in a usable layout are returned as the same object, without a copy.
    return img;
  }
  if (!CanConvert(i.colorType)) return nullptr;
  auto out = std::make_shared<RasterImage>();
  out->info = {i.width, i.height, kBGRA_8888_ColorType, kPremul_AlphaType};
  out->rowBytes = size_t(i.width) * 4;
  out->storage = PixelStorage::Allocate(out->rowBytes * i.height);
  if (!out->storage) return nullptr;
  auto* dst = static_cast<uint8_t*>(out->storage->addr());
  const int bpp = BytesPerPixel(i.colorType);
  for (int y = 0; y < i.height; ++y) {
    for (int x = 0; x < i.width; ++x) {
      WritePixel(dst + out->rowBytes * y + x * 4, kBGRA_8888_ColorType, kPremul_AlphaType,
                 ReadPixel(img->row(y) + x * bpp, i.colorType, i.alphaType));
    }
  }
  // Marked only after all pixels are written; RasterImage::Make may then share this storage.
  out->storage->setImmutable();
  out->pixels = dst;
  return out;
}

void SampleInto(const RasterImage& img, const SampleSpec& s, uint32_t* dst, size_t dstRowBytes,
                int originX, int originY, const RECT& area) {
  if (s.subset.left >= s.subset.right || s.subset.top >= s.subset.bottom) return;
  const bool cubic = s.sampling.useCubic;
  const bool linear = !cubic && s.sampling.filter == 1;
  const float B = s.sampling.cubicB, C = s.sampling.cubicC;
  for (int y = area.top; y < area.bottom; ++y) {
    // The destination pointer stands for the pixel at the origin: with originY 10, y 12 writes row
    // 2.
    auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) +
                                            size_t(y - originY) * dstRowBytes);
    for (int x = area.left; x < area.right; ++x) {
      const Point u = s.dstToSrc.map(x + 0.5f, y + 0.5f);
      Px c;
      if (cubic) {
        // Texel centres lie at half coordinates, so after the shift a sample at 2.5 falls exactly
        // on texel 2 with fraction 0.
        const float fx = u.x - 0.5f, fy = u.y - 0.5f;
        const int ix = FloorInt(fx), iy = FloorInt(fy);
        const float dx = fx - ix, dy = fy - iy;
        float wx[4], wy[4];
        for (int k = 0; k < 4; ++k) {
          // Weights use the distance to each tap: for dx 0.25 they are 1.25, 0.25, -0.75 and
          // -1.75.
          wx[k] = Cubic(dx - (k - 1), B, C);
          wy[k] = Cubic(dy - (k - 1), B, C);
        }
        for (int j = 0; j < 4; ++j) {
          for (int i = 0; i < 4; ++i) {
            const Px p = Fetch(img, s, ix - 1 + i, iy - 1 + j);
            const float w = wx[i] * wy[j];
            c.b += p.b * w, c.g += p.g * w, c.r += p.r * w, c.a += p.a * w;
          }
        }
        // Cubic overshoot must stay a valid premultiplied colour.
        c.a = std::clamp(c.a, 0.0f, 1.0f);
        // Alpha had to be clamped first, as it is the ceiling for each colour channel.
        c.b = std::clamp(c.b, 0.0f, c.a);
        c.g = std::clamp(c.g, 0.0f, c.a);
        c.r = std::clamp(c.r, 0.0f, c.a);
      } else if (linear) {
        const float fx = u.x - 0.5f, fy = u.y - 0.5f;
        const int ix = FloorInt(fx), iy = FloorInt(fy);
        const float dx = fx - ix, dy = fy - iy;
        const Px p00 = Fetch(img, s, ix, iy), p10 = Fetch(img, s, ix + 1, iy);
        const Px p01 = Fetch(img, s, ix, iy + 1), p11 = Fetch(img, s, ix + 1, iy + 1);
        auto lerp = [](const Px& a, const Px& b, float t) {
          return Px{a.b + (b.b - a.b) * t, a.g + (b.g - a.g) * t, a.r + (b.r - a.r) * t,
                    a.a + (b.a - a.a) * t};
        };
        // Blends along x on both rows, then between the rows along y.
        c = lerp(lerp(p00, p10, dx), lerp(p01, p11, dx), dy);
      } else {
        c = Fetch(img, s, FloorInt(u.x), FloorInt(u.y));
      }
      // Scaling all four channels alike keeps the colour premultiplied.
      row[x - originX] = PackBgra({c.r * s.alpha, c.g * s.alpha, c.b * s.alpha, c.a * s.alpha});
    }
  }
}

}  // namespace qvr::detail
