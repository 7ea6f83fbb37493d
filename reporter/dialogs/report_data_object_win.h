// The OLE objects of dragging report files out of the dialog: the data object that hands them
// out as a CF_HDROP file list, its format enumerator and the drop source.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "reporter/logger/windows_text.h"

namespace pavoke::reporter {

// Lives on the heap under COM reference counting. The paths are added before the drag begins, and
// GetData turns the current list into a new block on each call.
class ReportDataObject : public IDataObject {
 public:
  ReportDataObject() = default;
  // Copies the path, so the caller's string need not outlive the call.
  void AddPath(const std::u16string& path);
  size_t path_count() const { return paths_.size(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink,
                                    DWORD* connection) override;
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) override;
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** advise) override;

 private:
  // Private, so that Release is the way to destroy the object; it cannot be a local variable or be
  // deleted from outside.
  virtual ~ReportDataObject();
  // Starts at 1: the creator holds the first reference and must release it.
  std::atomic<ULONG> references_{1};
  // Owned strings, freed by the destructor.
  std::vector<BSTR> paths_;
};

// Enumerates exactly one format, so its whole state is whether that format has been handed out.
class FormatEnumerator : public IEnumFORMATETC {
 public:
  // Clone passes its own position, so a copy continues where the original stands.
  explicit FormatEnumerator(ULONG position = 0) : position_(position) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Next(ULONG count, FORMATETC* formats, ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** copy) override;

 private:
  virtual ~FormatEnumerator() = default;
  // The creator's reference, given to the caller by EnumFormatEtc and Clone.
  std::atomic<ULONG> references_{1};
  // 0 before the format was returned, 1 after; Reset puts it back to 0.
  ULONG position_;
};

// Holds no drag state of its own: OLE calls it during the drag, and it decides from the keys and
// buttons alone.
class ReportDropSource : public IDropSource {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD key_state) override;
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override;

 private:
  virtual ~ReportDropSource() = default;
  // Counts from the creator's reference, which the creator releases after the drag.
  std::atomic<ULONG> references_{1};
};

// A zero-filled movable, shareable block holding `bytes`; null when it cannot be allocated.
HGLOBAL SharedBlock(const void* bytes, size_t size);

}  // namespace pavoke::reporter
