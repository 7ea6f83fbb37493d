// The encoded bytes behind a lazily decoded image, with the pixels once decoded.
#pragma once

#include <memory>

#include "ui/qvRender/data.h"
#include "ui/qvRender/detail/codec.h"

namespace qvr::detail {

struct EncodedSource {
  std::shared_ptr<Data> data;
  EncodedHeader header;
  // Filled by the first decode that may cache; images on the UI thread only, so unlocked.
  mutable std::shared_ptr<const RasterImage> decoded;
  mutable bool failed = false;
};

}  // namespace qvr::detail
