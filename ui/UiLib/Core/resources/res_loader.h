// Resource lookup: every file the engine shows is read by name from a resource package. The
// global loader serves the application's package; the engine loader serves the engine's own
// package, whose files are addressed under the folder "lumo\". A lookup prefers the copy made
// for the current DPI scale (folders such as "Res@2x\").
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ui/UiLib/Core/resources/res_package.h"
#include "ui/UiLib/Core/base/ui_string.h"

struct HINSTANCE__;

namespace UiLib {

// The process's one buffer that lookups read into. Sizes up to 8191 bytes use the inline
// storage, larger ones a heap block. Its bytes stay valid only until the next lookup.
class ResourceBuffer {
 public:
  static constexpr int kInlineSize = 8192;

  ResourceBuffer() = default;
  ResourceBuffer(const ResourceBuffer&) = delete;
  ResourceBuffer& operator=(const ResourceBuffer&) = delete;
  ~ResourceBuffer() { Free(); }

  // Resizing to the current size keeps the storage; any other size lets a heap block go.
  // False (and size 0) when a heap block cannot be had.
  bool Resize(int size);
  uint8_t* Data() { return data_; }
  int Size() const { return size_; }
  bool IsInline() const { return data_ == inline_; }
  float GetScale() const { return scale_; }
  void SetScale(float scale) { scale_ = scale; }

 private:
  void Free();

  uint8_t inline_[kInlineSize] = {};
  uint8_t* data_ = inline_;
  int size_ = 0;
  float scale_ = 1.0f;
};

class IResLoader {
 public:
  virtual ~IResLoader() = default;
  // Reads the whole named file into the buffer; false when it is not there.
  virtual bool Load(const CUiString& name, ResourceBuffer* buffer) = 0;
};

// A loader over a package kept as the Win32 resource "tkz" of a module.
class ResLoaderTKZ : public IResLoader {
 public:
#ifdef PAVOKE_WINELIB
  // A null module is the program itself. A missing resource, or one that is not a valid
  // package, leaves the loader without package: every lookup misses.
  ResLoaderTKZ(HINSTANCE__* module, int id);
#endif
  // Over package bytes that outlive the loader.
  ResLoaderTKZ(const void* bytes, size_t size);

  bool HasPackage() const { return package_ != nullptr; }
  // False also when the package delivers fewer bytes than the file's size (a damaged entry).
  bool Load(const CUiString& name, ResourceBuffer* buffer) override;

 private:
  void Open(const void* bytes, size_t size);

  std::unique_ptr<zp::Package> package_;
};

// Process-wide slots (UI thread only). Neither loader is owned here.
void SetResLoader(IResLoader* loader);
IResLoader* GetResLoader();
// Also sets the engine prefix "lumo"; null removes the engine loader.
void SetEngineResLoader(IResLoader* loader);
ResourceBuffer* GetResourceBuffer();

// The buffer holding the file, or null. A scale of 0 is the current DPI scale. The engine
// loader is asked first with the prefix stripped; on a miss the global loader is asked with
// the path as given. The result is overwritten by the next lookup.
ResourceBuffer* LoadResourceFile(const CUiString& path, bool no_fallback, float scale);
ResourceBuffer* LoadScaledResource(IResLoader* loader, const CUiString& path, bool no_fallback,
                                   float scale);
// The same lookup with the bytes copied out at once, so that later lookups cannot touch
// them. `found_scale` (may be null) gets the scale of the variant found.
bool ReadResourceFile(const CUiString& path, bool no_fallback, float scale, std::string* bytes,
                      float* found_scale);
// "Res@2x\" and the path for 2.0, "Res@1.5x\" for 1.5, "Res@1.25x\" for 1.25; 1.0 gives the
// path itself.
CUiString MakeScaledResourcePath(float scale, const CUiString& path);
// The path after "lumo\" or "lumo/" (case-sensitive), else an empty string.
CUiString StripEnginePrefix(const CUiString& path);

}  // namespace UiLib
