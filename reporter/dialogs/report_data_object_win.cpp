/*
 * Implements the COM side of dragging files out: a data object that offers its paths as one
 * CF_HDROP list, an enumerator that announces this single format, and a drop source that decides
 * when the drag ends. A drop target asks for the format, then for the data, and gets a freshly
 * built memory block on each request. The three objects share one QueryInterface helper and count
 * their own references, deleting themselves at zero.
 */
#include "reporter/dialogs/report_data_object_win.h"

#include <cstring>

#include "reporter/dialogs/drop_files.h"

namespace pavoke::reporter {
namespace {

FORMATETC FileListFormat() { return {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// Answers to IUnknown and the object's one interface. Success adds a reference that the caller
// must release; an unknown interface nulls the output, as COM requires.
template <typename Self, typename Interface>
HRESULT Query(Self* self, REFIID iid, void** object, REFIID own) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, own)) {
    *object = static_cast<Interface*>(self);
    self->AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

}  // namespace

// The caller owns the block and must free it or pass it on.
HGLOBAL SharedBlock(const void* bytes, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size);
  if (block == nullptr) return nullptr;
  void* target = GlobalLock(block);
  if (target == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(target, bytes, size);
  GlobalUnlock(block);
  return block;
}

ReportDataObject::~ReportDataObject() {
  for (BSTR path : paths_) SysFreeString(path);
}

void ReportDataObject::AddPath(const std::u16string& path) {
  // The path is stored with its length, which GetData reads back with SysStringLen. If the
  // allocation fails the path is left out and path_count() does not grow.
  if (BSTR copy = SysAllocStringLen(W(path.c_str()), static_cast<UINT>(path.size()))) {
    paths_.push_back(copy);
  }
}

HRESULT ReportDataObject::QueryInterface(REFIID iid, void** object) {
  return Query<ReportDataObject, IDataObject>(this, iid, object, IID_IDataObject);
}
ULONG ReportDataObject::AddRef() { return ++references_; }
ULONG ReportDataObject::Release() {
  // Kept in a local because the member is gone once the object has deleted itself.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT ReportDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (format == nullptr || medium == nullptr || format->cfFormat != CF_HDROP) return E_INVALIDARG;
  std::vector<std::u16string> paths;
  for (BSTR path : paths_) paths.emplace_back(U(path), SysStringLen(path));
  const std::vector<uint8_t> block = BuildDropFiles(paths);
  HGLOBAL memory = SharedBlock(block.data(), block.size());
  if (memory == nullptr) return E_UNEXPECTED;
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = memory;
  // A null pUnkForRelease makes the receiver the owner: its ReleaseStgMedium frees the block, so
  // nothing here keeps the handle.
  medium->pUnkForRelease = nullptr;
  return S_OK;
}

HRESULT ReportDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

HRESULT ReportDataObject::QueryGetData(FORMATETC* format) {
  return format != nullptr && format->cfFormat == CF_HDROP ? S_OK : DV_E_FORMATETC;
}

HRESULT ReportDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) { return E_NOTIMPL; }
HRESULT ReportDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }

// The direction is not looked at. The new enumerator starts with one reference, which passes to
// the caller.
HRESULT ReportDataObject::EnumFormatEtc(DWORD, IEnumFORMATETC** formats) {
  if (formats == nullptr) return E_POINTER;
  *formats = new FormatEnumerator(0);
  return S_OK;
}

HRESULT ReportDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return E_NOTIMPL; }
HRESULT ReportDataObject::DUnadvise(DWORD) { return E_NOTIMPL; }
HRESULT ReportDataObject::EnumDAdvise(IEnumSTATDATA**) { return E_NOTIMPL; }

HRESULT FormatEnumerator::QueryInterface(REFIID iid, void** object) {
  return Query<FormatEnumerator, IEnumFORMATETC>(this, iid, object, IID_IEnumFORMATETC);
}
ULONG FormatEnumerator::AddRef() { return ++references_; }
ULONG FormatEnumerator::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT FormatEnumerator::Next(ULONG count, FORMATETC* formats, ULONG* fetched) {
  // COM lets fetched be null only when one element is asked for. A count of 0 is accepted here if
  // both pointers are given, and then yields S_OK with 0 fetched.
  const bool accepted =
      count != 0 ? (count == 1 || fetched != nullptr) : (formats != nullptr && fetched != nullptr);
  if (!accepted) return S_FALSE;
  ULONG copied = 0;
  // On a fresh enumerator Next(1) copies the format and returns S_OK, and the following Next(1)
  // returns S_FALSE. Next(5) copies one, reports 1 and returns S_FALSE, since fewer came than were
  // asked for.
  if (count != 0 && formats != nullptr && position_ == 0) {
    formats[0] = FileListFormat();
    position_ = 1;
    copied = 1;
  }
  if (fetched != nullptr) *fetched = copied;
  return copied == count ? S_OK : S_FALSE;
}

HRESULT FormatEnumerator::Skip(ULONG) { return S_FALSE; }

HRESULT FormatEnumerator::Reset() {
  position_ = 0;
  return S_OK;
}

HRESULT FormatEnumerator::Clone(IEnumFORMATETC** copy) {
  if (copy == nullptr) return E_POINTER;
  *copy = new FormatEnumerator(position_);
  return S_OK;
}

HRESULT ReportDropSource::QueryInterface(REFIID iid, void** object) {
  return Query<ReportDropSource, IDropSource>(this, iid, object, IID_IDropSource);
}
ULONG ReportDropSource::AddRef() { return ++references_; }
ULONG ReportDropSource::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT ReportDropSource::QueryContinueDrag(BOOL escape, DWORD key_state) {
  // Cancelling is tested first, so Escape or the right button wins even when the left button is
  // released at the same moment.
  if (escape || (key_state & MK_RBUTTON) != 0) return DRAGDROP_S_CANCEL;
  // The high bit of GetKeyState is set while the key is down; a clear bit means the button was
  // released, which is the drop.
  if ((GetKeyState(VK_LBUTTON) & 0x8000) == 0) return DRAGDROP_S_DROP;
  return S_OK;
}

HRESULT ReportDropSource::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }

}  // namespace pavoke::reporter
