/*
 * Fetches the bytes of image files for the GDI image loader through a replaceable function
 * pointer. ReadGdiResource resets both outputs and calls the current reader, which is
 * ReadPlainFile until SetGdiResourceReader installs another. ReadEngineResource tries the resource
 * lookup first and falls back to the plain file.
 */
#include "ui/qvRender/gdi/gdi_resource_reader.h"

#include <string>

#include "generated/settings.h"
#include "platform/win32.h"
#include "ui/UiLib/Core/resources/res_loader.h"

namespace UiLib {

namespace {

bool ReadPlainFile(const CUiString& name, float, std::vector<uint8_t>* bytes, float* variantScale) {
  HANDLE file = CreateFileW(name.GetData(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size = {};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
            // A file larger than the decoded-pixel cap is refused unread.
            static_cast<unsigned long long>(size.QuadPart) <= pavoke::settings::kImageMaxPixelBytes;
  if (ok) {
    bytes->resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // A short read counts as a failure too. By then the vector has been resized, so callers must
    // go by the return value, not by its size.
    ok = ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) &&
         read == bytes->size();
  }
  CloseHandle(file);
  if (!ok) return false;
  *variantScale = 1.0f;
  return true;
}

// Shared by the whole process and called without a null check, so the setter must keep it
// non-null.
GdiResourceReader g_reader = ReadPlainFile;

}  // namespace

void SetGdiResourceReader(GdiResourceReader reader) {
  g_reader = reader != nullptr ? reader : ReadPlainFile;
}

bool ReadEngineResource(const CUiString& name, float windowScale, std::vector<uint8_t>* bytes,
                        float* variantScale) {
  std::string found;
  // A resource found but empty counts as missing, and the plain file is tried.
  float scale = 1.0f;
  // Scale 0 asks for the screen's variant, as the canvas images do before the window has one.
  if (ReadResourceFile(name, false, windowScale, &found, &scale) && !found.empty()) {
    bytes->assign(found.begin(), found.end());
    *variantScale = scale;
    return true;
  }
  return ReadPlainFile(name, windowScale, bytes, variantScale);
}

bool ReadGdiResource(const CUiString& name, float windowScale, std::vector<uint8_t>* bytes,
                     float* variantScale) {
  bytes->clear();
  *variantScale = 1.0f;
  return g_reader(name, windowScale, bytes, variantScale);
}

}  // namespace UiLib
