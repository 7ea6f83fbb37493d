/*
 * Turns the transfer's byte counts into whole percentages and posts one event per change, with the
 * last percentage kept in an atomic.
 */
#include "app/windows/download_progress.h"

#include "app/event/event_center.h"
#include "app/http_client/http_client.h"

namespace pavoke::app {

// Truncates: 199 of 200 bytes is 99.5 and gives 99.
int32_t DownloadProgressCallback::Percentage(uint32_t total, uint32_t received) {
  if (total == 0) return 0;
  return static_cast<int32_t>(static_cast<float>(received) / static_cast<float>(total) * 100.0f);
}

HRESULT DownloadProgressCallback::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IBindStatusCallback)) {
    *out = static_cast<IBindStatusCallback*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG DownloadProgressCallback::AddRef() { return ++refs_; }

// The count starts at 1, so matched AddRef and Release calls never delete the sink. The result is
// kept in a local because the member is gone after the delete.
ULONG DownloadProgressCallback::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT DownloadProgressCallback::OnProgress(ULONG total, ULONG received, ULONG, LPCWSTR) {
  if (received == 0) return S_OK;
  const int32_t percent = Percentage(total, received);
  // Stores and compares in one step: of 1000 bytes, 250 posts 25, 255 is dropped and 265 posts 26.
  // After Reset, an unknown total yields 0 and posts nothing.
  if (last_percent_.exchange(percent) == percent) return S_OK;
  // The response travels with the event as a raw pointer and is not freed here.
  auto* response = new ProgressResponse();
  response->percent = percent;
  EventCenter::getInstance()->postEvent(EventRecord{kEventDownloadProgress, 1, response});
  return S_OK;
}

}  // namespace pavoke::app
