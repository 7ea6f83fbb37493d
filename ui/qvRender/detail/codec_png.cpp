// PNG through libpng. libpng reports errors by longjmp, so nothing with a destructor is made
// between setjmp and the calls that may jump.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "ui/qvRender/detail/codec.h"
#include "ui/qvRender/detail/pixel_format.h"

namespace qvr::detail {

namespace {

// The position stays at or below the size, which keeps the subtraction in ReadBytes from wrapping.
struct Reader {
  const uint8_t* bytes;
  size_t size;
  size_t pos;
};

// libpng expects exactly n bytes or an error. png_error does not return, so the copy below runs
// only when enough bytes are left.
void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (n > r->size - r->pos) png_error(png, "truncated");
  std::memcpy(out, r->bytes + r->pos, n);
  r->pos += n;
}

// Jumps to the setjmp made last, so ReadInfo and ReadRows each set their own before calling
// libpng.
void OnError(png_structp png, png_const_charp) { longjmp(png_jmpbuf(png), 1); }
void OnWarning(png_structp, png_const_charp) {}

// Owns libpng's two structs. The info struct is made only after the read struct, so a non-null
// info_ means both exist, and ok() needs to test nothing else.
class ReadStruct {
 public:
  explicit ReadStruct(Reader* reader) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (info_) {
      png_set_read_fn(png_, reader, ReadBytes);
      // Replaces libpng's default limit of a million pixels a side. Sizes up to this value still
      // fit the int32_t casts in ReadInfo.
      png_set_user_limits(png_, 0x7fffffff, 0x7fffffff);
    }
  }
  ~ReadStruct() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  }
  ReadStruct(const ReadStruct&) = delete;
  ReadStruct& operator=(const ReadStruct&) = delete;
  bool ok() const { return info_ != nullptr; }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// Leaves the stream just before the image data, where ReadRows carries on with the same structs.
bool ReadInfo(png_structp png, png_infop info, EncodedHeader* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  const int type = png_get_color_type(png, info);
  out->format = EncodedFormat::kPng;
  out->width = static_cast<int32_t>(png_get_image_width(png, info));
  out->height = static_cast<int32_t>(png_get_image_height(png, info));
  // A palette or RGB file without an alpha channel can still be transparent through its tRNS
  // chunk.
  out->opaque = !(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS);
  return true;
}

// The transforms bring the PNG colour types to 8-bit BGRA. They must be set before
// png_read_update_info, which makes the row size reflect them.
bool ReadRows(png_structp png, png_infop info, png_bytep* rows, size_t rowBytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  // Adds an alpha byte only where the expanded pixels have none.
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The rows point into a buffer of four bytes a pixel, so any other row size must stop here
  // before pixels are written.
  if (png_get_rowbytes(png, info) != rowBytes) return false;
  png_read_image(png, rows);
  return true;
}

}  // namespace

bool PngHeader(const uint8_t* bytes, size_t size, EncodedHeader* out) {
  Reader r{bytes, size, 0};
  ReadStruct s(&r);
  return s.ok() && ReadInfo(s.png(), s.info(), out);
}

bool PngDecodeStraight(const uint8_t* bytes, size_t size, const EncodedHeader& h, uint8_t* px) {
  Reader r{bytes, size, 0};
  ReadStruct s(&r);
  EncodedHeader again;
  if (!s.ok() || !ReadInfo(s.png(), s.info(), &again) || again.width != h.width ||
      again.height != h.height) {
    return false;
  }
  const size_t row = size_t(h.width) * 4;
  std::vector<png_bytep> rows(size_t(h.height));
  for (int y = 0; y < h.height; ++y) rows[y] = px + row * y;
  return ReadRows(s.png(), s.info(), rows.data(), row);
}

bool PngDecode(const uint8_t* bytes, size_t size, const EncodedHeader& h, uint8_t* px) {
  if (!PngDecodeStraight(bytes, size, h, px)) return false;
  const size_t row = size_t(h.width) * 4;
  if (!h.opaque) {
    for (size_t i = 0; i < row * h.height; i += 4) {
      const unsigned a = px[i + 3];
      if (a == 255) continue;
      // Premultiplies with rounding: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100.
      for (int c = 0; c < 3; ++c) px[i + c] = static_cast<uint8_t>((px[i + c] * a + 127) / 255);
    }
  }
  return true;
}

}  // namespace qvr::detail
