// One installed font face, shared by every typeface, font and paragraph run that uses it:
// FreeType for outlines, metrics and tables (always read unscaled, so no size state is
// shared), HarfBuzz for shaping at units-per-em scale, and Cairo's FreeType face for drawing.
// Faces of outlines are taken, and faces of colour bitmaps (emoji), which Cairo scales from
// their strikes.
#pragma once

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qvr::detail {

class FaceData {
 public:
  // Null when the file cannot be opened as a font, or holds only monochrome bitmaps.
  static std::shared_ptr<const FaceData> Load(const std::string& path, int index);
  ~FaceData();
  FaceData(const FaceData&) = delete;
  FaceData& operator=(const FaceData&) = delete;

  FT_Face face() const { return face_; }
  hb_font_t* hbFont() const { return hb_; }
  // Cairo's face over the same FreeType face; the emboldened one synthesises bold outlines.
  cairo_font_face_t* cairoFace(bool embolden) const;
  const std::string& family() const { return family_; }
  const std::string& path() const { return path_; }
  int index() const { return index_; }
  // Packed weight | width << 16 | slant << 24.
  uint32_t style() const { return style_; }
  uint32_t id() const { return id_; }
  int unitsPerEm() const { return upem_; }
  // Colour bitmaps and no outlines.
  bool colourBitmaps() const { return !FT_IS_SCALABLE(face_); }
  // Line metrics in font units, y upwards: FreeType's, which it gives only for outlines, or
  // else the font's own horizontal header and bounding box.
  int ascender() const { return ascender_; }
  int descender() const { return descender_; }
  int lineHeight() const { return lineHeight_; }
  const FT_BBox& bbox() const { return bbox_; }
  bool fixedPitch() const { return FT_IS_FIXED_WIDTH(face_); }
  uint16_t glyphOf(int32_t codePoint) const;
  // Advance in font units.
  int32_t advance(uint16_t glyph) const;
  // The control box of the glyph's outline in font units, y upwards; false for a glyph without
  // an outline. Kept per glyph: every paint of a text asks for its glyphs' boxes.
  bool outlineBox(uint16_t glyph, FT_BBox* box) const;

 private:
  FaceData() = default;
  FT_Face face_ = nullptr;
  hb_font_t* hb_ = nullptr;
  mutable cairo_font_face_t* cairo_[2] = {nullptr, nullptr};
  std::string family_, path_;
  int index_ = 0;
  uint32_t style_ = 0;
  uint32_t id_ = 0;
  int upem_ = 1000;
  int ascender_ = 0, descender_ = 0, lineHeight_ = 0;
  FT_BBox bbox_{};
  mutable std::mutex boxes_mutex_;
  mutable std::unordered_map<uint16_t, FT_BBox> boxes_;  // xMin > xMax: no outline
};

using Face = std::shared_ptr<const FaceData>;

// The process's FreeType library, made on first use (thread-safe) and kept to the end.
FT_Library FreeTypeLibrary();

}  // namespace qvr::detail
