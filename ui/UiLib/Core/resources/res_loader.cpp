/*
 * Finds a resource file by path and display scale and delivers its bytes in one shared buffer. A
 * request goes first to the engine loader, if the path carries the engine prefix, and then to the
 * application's loader with the full path. Each loader is tried with scale folders before the
 * plain path, and the buffer records the scale that matched. Every load reuses the same buffer, so
 * a caller must copy the bytes before the next one, as ReadResourceFile does.
 */
#include "ui/UiLib/Core/resources/res_loader.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "ui/UiLib/Core/base/dpi.h"

namespace UiLib {

namespace {

// Tried in this order, so a missing scale is replaced by the largest one available.
constexpr float kScaleSteps[] = {3.0f, 2.5f, 2.0f, 1.5f, 1.25f, 1.0f};
constexpr char16_t kEnginePrefix[] = u"lumo";

IResLoader* g_loader = nullptr;
IResLoader* g_engine_loader = nullptr;
const char16_t* g_engine_prefix = nullptr;

bool TryLoad(IResLoader* loader, const CUiString& path, float scale, ResourceBuffer* buffer) {
  if (!loader->Load(path, buffer)) return false;
  buffer->SetScale(scale);
  return true;
}

}  // namespace

// An equal size keeps the old contents; any other size discards them. Sizes below kInlineSize use
// the built-in array, and a failure leaves the buffer empty.
bool ResourceBuffer::Resize(int size) {
  if (size == size_) return true;
  Free();
  if (size < 0) return false;
  if (size >= kInlineSize) {
    data_ = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
    if (data_ == nullptr) {
      data_ = inline_;
      return false;
    }
  }
  size_ = size;
  return true;
}

void ResourceBuffer::Free() {
  if (data_ != inline_) delete[] data_;
  data_ = inline_;
  size_ = 0;
}

ResLoaderTKZ::ResLoaderTKZ(const void* bytes, size_t size) { Open(bytes, size); }

void ResLoaderTKZ::Open(const void* bytes, size_t size) {
  if (bytes == nullptr || size == 0) return;
  auto package = std::make_unique<zp::Package>(
      zp::PackageSource{zp::PackageSource::Kind::kMemory, bytes, nullptr, size});
  if (package->IsOpen()) package_ = std::move(package);
}

bool ResLoaderTKZ::Load(const CUiString& name, ResourceBuffer* buffer) {
  if (package_ == nullptr || buffer == nullptr) return false;
  uint32_t size = 0;
  if (!package_->GetFileInfo(name.GetData(), &size, nullptr, nullptr, nullptr, nullptr)) {
    return false;
  }
  // Sizes are ints in the buffer, so anything above 0x7FFFFFFF is refused before the cast could
  // turn it negative.
  if (size > 0x7FFFFFFFu || !buffer->Resize(static_cast<int>(size))) return false;
  zp::IReadFile* file = package_->OpenFile(name.GetData());
  if (file == nullptr) return false;
  // A damaged entry may deliver less than its recorded size: that is a miss, not a file.
  const uint32_t read = size > 0 ? file->Read(buffer->Data(), size) : 0;
  package_->CloseFile(file);
  return read == size;
}

void SetResLoader(IResLoader* loader) { g_loader = loader; }
IResLoader* GetResLoader() { return g_loader; }

void SetEngineResLoader(IResLoader* loader) {
  g_engine_loader = loader;
  g_engine_prefix = loader != nullptr ? kEnginePrefix : nullptr;
}

ResourceBuffer* GetResourceBuffer() {
  static ResourceBuffer buffer;
  return &buffer;
}

// With "lumo", n is 5: "lumo\theme.xml" gives "theme.xml", while "lumo\" alone is too short. An
// empty result means no engine path, and LoadScaledResource turns it into a miss.
CUiString StripEnginePrefix(const CUiString& path) {
  if (g_engine_prefix == nullptr) return CUiString();
  const CUiString prefix(g_engine_prefix);
  const int n = prefix.GetLength() + 1;
  if (path.GetLength() <= n) return CUiString();
  const char16_t separator = path.GetData()[n - 1];
  if ((separator != u'\\' && separator != u'/') || path.Left(n - 1) != prefix) return CUiString();
  return path.Mid(n);
}

CUiString MakeScaledResourcePath(float scale, const CUiString& path) {
  if (scale == 1.0f) return path;
  const int k = static_cast<int>(scale * 100.0f);
  const char* format = k % 10 != 0    ? "Res@%0.2fx\\"
                       : k % 100 != 0 ? "Res@%0.1fx\\"
                                      : "Res@%0.0fx\\";
  char folder[64];
  const int length = std::snprintf(folder, sizeof(folder), format, static_cast<double>(scale));
  CUiString result;
  for (int i = 0; i < length && i < static_cast<int>(sizeof(folder)) - 1; ++i) {
    result += static_cast<char16_t>(static_cast<unsigned char>(folder[i]));
  }
  result += path;
  return result;
}

ResourceBuffer* LoadScaledResource(IResLoader* loader, const CUiString& path, bool no_fallback,
                                   float scale) {
  if (loader == nullptr || path.IsEmpty()) return nullptr;
  if (scale == 0.0f) scale = CDPI::GetInstance()->GetScale();
  ResourceBuffer* buffer = GetResourceBuffer();
  if (TryLoad(loader, MakeScaledResourcePath(scale, path), scale, buffer)) return buffer;
  // For scale 1.25 the order is 1.25, 3, 2.5, 2, 1.5, then 1, which is the plain path. With
  // no_fallback only 1.25 and the plain path are tried, the latter reported as scale 1.
  if (!no_fallback) {
    for (float step : kScaleSteps) {
      if (step == scale) continue;
      if (TryLoad(loader, MakeScaledResourcePath(step, path), step, buffer)) return buffer;
    }
  }
  return TryLoad(loader, path, 1.0f, buffer) ? buffer : nullptr;
}

ResourceBuffer* LoadResourceFile(const CUiString& path, bool no_fallback, float scale) {
  if (g_engine_loader != nullptr) {
    if (ResourceBuffer* found =
            LoadScaledResource(g_engine_loader, StripEnginePrefix(path), no_fallback, scale)) {
      return found;
    }
  }
  return LoadScaledResource(g_loader, path, no_fallback, scale);
}

bool ReadResourceFile(const CUiString& path, bool no_fallback, float scale, std::string* bytes,
                      float* found_scale) {
  ResourceBuffer* found = LoadResourceFile(path, no_fallback, scale);
  if (found == nullptr) return false;
  if (bytes != nullptr) {
    bytes->assign(reinterpret_cast<const char*>(found->Data()), static_cast<size_t>(found->Size()));
  }
  if (found_scale != nullptr) *found_scale = found->GetScale();
  return true;
}

}  // namespace UiLib
