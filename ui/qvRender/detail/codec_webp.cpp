// WebP through libwebp: still images only; an animated file is not taken.
#include <webp/decode.h>

#include "ui/qvRender/detail/codec.h"

namespace qvr::detail {

// Fills the header from the stream's features without decoding pixels.
bool WebpHeader(const uint8_t* bytes, size_t size, EncodedHeader* out) {
  WebPBitstreamFeatures f;
  if (WebPGetFeatures(bytes, size, &f) != VP8_STATUS_OK || f.has_animation) return false;
  out->format = EncodedFormat::kWebp;
  out->width = f.width;
  out->height = f.height;
  out->opaque = !f.has_alpha;
  return true;
}

bool WebpDecode(const uint8_t* bytes, size_t size, const EncodedHeader& h, uint8_t* px) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return false;
  // The size is checked again because the output buffer below is described from h, not from the
  // stream.
  if (WebPGetFeatures(bytes, size, &config.input) != VP8_STATUS_OK ||
      config.input.width != h.width || config.input.height != h.height ||
      config.input.has_animation) {
    return false;
  }
  // bgrA: premultiplied BGRA, written straight into the pixels.
  config.output.colorspace = MODE_bgrA;
  // Makes libwebp write into px, and keeps WebPFreeDecBuffer from freeing the caller's memory.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = px;
  config.output.u.RGBA.stride = h.width * 4;
  // Gives libwebp the buffer's full size, so it can refuse output that would not fit.
  config.output.u.RGBA.size = size_t(h.width) * 4 * size_t(h.height);
  const bool ok = WebPDecode(bytes, size, &config) == VP8_STATUS_OK;
  WebPFreeDecBuffer(&config.output);
  return ok;
}

}  // namespace qvr::detail
