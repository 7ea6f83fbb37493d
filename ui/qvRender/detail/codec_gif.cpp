// GIF through giflib: the first frame, over a transparent logical screen.
#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "ui/qvRender/detail/codec.h"

namespace qvr::detail {

namespace {

// A cursor over bytes owned by the caller. The position never passes the size, so size - pos
// cannot wrap around.
struct Reader {
  const uint8_t* bytes;
  size_t size;
  size_t pos;
};

// giflib calls this whenever it needs input. At the end of the data it hands back a short count
// instead of failing itself: with 10 bytes, pos 8 and n 5, it copies 2 and returns 2.
int ReadBytes(GifFileType* gif, GifByteType* out, int n) {
  auto* r = static_cast<Reader*>(gif->UserData);
  const size_t want = n > 0 ? size_t(n) : 0;
  const size_t got = std::min(want, r->size - r->pos);
  std::memcpy(out, r->bytes + r->pos, got);
  r->pos += got;
  return static_cast<int>(got);
}

// Owns the giflib handle, which is null when opening failed. Copying is off because two owners
// would close the same handle twice. The Reader must outlive this object, since giflib keeps the
// pointer for later reads.
class GifFile {
 public:
  explicit GifFile(Reader* r) {
    int err = 0;
    gif_ = DGifOpen(r, ReadBytes, &err);
  }
  ~GifFile() {
    int err = 0;
    if (gif_) DGifCloseFile(gif_, &err);
  }
  GifFile(const GifFile&) = delete;
  GifFile& operator=(const GifFile&) = delete;
  GifFileType* get() const { return gif_; }

 private:
  GifFileType* gif_ = nullptr;
};

}  // namespace

bool GifHeader(const uint8_t* bytes, size_t size, EncodedHeader* out) {
  Reader r{bytes, size, 0};
  GifFile f(&r);
  if (!f.get()) return false;
  out->format = EncodedFormat::kGif;
  out->width = f.get()->SWidth;
  out->height = f.get()->SHeight;
  // Only the screen size has been read here, and a frame may leave pixels unpainted or
  // transparent.
  out->opaque = false;
  return true;
}

// Writes only the pixels the frame paints, so px must arrive already transparent. A failure
// partway leaves the rows drawn so far.
bool GifDecode(const uint8_t* bytes, size_t size, const EncodedHeader& h, uint8_t* px) {
  Reader r{bytes, size, 0};
  GifFile f(&r);
  GifFileType* gif = f.get();
  if (!gif || gif->SWidth != h.width || gif->SHeight != h.height) return false;
  // Colour indices run from 0 to 255, so -1 matches none of them.
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
    if (type == TERMINATE_RECORD_TYPE) return false;  // no frame at all
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) != GIF_OK) return false;
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        // Bit 0 of the flags says whether the index in ext[4] counts. A later graphics block
        // replaces an earlier one.
        transparent = (ext[1] & 1) ? ext[4] : -1;
      }
      // The remaining sub-blocks must be read before the next record can be; ext turns null after
      // the last.
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) != GIF_OK) return false;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) != GIF_OK) return false;
    const GifImageDesc& d = gif->Image;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || d.Width <= 0 || d.Height <= 0 || !WithinImageCaps(d.Width, d.Height)) return false;
    std::vector<GifPixelType> line(size_t(d.Width));
    // Interlaced frames store rows in four passes.
    static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    // For 10 interlaced rows this gives 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    std::vector<int> order;
    if (d.Interlace) {
      for (int p = 0; p < 4; ++p) {
        for (int y = kStart[p]; y < d.Height; y += kStep[p]) order.push_back(y);
      }
    } else {
      for (int y = 0; y < d.Height; ++y) order.push_back(y);
    }
    for (int y : order) {
      // Rows off the screen are decoded too, because the compressed data can only be read in
      // sequence.
      if (DGifGetLine(gif, line.data(), d.Width) != GIF_OK) return false;
      const int64_t sy = int64_t(d.Top) + y;
      if (sy < 0 || sy >= h.height) continue;
      uint8_t* row = px + size_t(sy) * h.width * 4;
      for (int x = 0; x < d.Width; ++x) {
        const int64_t sx = int64_t(d.Left) + x;
        const int index = line[x];
        if (sx < 0 || sx >= h.width || index == transparent || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        uint8_t* p = row + sx * 4;
        p[0] = c.Blue;
        p[1] = c.Green;
        p[2] = c.Red;
        p[3] = 255;
      }
    }
    return true;
  }
}

}  // namespace qvr::detail
