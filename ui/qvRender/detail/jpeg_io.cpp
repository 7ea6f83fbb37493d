// JPEG through libjpeg-turbo. libjpeg reports errors through the error manager, which jumps
// back here; nothing with a destructor lives between setjmp and the calls that may jump.
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <vector>

#include "ui/qvRender/detail/jpeg_io.h"

namespace qvr::detail {

namespace {

// A progressive file may hold scan after scan over the same pixels; this many is plenty for
// any real file and keeps a crafted one from taking minutes.
constexpr int kMaxScans = 500;

// pub must stay the first member: libjpeg only knows a jpeg_error_mgr pointer, and OnError casts
// it back to reach the jump buffer.
struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void OnError(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
// Dropping warnings means that damage libjpeg can work around does not stop the decode; only fatal
// errors reach OnError.
void OnMessage(j_common_ptr, int) {}
void OnOutput(j_common_ptr) {}

// libjpeg calls this repeatedly while it decodes. Scan 500 still passes and scan 501 ends the
// decode as an error.
void OnProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->is_decompressor && d->input_scan_number > kMaxScans) OnError(cinfo);
}

// Holds the libjpeg state outside the functions that call setjmp, so its destructor runs normally
// after a jump. info points into err and progress of the same object, so it must not be copied or
// moved.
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

// Reads the header only. The jump target dies when this returns, so any later libjpeg call that
// can fail needs a setjmp of its own, as in ReadLines.
bool Open(Decompress* d, const uint8_t* bytes, size_t size, int32_t* w, int32_t* h) {
  if (setjmp(d->err.jump)) return false;
  jpeg_create_decompress(&d->info);
  d->created = true;
  // Must follow jpeg_create_decompress, which zeroes the struct apart from the error manager and
  // client data.
  d->info.progress = &d->progress;
  // The bytes are not copied and must stay valid until the last row has been read.
  jpeg_mem_src(&d->info, bytes, static_cast<unsigned long>(size));
  if (jpeg_read_header(&d->info, TRUE) != JPEG_HEADER_OK) return false;
  *w = static_cast<int32_t>(d->info.image_width);
  *h = static_cast<int32_t>(d->info.image_height);
  return true;
}

// Needs a Decompress that Open has accepted. px takes height rows of width * 4 bytes without
// padding, and cmykRow one such row.
bool ReadLines(Decompress* d, int32_t width, int32_t height, uint8_t* px, uint8_t* cmykRow) {
  if (setjmp(d->err.jump)) return false;
  jpeg_decompress_struct& c = d->info;
  const bool cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
  // libjpeg turns YCCK into CMYK but neither into RGB, so those files are converted by hand below.
  c.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&c);
  // Checked before the first write: the rows must match the size px was allocated for, at four
  // bytes a pixel.
  if (int32_t(c.output_width) != width || int32_t(c.output_height) != height ||
      c.output_components != 4) {
    return false;
  }
  const size_t row = size_t(width) * 4;
  while (c.output_scanline < c.output_height) {
    // Worked out before the read, because jpeg_read_scanlines advances output_scanline.
    uint8_t* dst = px + row * c.output_scanline;
    JSAMPROW line = cmyk ? cmykRow : dst;
    if (jpeg_read_scanlines(&c, &line, 1) != 1) return false;
    if (!cmyk) continue;
    // Files with an Adobe marker store CMYK inverted, as Photoshop writes them.
    const bool inverted = c.saw_Adobe_marker;
    for (int x = 0; x < width; ++x) {
      unsigned v[4];
      // After this v holds light rather than ink, 255 meaning no ink. Plain C 0, M 255, Y 255, K 0
      // gives 255, 0, 0, 255, so the products below yield red 255, green 0, blue 0.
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

bool JpegReadSize(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height) {
  Decompress d;
  return Open(&d, bytes, size, width, height);
}

bool JpegDecodeBgra(const uint8_t* bytes, size_t size, int32_t width, int32_t height, uint8_t* px) {
  Decompress d;
  int32_t w = 0, h = 0;
  // The caller sized px from an earlier read of the header, so a different size now is refused.
  if (!Open(&d, bytes, size, &w, &h) || w != width || h != height) return false;
  // Allocated here and not in ReadLines, where a jump would skip the vector's destructor.
  std::vector<uint8_t> cmykRow(size_t(width) * 4);
  return ReadLines(&d, width, height, px, cmykRow.data());
}

namespace {

struct CompressError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};
void CompressOnError(j_common_ptr c) { longjmp(reinterpret_cast<CompressError*>(c->err)->jump, 1); }

// mem and memSize point at the caller's variables, so the caller can still free the buffer after a
// jump.
bool Compress(jpeg_compress_struct* c, CompressError* err, const uint8_t* px, size_t rowBytes,
              int32_t width, int32_t height, int quality, unsigned char** mem,
              unsigned long* memSize) {
  if (setjmp(err->jump)) return false;
  jpeg_create_compress(c);
  jpeg_mem_dest(c, mem, memSize);
  c->image_width = width;
  c->image_height = height;
  c->input_components = 4;
  c->in_color_space = JCS_EXT_BGRX;
  // Picks the file's settings from in_color_space, so that has to be set first; the quality comes
  // after, or the defaults would replace it.
  jpeg_set_defaults(c);
  jpeg_set_quality(c, quality, TRUE);
  jpeg_start_compress(c, TRUE);
  while (c->next_scanline < c->image_height) {
    // The cast only satisfies libjpeg's signature; the rows are read, not written.
    JSAMPROW row = const_cast<uint8_t*>(px + rowBytes * c->next_scanline);
    jpeg_write_scanlines(c, &row, 1);
  }
  // Flushes the last bytes and stores the final buffer and length in mem and memSize, which are
  // not complete before this.
  jpeg_finish_compress(c);
  return true;
}

}  // namespace

bool JpegEncodeBgrx(const uint8_t* px, size_t rowBytes, int32_t width, int32_t height, int quality,
                    std::vector<uint8_t>* out) {
  // Zeroed so that jpeg_destroy_compress is harmless even when creation itself failed.
  jpeg_compress_struct c{};
  CompressError err{};
  c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = CompressOnError;
  err.pub.output_message = OnOutput;
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  const bool ok = Compress(&c, &err, px, rowBytes, width, height, quality, &mem, &memSize);
  jpeg_destroy_compress(&c);
  if (ok) out->assign(mem, mem + memSize);
  // libjpeg allocates the buffer with malloc and leaves it to the caller; after an early failure
  // it is null, which free accepts.
  std::free(mem);
  return ok;
}

}  // namespace qvr::detail
