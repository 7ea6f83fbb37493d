/*
 * Keeps at most one resource package open for the whole process, read from a memory span or from a
 * file under the resource path, and closes the old one before opening the next.
 */
#include "ui/UiLib/Core/paint/paint_manager.h"

#include "platform/zip_io/zip_io_win.h"

namespace UiLib {

namespace {

constexpr char16_t kMemoryPackage[] = u"membuffer";

// Process-wide, touched on the UI thread only.
struct ZipPackage {
  CUiString resource_path;
  CUiString name;
  unzFile handle = nullptr;
};

ZipPackage& Package() {
  static auto* package = new ZipPackage();
  return *package;
}

void ClosePackage(ZipPackage& package) {
  if (package.handle != nullptr) unzClose(package.handle);
  package.handle = nullptr;
}

}  // namespace

CUiString CPaintManagerUI::GetResourcePath() { return Package().resource_path; }

CUiString CPaintManagerUI::GetResourceZip() { return Package().name; }

void* CPaintManagerUI::GetResourceZipHandle() { return Package().handle; }

void CPaintManagerUI::SetResourceZip(const void* buffer, unsigned size) {
  ZipPackage& package = Package();
  // The memory package is known by its name alone, so a further buffer is not opened while that
  // name stands.
  if (package.name == kMemoryPackage) return;
  ClosePackage(package);
  package.name = kMemoryPackage;
  // The stream keeps its own copy of the span.
  pavoke::platform::ZipMemory memory{static_cast<const uint8_t*>(buffer), size};
  zlib_filefunc64_def functions = pavoke::platform::ZipMemoryFunctions();
  package.handle = unzOpen2_64(&memory, &functions);
}

void CPaintManagerUI::SetResourceZip(const CUiString& name) {
  ZipPackage& package = Package();
  // After a failed open the handle is null, so asking for the same name again tries the file once
  // more.
  if (package.name == name && package.handle != nullptr) return;
  ClosePackage(package);
  package.name = name;
  // Joined with nothing in between, so resource_path has to end with its separator.
  const CUiString path = package.resource_path + name.GetData();
  zlib_filefunc64_def functions = pavoke::platform::Win32ZipFileFunctions();
  package.handle = unzOpen2_64(path.GetData(), &functions);
}

}  // namespace UiLib
