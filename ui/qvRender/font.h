// A typeface at a size with rendering settings: measures runs of glyphs, maps text to
// glyphs and gives glyph outlines. Measures are linear (unhinted) advances scaled from
// font units; a font without a typeface measures and draws with the system default.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/qvRender/matrix.h"
#include "ui/qvRender/paint.h"
#include "ui/qvRender/path.h"
#include "ui/qvRender/qvr_types.h"
#include "ui/qvRender/typeface.h"

namespace qvr {

class Font {
 public:
  using Ptr = std::shared_ptr<Font>;
  // The outline in font units and the matrix that scales and skews it to the font.
  using GlyphPathProc = void (*)(const Path::Ptr& path, const Matrix::Ptr& matrix, void* ctx);

  enum Edging : int { kAlias = 0, kAntiAlias = 1, kSubpixelAntiAlias = 2 };
  enum Hinting : int { kNone = 0, kSlight = 1, kNormal = 2, kFull = 3 };

  virtual ~Font() = default;

  // Empty for an empty typeface. Negative sizes become 0.
  static Ptr Make(Typeface::Ptr typeface, float size);
  // By family and style in the system font manager (a null family: the system default);
  // the font exists also when the family is not installed (it then has no typeface).
  static Ptr Make(const char* familyUtf8, const FontStyle* style, float size);

  // Pairs of x where the outlines placed at the positions cross the band top..bottom.
  virtual std::vector<float> getIntercepts(const uint16_t glyphs[], int count, const Point pos[],
                                           float top, float bottom, const Paint* paint) const = 0;
  // Fills the metrics (may be null); returns descent - ascent + leading.
  virtual float getMetrics(FontMetrics* metrics) const = 0;
  virtual bool isForceAutoHinting() const = 0;
  virtual bool isEmbeddedBitmaps() const = 0;
  virtual bool isSubpixel() const = 0;
  virtual bool isLinearMetrics() const = 0;
  virtual bool isEmbolden() const = 0;
  virtual bool isBaselineSnap() const = 0;
  virtual void setForceAutoHinting(bool on) = 0;
  virtual void setEmbeddedBitmaps(bool on) = 0;
  virtual void setSubpixel(bool on) = 0;
  virtual void setLinearMetrics(bool on) = 0;
  virtual void setEmbolden(bool on) = 0;
  virtual void setBaselineSnap(bool on) = 0;
  virtual int getEdging() const = 0;
  virtual void setEdging(int edging) = 0;
  virtual void setHinting(int hinting) = 0;
  virtual int getHinting() const = 0;
  virtual Ptr makeWithSize(float size) const = 0;
  // A new typeface object over this font's face; empty without one.
  virtual Typeface::Ptr getTypeface() const = 0;
  virtual Typeface::Ptr refTypefaceOrDefault() const = 0;
  virtual float getSize() const = 0;
  virtual float getScaleX() const = 0;
  virtual float getSkewX() const = 0;
  virtual void setTypeface(Typeface::Ptr typeface) = 0;
  virtual void setSize(float size) = 0;
  virtual void setScaleX(float scale) = 0;
  virtual void setSkewX(float skew) = 0;
  virtual int textToGlyphs(const void* text, size_t byteLength, TextEncoding encoding,
                           uint16_t glyphs[], int capacity) const = 0;
  virtual uint16_t unicharToGlyph(int32_t uni) const = 0;
  virtual void unicharsToGlyphs(const int32_t uni[], int count, uint16_t glyphs[]) const = 0;
  // Total advance; the bounds (may be null) get the ink bounds, grown for a stroking paint.
  virtual float measureText(const void* text, size_t byteLength, TextEncoding encoding,
                            Rect* bounds, const Paint* paint) const = 0;
  virtual float measureText(const void* text, size_t byteLength, TextEncoding encoding,
                            Rect* bounds) const = 0;
  virtual void getWidths(const uint16_t glyphs[], int count, float widths[]) const = 0;
  virtual void getWidths(const uint16_t glyphs[], int count, float widths[],
                         Rect bounds[]) const = 0;
  virtual void getWidthsBounds(const uint16_t glyphs[], int count, float widths[], Rect bounds[],
                               const Paint* paint) const = 0;
  virtual void getPos(const uint16_t glyphs[], int count, Point pos[], Point origin) const = 0;
  virtual void getXPos(const uint16_t glyphs[], int count, float xpos[], float originX) const = 0;
  // Replaces the path's contents with the outline at this size; false for an empty path
  // pointer (untouched) or a glyph without an outline.
  virtual bool getPath(uint16_t glyph, const Path::Ptr& path) const = 0;
  virtual void getPaths(const uint16_t glyphs[], int count, GlyphPathProc proc,
                        void* ctx) const = 0;
};

class FontImpl_Sk : public Font {
 public:
  enum : uint8_t {
    kForceAutoHinting_Flag = 1,
    kEmbeddedBitmaps_Flag = 2,
    kSubpixel_Flag = 4,
    kLinearMetrics_Flag = 8,
    kEmbolden_Flag = 16,
    kBaselineSnap_Flag = 32,
  };

  FontImpl_Sk(detail::Face face, float size);

  // Larger sizes draw at this one, as tall as the largest image; negative sizes and NaN draw
  // nothing.
  static constexpr float kMaxSize = 16384;
  static float ClampedSize(float size) { return size > 0 ? std::min(size, kMaxSize) : 0; }

  std::vector<float> getIntercepts(const uint16_t glyphs[], int count, const Point pos[], float top,
                                   float bottom, const Paint* paint) const override;
  float getMetrics(FontMetrics* metrics) const override;
  bool isForceAutoHinting() const override { return flags_ & kForceAutoHinting_Flag; }
  bool isEmbeddedBitmaps() const override { return flags_ & kEmbeddedBitmaps_Flag; }
  bool isSubpixel() const override { return flags_ & kSubpixel_Flag; }
  bool isLinearMetrics() const override { return flags_ & kLinearMetrics_Flag; }
  bool isEmbolden() const override { return flags_ & kEmbolden_Flag; }
  bool isBaselineSnap() const override { return flags_ & kBaselineSnap_Flag; }
  void setForceAutoHinting(bool on) override { setFlag(kForceAutoHinting_Flag, on); }
  void setEmbeddedBitmaps(bool on) override { setFlag(kEmbeddedBitmaps_Flag, on); }
  void setSubpixel(bool on) override { setFlag(kSubpixel_Flag, on); }
  void setLinearMetrics(bool on) override { setFlag(kLinearMetrics_Flag, on); }
  void setEmbolden(bool on) override { setFlag(kEmbolden_Flag, on); }
  void setBaselineSnap(bool on) override { setFlag(kBaselineSnap_Flag, on); }
  int getEdging() const override { return edging_; }
  void setEdging(int edging) override { edging_ = uint8_t(edging); }
  void setHinting(int hinting) override { hinting_ = uint8_t(hinting); }
  int getHinting() const override { return hinting_; }
  Ptr makeWithSize(float size) const override;
  Typeface::Ptr getTypeface() const override;
  Typeface::Ptr refTypefaceOrDefault() const override;
  float getSize() const override { return size_; }
  float getScaleX() const override { return scaleX_; }
  float getSkewX() const override { return skewX_; }
  void setTypeface(Typeface::Ptr typeface) override;
  void setSize(float size) override { size_ = ClampedSize(size); }
  void setScaleX(float scale) override { scaleX_ = scale; }
  void setSkewX(float skew) override { skewX_ = skew; }
  int textToGlyphs(const void* text, size_t byteLength, TextEncoding encoding, uint16_t glyphs[],
                   int capacity) const override;
  uint16_t unicharToGlyph(int32_t uni) const override;
  void unicharsToGlyphs(const int32_t uni[], int count, uint16_t glyphs[]) const override;
  float measureText(const void* text, size_t byteLength, TextEncoding encoding, Rect* bounds,
                    const Paint* paint) const override;
  float measureText(const void* text, size_t byteLength, TextEncoding encoding,
                    Rect* bounds) const override;
  void getWidths(const uint16_t glyphs[], int count, float widths[]) const override;
  void getWidths(const uint16_t glyphs[], int count, float widths[], Rect bounds[]) const override;
  void getWidthsBounds(const uint16_t glyphs[], int count, float widths[], Rect bounds[],
                       const Paint* paint) const override;
  void getPos(const uint16_t glyphs[], int count, Point pos[], Point origin) const override;
  void getXPos(const uint16_t glyphs[], int count, float xpos[], float originX) const override;
  bool getPath(uint16_t glyph, const Path::Ptr& path) const override;
  void getPaths(const uint16_t glyphs[], int count, GlyphPathProc proc, void* ctx) const override;

  // The face set on the font (may be null) and the one it measures and draws with.
  const detail::Face& face() const { return face_; }
  detail::Face effectiveFace() const;
  // Font units to pixels, vertically; horizontally also times the scale.
  float unitScale() const;

 private:
  void setFlag(uint8_t bit, bool on) { flags_ = on ? flags_ | bit : flags_ & ~bit; }
  detail::M33 outlineMatrix(const detail::FaceData& face) const;

  detail::Face face_;
  float size_;
  float scaleX_ = 1;
  float skewX_ = 0;
  uint8_t flags_ = kBaselineSnap_Flag;
  uint8_t edging_ = kAntiAlias;
  uint8_t hinting_ = kNormal;
};

namespace detail {
// The glyph's outline in font units, y growing downwards; false when it has none.
bool GlyphOutline(const FaceData& face, uint16_t glyph, PathData* out);
}  // namespace detail

}  // namespace qvr
