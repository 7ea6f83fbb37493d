// The progress sink of the installer download: the HTTP client's transfer calls OnProgress on
// its worker thread, and every change of the whole percentage is posted to the UI thread as
// event 3 (flag 1) with a ProgressResponse.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/base/qv_singleton.h"
#include "platform/win32.h"

#include <urlmon.h>

namespace pavoke::app {

class DownloadProgressCallback : public IBindStatusCallback {
 public:
  // The process's one sink, made on first use.
  static DownloadProgressCallback* getInstance() {
    return qvSingleton<DownloadProgressCallback>::getInstance();
  }

  // A download starts: its percentages are reported from the first again, even those that
  // equal where the last download stopped.
  void Reset() { last_percent_.store(0); }

  // The whole percentage of received/total in single precision, 0 while the total is
  // unknown; what OnProgress compares and posts.
  static int32_t Percentage(uint32_t total, uint32_t received);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
  // total and received are the transfer's expected and received byte counts.
  HRESULT STDMETHODCALLTYPE OnProgress(ULONG total, ULONG received, ULONG status,
                                       LPCWSTR text) override;
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

 private:
  friend class qvSingleton<DownloadProgressCallback>;
  DownloadProgressCallback() = default;
  virtual ~DownloadProgressCallback() = default;

  std::atomic<ULONG> refs_{1};
  std::atomic<int32_t> last_percent_{0};
};

}  // namespace pavoke::app
