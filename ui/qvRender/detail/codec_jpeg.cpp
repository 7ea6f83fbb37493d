// JPEG through libjpeg-turbo. libjpeg reports errors through the error manager, which jumps
// back here; nothing with a destructor lives between setjmp and the calls that may jump.
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <vector>

#include "ui/qvRender/detail/codec.h"

namespace qvr::detail {

namespace {

// A progressive file may hold scan after scan over the same pixels; this many is plenty for
// any real file and keeps a crafted one from taking minutes.
constexpr int kMaxScans = 500;

struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void OnError(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void OnMessage(j_common_ptr, int) {}
void OnOutput(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->is_decompressor && d->input_scan_number > kMaxScans) OnError(cinfo);
}

class Decompress {
 public:
  Decompress() {
    info.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    err.pub.output_message = OnOutput;
    progress.progress_monitor = OnProgress;
  }
  ~Decompress() {
    if (created) jpeg_destroy_decompress(&info);
  }
  jpeg_decompress_struct info{};
  ErrorManager err{};
  jpeg_progress_mgr progress{};
  bool created = false;
};

bool Open(Decompress* d, const uint8_t* bytes, size_t size, EncodedHeader* out) {
  if (setjmp(d->err.jump)) return false;
  jpeg_create_decompress(&d->info);
  d->created = true;
  d->info.progress = &d->progress;
  jpeg_mem_src(&d->info, bytes, static_cast<unsigned long>(size));
  if (jpeg_read_header(&d->info, TRUE) != JPEG_HEADER_OK) return false;
  out->format = EncodedFormat::kJpeg;
  out->width = static_cast<int32_t>(d->info.image_width);
  out->height = static_cast<int32_t>(d->info.image_height);
  out->opaque = true;
  return true;
}

bool ReadLines(Decompress* d, const EncodedHeader& h, uint8_t* px, uint8_t* cmykRow) {
  if (setjmp(d->err.jump)) return false;
  jpeg_decompress_struct& c = d->info;
  const bool cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
  c.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&c);
  if (int32_t(c.output_width) != h.width || int32_t(c.output_height) != h.height ||
      c.output_components != 4) {
    return false;
  }
  const size_t row = size_t(h.width) * 4;
  while (c.output_scanline < c.output_height) {
    uint8_t* dst = px + row * c.output_scanline;
    JSAMPROW line = cmyk ? cmykRow : dst;
    if (jpeg_read_scanlines(&c, &line, 1) != 1) return false;
    if (!cmyk) continue;
    // Files with an Adobe marker store CMYK inverted, as Photoshop writes them.
    const bool inverted = c.saw_Adobe_marker;
    for (int x = 0; x < h.width; ++x) {
      unsigned v[4];
      for (int i = 0; i < 4; ++i) v[i] = inverted ? line[x * 4 + i] : 255 - line[x * 4 + i];
      dst[x * 4 + 0] = static_cast<uint8_t>(v[2] * v[3] / 255);
      dst[x * 4 + 1] = static_cast<uint8_t>(v[1] * v[3] / 255);
      dst[x * 4 + 2] = static_cast<uint8_t>(v[0] * v[3] / 255);
      dst[x * 4 + 3] = 255;
    }
  }
  return true;
}

}  // namespace

bool JpegHeader(const uint8_t* bytes, size_t size, EncodedHeader* out) {
  Decompress d;
  return Open(&d, bytes, size, out);
}

bool JpegDecode(const uint8_t* bytes, size_t size, const EncodedHeader& h, uint8_t* px) {
  Decompress d;
  EncodedHeader again;
  if (!Open(&d, bytes, size, &again) || again.width != h.width || again.height != h.height) {
    return false;
  }
  std::vector<uint8_t> cmykRow(size_t(h.width) * 4);
  return ReadLines(&d, h, px, cmykRow.data());
}

}  // namespace qvr::detail
