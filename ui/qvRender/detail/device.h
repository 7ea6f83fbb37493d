// The raster device behind a canvas: Cairo over the caller's BGRA pixels, with the matrix
// and clip stack, difference and anti-aliased clips as coverage masks, hairlines, inverse
// fills, image sampling and blurred layers built on top.
#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

#include "ui/qvRender/detail/effects.h"
#include "ui/qvRender/detail/heap_buffer.h"
#include "ui/qvRender/detail/m33.h"
#include "ui/qvRender/detail/sampler.h"
#include "ui/qvRender/path.h"
#include "ui/qvRender/qvr_types.h"
#include "ui/qvRender/region.h"

namespace qvr::detail {

// Device-sized 8-bit coverage, laid out as a Cairo A8 surface.
struct ClipMask {
  int stride = 0;
  HeapBuffer<uint8_t> a8;
};

struct Clip {
  RECT bounds{0, 0, 0, 0};
  // Null: the clip is exactly the bounds. Otherwise coverage inside the bounds.
  std::shared_ptr<const ClipMask> mask;
};

struct DrawSpec {
  enum Style { kFill, kStroke, kStrokeAndFill } style = kFill;
  float strokeWidth = 0;  // 0 strokes one device pixel wide
  int cap = 0;            // 0 butt, 1 round, 2 square
  bool antiAlias = false;
  BlendMode blend = BlendMode::kSrcOver;
  // Blur of the drawn result (image filter or mask filter), 0 for none.
  float blurX = 0, blurY = 0;
};

// What fills the shape: a colour, a shader, or an image sampled per device pixel.
struct Source {
  float r = 0, g = 0, b = 0, a = 1;  // unpremultiplied colour, or the alpha applied to a shader
  std::shared_ptr<const ShaderDef> shader;
  std::shared_ptr<const RasterImage> image;  // premultiplied BGRA
  SampleSpec imageSpec;                      // its dstToSrc maps from user space
};

// A positioned run of glyphs in user space, drawn through Cairo's FreeType face.
struct GlyphRun {
  cairo_font_face_t* face = nullptr;
  cairo_matrix_t fontMatrix;
  cairo_antialias_t antialias = CAIRO_ANTIALIAS_GRAY;
  cairo_hint_style_t hinting = CAIRO_HINT_STYLE_DEFAULT;
  std::vector<cairo_glyph_t> glyphs;
  // A user-space box around the ink, which bounds the drawing.
  Rect bounds;
};

class Device {
 public:
  // Null when the description or the pixels cannot make a surface.
  static std::unique_ptr<Device> Make(const ImageInfo& info, void* pixels, size_t rowBytes);
  ~Device();

  const ImageInfo& info() const { return info_; }
  const M33& matrix() const { return matrix_; }
  void setMatrix(const M33& m) { matrix_ = m; }
  void save();
  void restore();
  int saveCount() const { return static_cast<int>(stack_.size()) + 1; }
  void restoreToCount(int count);

  void clipRect(const Rect& r, ClipOp op, bool antiAlias);
  void clipPath(const PathData& path, ClipOp op, bool antiAlias);
  void clipRegion(const RegionData& region, ClipOp op);
  const Clip& clip() const { return clip_; }

  void drawPath(const PathData& path, const DrawSpec& spec, const Source& src);
  void drawGlyphs(const GlyphRun& run, const DrawSpec& spec, const Source& src);
  // Fills the whole clip.
  void fillClip(const DrawSpec& spec, const Source& src);
  std::shared_ptr<const RasterImage> snapshot() const;

 private:
  Device() = default;
  struct Target {
    cairo_surface_t* surface;
    int originX, originY;
  };
  void draw(const PathData& path, const GlyphRun* run, const DrawSpec& spec, const Source& src);
  void render(const Target& t, const RECT& clipRect, const ClipMask* mask, const M33& m,
              const PathData& path, const GlyphRun* run, const DrawSpec& spec, const Source& src,
              const RECT& area);
  void combineClip(const PathData& path, const M33& m, ClipOp op, bool antiAlias);

  ImageInfo info_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  M33 matrix_;
  Clip clip_;
  struct Saved {
    M33 matrix;
    Clip clip;
  };
  std::vector<Saved> stack_;
};

// Emits the path to Cairo; conics become quadratics within the tolerance (user units).
void EmitPath(cairo_t* cr, const PathData& path, float tolerance);

}  // namespace qvr::detail
