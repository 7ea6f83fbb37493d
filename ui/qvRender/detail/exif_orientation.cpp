#include "ui/qvRender/exif_orientation.h"

#include <cstring>

namespace qvr {

namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;

// The orientation in one TIFF block (the APP1 payload after "Exif\0\0"), or 1.
int FromTiff(const uint8_t* t, size_t n) {
  if (n < 8) return 1;
  bool little;
  if (std::memcmp(t, "II", 2) == 0) {
    little = true;
  } else if (std::memcmp(t, "MM", 2) == 0) {
    little = false;
  } else {
    return 1;
  }
  auto u16 = [&](size_t at) -> uint32_t {
    return little ? t[at] | t[at + 1] << 8 : t[at] << 8 | t[at + 1];
  };
  auto u32 = [&](size_t at) -> uint32_t {
    return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
  };
  if (u16(2) != 42) return 1;
  const uint32_t ifd = u32(4);
  if (ifd > n - 2) return 1;
  const uint32_t count = u16(ifd);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t e = size_t(ifd) + 2 + size_t(i) * 12;
    if (e + 12 > n) return 1;
    if (u16(e) != kOrientationTag) continue;
    if (u16(e + 2) != kShortType || u32(e + 4) != 1) return 1;
    const uint32_t v = u16(e + 8);
    return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
  }
  return 1;
}

}  // namespace

int ReadExifOrientation(const void* bytes, size_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  if (!p || size < 4 || p[0] != 0xFF || p[1] != 0xD8) return 1;
  size_t pos = 2;
  // Marker segments up to the first scan; each is FF xx and a big-endian length that counts
  // itself.
  while (pos + 4 <= size) {
    if (p[pos] != 0xFF) return 1;
    const uint8_t marker = p[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return 1;  // start of scan, end of image
    const size_t len = size_t(p[pos + 2]) << 8 | p[pos + 3];
    if (len < 2 || len > size - pos - 2) return 1;
    const uint8_t* body = p + pos + 4;
    const size_t bodyLen = len - 2;
    if (marker == 0xE1 && bodyLen >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0) {
      return FromTiff(body + 6, bodyLen - 6);
    }
    pos += 2 + len;
  }
  return 1;
}

}  // namespace qvr
