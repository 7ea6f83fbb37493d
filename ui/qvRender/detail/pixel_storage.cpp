/*
 * Holds pixel memory that is either allocated here and freed at the end, or borrowed and handed
 * back through a callback.
 */
#include "ui/qvRender/detail/pixel_storage.h"

#include <cstdlib>

namespace qvr::detail {

std::shared_ptr<PixelStorage> PixelStorage::Allocate(size_t bytes) {
  // Asking for at least one byte makes null mean failure, never an empty request.
  void* p = std::calloc(bytes ? bytes : 1, 1);
  if (!p) return nullptr;
  std::shared_ptr<PixelStorage> s(new PixelStorage());
  s->addr_ = p;
  s->owned_ = true;
  return s;
}

std::shared_ptr<PixelStorage> PixelStorage::Wrap(void* pixels, ReleaseProc release, void* context) {
  std::shared_ptr<PixelStorage> s(new PixelStorage());
  s->addr_ = pixels;
  s->release_ = release;
  s->context_ = context;
  return s;
}

PixelStorage::~PixelStorage() {
  if (owned_) std::free(addr_);
  if (release_) release_(addr_, context_);
}

}  // namespace qvr::detail
