// Where an image's EXIF orientation comes from: the orientation tag of a JPEG's own APP1
// ("Exif") segment, ready for Image::applyOrigin.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvr {

// 1 to 8 as the file says; 1 (as stored) for anything else: not a JPEG, no EXIF segment,
// no orientation tag, a value outside 1 to 8, or a segment cut short.
int ReadExifOrientation(const void* bytes, size_t size);

}  // namespace qvr
