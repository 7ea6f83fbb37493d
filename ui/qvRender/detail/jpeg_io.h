// libjpeg-turbo behind plain types: its headers declare INT32 and boolean unlike the
// Windows headers, so no file that sees one may see the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qvr::detail {

bool JpegReadSize(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height);
// Fills width x height pixels of BGRA (alpha 255); false on any error.
bool JpegDecodeBgra(const uint8_t* bytes, size_t size, int32_t width, int32_t height, uint8_t* px);
// Rows of BGRX pixels, the fourth byte ignored; quality 0..100.
bool JpegEncodeBgrx(const uint8_t* px, size_t rowBytes, int32_t width, int32_t height, int quality,
                    std::vector<uint8_t>* out);

}  // namespace qvr::detail
