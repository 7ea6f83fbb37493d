#include <cstring>

#include "ime/base/logging.h"
#include "ime/base/mmap.h"
#include "ime/base/util.h"
#include "ime/base/win_util_p.h"
#include "platform/win32.h"

namespace sorq {

bool Mmap::Open(const char* path) {
  Close();
  const std::u16string wide = Util::Utf8ToWide(std::string_view(path, std::strlen(path)));
  if (wide.empty()) return false;
  detail::ScopedHandle file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == nullptr) {
    LOG(ERROR) << "CreateFile() failed: " << path;
    return false;
  }
  // The system refuses to map an empty file, so an empty file fails here.
  detail::ScopedHandle mapping(
      CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (mapping.get() == nullptr) {
    LOG(ERROR) << "CreateFileMapping() failed: " << path;
    return false;
  }
  void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) {
    LOG(ERROR) << "MapViewOfFile() failed: " << path;
    return false;
  }
  data_ = static_cast<const char*>(view);
  // Only the low part: files of 4 GiB or more report their size modulo 2^32.
  size_ = GetFileSize(file.get(), nullptr);
  return true;
}

void Mmap::Close() {
  if (data_ != nullptr) UnmapViewOfFile(data_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace sorq
