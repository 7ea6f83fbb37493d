// Any bytes as a resource package opened from memory; every entry that opens is read whole,
// then again from its middle in small pieces.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/UiLib/Core/resources/res_package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zp::Package package(zp::PackageSource{zp::PackageSource::Kind::kMemory, data, nullptr, size});
  if (!package.IsOpen()) return 0;
  char16_t name[300];
  std::vector<uint8_t> buffer;
  for (uint32_t i = 0; i < package.GetFileCount() && i < 64; ++i) {
    if (!package.GetFileInfoByIndex(i, name, 300, nullptr, nullptr, nullptr, nullptr, nullptr))
      continue;
    zp::IReadFile* file = package.OpenFile(name);
    if (file == nullptr) continue;
    // Sizes are bounded by the package: no entry inflates past 1032 times its bytes.
    buffer.resize(file->Size());
    file->Read(buffer.data(), file->Size());
    file->Seek(file->Size() / 3);
    uint8_t piece[97];
    while (file->Read(piece, sizeof piece) > 0) {
    }
    file->AvailableSize();
    package.CloseFile(file);
  }
  return 0;
}
