/*
 * Opens a font file as one FaceData, which reads its metrics, style, glyph indices and outline
 * boxes through FreeType and sets up a HarfBuzz font on the same file. Load fills every field
 * before handing out the const object; only the Cairo faces and the outline boxes are filled
 * later, on demand, in mutable caches. Each Cairo face gets a separately opened FreeType face, so
 * drawing never changes the one that is measured here.
 */
#include "ui/qvRender/detail/font_face.h"

#include <cairo-ft.h>

#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace qvr::detail {

// The static is initialised once, so a failed start is remembered as null and not tried again.
FT_Library FreeTypeLibrary() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

namespace {

// Starts at 1 because 0 is the field's default; atomic so that concurrent loads get different ids.
std::atomic<uint32_t> g_next_id{1};

// The style flags give a first guess and a usable OS/2 table overrides it. Bold italic at normal
// width packs as 700 | 5 << 16 | 1 << 24, which is 0x010502BC.
uint32_t StyleOf(FT_Face face) {
  int weight = face->style_flags & FT_STYLE_FLAG_BOLD ? 700 : 400;
  int width = 5;
  int slant = face->style_flags & FT_STYLE_FLAG_ITALIC ? 1 : 0;
  // FreeType marks a missing OS/2 table with version 0xFFFF.
  if (auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      os2 && os2->version != 0xFFFF) {
    if (os2->usWeightClass >= 1 && os2->usWeightClass <= 1000) weight = os2->usWeightClass;
    if (os2->usWidthClass >= 1 && os2->usWidthClass <= 9) width = os2->usWidthClass;
    // fsSelection bit 9 marks an oblique face, bit 0 an italic one.
    if (os2->fsSelection & (1u << 9)) {
      slant = 2;
    } else if (os2->fsSelection & 1u) {
      slant = 1;
    }
  }
  return uint32_t(weight) | uint32_t(width) << 16 | uint32_t(slant) << 24;
}

}  // namespace

std::shared_ptr<const FaceData> FaceData::Load(const std::string& path, int index) {
  FT_Library lib = FreeTypeLibrary();
  if (!lib) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, path.c_str(), index, &face) != 0) return nullptr;
  // No FaceData owns the face yet, so it is released by hand here; the later early return leaves
  // that to the destructor.
  if (!FT_IS_SCALABLE(face) && !(FT_HAS_COLOR(face) && FT_HAS_FIXED_SIZES(face))) {
    FT_Done_Face(face);
    return nullptr;
  }
  std::shared_ptr<FaceData> d(new FaceData());
  d->face_ = face;
  d->path_ = path;
  d->index_ = index;
  d->family_ = face->family_name ? face->family_name : "";
  d->style_ = StyleOf(face);
  d->upem_ = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  d->ascender_ = face->ascender;
  d->descender_ = face->descender;
  d->lineHeight_ = face->height;
  d->bbox_ = face->bbox;
  if (!FT_IS_SCALABLE(face)) {
    auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
    auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    if (!head || !hhea || head->Units_Per_EM == 0) return nullptr;
    d->upem_ = head->Units_Per_EM;
    d->ascender_ = hhea->Ascender;
    d->descender_ = hhea->Descender;
    // The descender is normally negative, so subtracting it adds: 950 - (-250) + 0 gives 1200.
    d->lineHeight_ = hhea->Ascender - hhea->Descender + hhea->Line_Gap;
    d->bbox_ = {head->xMin, head->yMin, head->xMax, head->yMax};
  }
  d->id_ = g_next_id++;
  // HarfBuzz reads the file's tables itself; positions come out in font units.
  hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
  // HarfBuzz objects are reference counted: the face keeps the blob and the font keeps the face,
  // so the local references are dropped at once.
  hb_face_t* hf = hb_face_create(blob, unsigned(index));
  hb_blob_destroy(blob);
  d->hb_ = hb_font_create(hf);
  hb_face_destroy(hf);
  hb_font_set_scale(d->hb_, d->upem_, d->upem_);
  return d;
}

// Drops only this object's references to the Cairo faces; the FreeType faces under them are freed
// by Cairo's callback.
FaceData::~FaceData() {
  for (cairo_font_face_t* c : cairo_) {
    if (c) cairo_font_face_destroy(c);
  }
  hb_font_destroy(hb_);
  FT_Done_Face(face_);
}

// The returned face is borrowed from the cache; a caller that keeps it longer than this object
// must take its own reference.
cairo_font_face_t* FaceData::cairoFace(bool embolden) const {
  cairo_font_face_t*& c = cairo_[embolden ? 1 : 0];
  if (c) return c;
  // Cairo gets a FreeType face of its own: it sets sizes and transforms on the faces it
  // draws with, and its font caches may keep a face after this object is gone, so the face
  // is freed by Cairo when its last user lets go.
  FT_Face own = nullptr;
  if (FT_New_Face(FreeTypeLibrary(), path_.c_str(), index_, &own) != 0) return nullptr;
  c = cairo_ft_font_face_create_for_ft_face(own, 0);
  static cairo_user_data_key_t key;
  // Until this succeeds Cairo does not own the FreeType face, so the failure path frees both,
  // Cairo's first. Clearing the slot lets a later call try again.
  if (cairo_font_face_set_user_data(c, &key, own, [](void* f) { FT_Done_Face(FT_Face(f)); }) !=
      CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(c);
    FT_Done_Face(own);
    c = nullptr;
    return nullptr;
  }
  if (embolden) cairo_ft_font_face_set_synthesize(c, CAIRO_FT_SYNTHESIZE_BOLD);
  return c;
}

// 0 is the font's missing-glyph index, also what FreeType returns for an unmapped character.
uint16_t FaceData::glyphOf(int32_t codePoint) const {
  if (codePoint < 0) return 0;
  return static_cast<uint16_t>(FT_Get_Char_Index(face_, FT_ULong(codePoint)));
}

// The lock covers the glyph load as well as the map, because FT_Load_Glyph overwrites the face's
// single glyph slot.
bool FaceData::outlineBox(uint16_t glyph, FT_BBox* box) const {
  std::lock_guard<std::mutex> lock(boxes_mutex_);
  auto it = boxes_.find(glyph);
  if (it == boxes_.end()) {
    // An inverted box, xMin 1 over xMax 0, stands for no outline. It is cached too, so spaces and
    // failed loads are not loaded again.
    FT_BBox found = {1, 0, 0, 0};
    if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ==
            0 &&
        face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face_->glyph->outline.n_points != 0) {
      FT_Outline_Get_CBox(&face_->glyph->outline, &found);
    }
    it = boxes_.emplace(glyph, found).first;
  }
  *box = it->second;
  return box->xMin <= box->xMax;
}

// With FT_LOAD_NO_SCALE the value is a plain count of font units, not 16.16 fixed point, so it
// needs no shift. A failure gives 0.
int32_t FaceData::advance(uint16_t glyph) const {
  FT_Fixed a = 0;
  if (FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE, &a) != 0) return 0;
  return static_cast<int32_t>(a);
}

}  // namespace qvr::detail
