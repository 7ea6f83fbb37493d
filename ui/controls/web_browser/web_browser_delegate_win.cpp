/*
 * Carries the browser's calls to the control through one pointer, browser_, and answers with a
 * constant once that pointer is null. The control clears the pointer in its destructor and then
 * gives up its own reference, so the object lasts until the browser has released the rest. For
 * QueryInterface and QueryService the control chooses the answer, but the reference behind it is
 * counted here. Several constants differ from the live answers: ShowUI, for instance, goes from
 * S_OK to S_FALSE.
 */
#include "ui/controls/web_browser/web_browser_delegate.h"

namespace UiLib {

// The control picks the face and counts it in its own com_refs_, which frees nothing; the
// reference that keeps this object alive is the one added here. IUnknown is not among the faces,
// so it is refused like an unknown id.
STDMETHODIMP CWebBrowserUIDelegate::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Once the control is gone no new face is given, not even one answered before; faces already
  // held keep working.
  if (browser_ == nullptr) return E_NOINTERFACE;
  const HRESULT hr = browser_->QueryInterface(iid, out);
  // The control hands out this object's faces: each is a reference to it.
  if (hr == S_OK && *out != nullptr) AddRef();
  return hr;
}

STDMETHODIMP_(ULONG) CWebBrowserUIDelegate::AddRef() { return ++refs_; }

// The count starts at 1 for the control. If the browser holds two faces it stands at 3, and the
// control's destructor brings it to 2, so the object stays until both are released.
STDMETHODIMP_(ULONG) CWebBrowserUIDelegate::Release() {
  // The result is kept in a local because refs_ is gone after the delete.
  const LONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP CWebBrowserUIDelegate::ShowContextMenu(DWORD id, POINT* at, IUnknown* target,
                                                    IDispatch* object) {
  return browser_ != nullptr ? browser_->ShowContextMenu(id, at, target, object) : S_FALSE;
}

STDMETHODIMP CWebBrowserUIDelegate::GetHostInfo(DOCHOSTUIINFO* info) {
  return browser_ != nullptr ? browser_->GetHostInfo(info) : E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUIDelegate::ShowUI(DWORD id, IOleInPlaceActiveObject* active,
                                           IOleCommandTarget* target, IOleInPlaceFrame* frame,
                                           IOleInPlaceUIWindow* doc) {
  return browser_ != nullptr ? browser_->ShowUI(id, active, target, frame, doc) : S_FALSE;
}

STDMETHODIMP CWebBrowserUIDelegate::HideUI() {
  return browser_ != nullptr ? browser_->HideUI() : S_FALSE;
}

STDMETHODIMP CWebBrowserUIDelegate::UpdateUI() {
  return browser_ != nullptr ? browser_->UpdateUI() : S_FALSE;
}

STDMETHODIMP CWebBrowserUIDelegate::EnableModeless(BOOL enable) {
  return browser_ != nullptr ? browser_->EnableModeless(enable) : E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUIDelegate::OnDocWindowActivate(BOOL activate) {
  return browser_ != nullptr ? browser_->OnDocWindowActivate(activate) : E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUIDelegate::OnFrameWindowActivate(BOOL activate) {
  return browser_ != nullptr ? browser_->OnFrameWindowActivate(activate) : E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUIDelegate::ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window,
                                                 BOOL frame) {
  return browser_ != nullptr ? browser_->ResizeBorder(border, window, frame) : E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUIDelegate::TranslateAccelerator(LPMSG msg, const GUID* group, DWORD id) {
  return browser_ != nullptr ? browser_->TranslateAccelerator(msg, group, id) : S_FALSE;
}

STDMETHODIMP CWebBrowserUIDelegate::GetOptionKeyPath(LPOLESTR* key, DWORD reserved) {
  return browser_ != nullptr ? browser_->GetOptionKeyPath(key, reserved) : E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUIDelegate::GetDropTarget(IDropTarget* target, IDropTarget** out) {
  return browser_ != nullptr ? browser_->GetDropTarget(target, out) : S_FALSE;
}

STDMETHODIMP CWebBrowserUIDelegate::GetExternal(IDispatch** out) {
  return browser_ != nullptr ? browser_->GetExternal(out) : S_FALSE;
}

STDMETHODIMP CWebBrowserUIDelegate::TranslateUrl(DWORD translate, LPWSTR url, LPWSTR* out) {
  if (browser_ != nullptr) return browser_->TranslateUrl(translate, url, out);
  // The out pointer is cleared as the control would do it, so a caller that looks at it despite
  // E_NOTIMPL finds null and not an old value.
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUIDelegate::FilterDataObject(IDataObject* object, IDataObject** out) {
  if (browser_ != nullptr) return browser_->FilterDataObject(object, out);
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}

BOOL CWebBrowserUIDelegate::IsDetached() {
  return browser_ != nullptr ? browser_->IsDetached() : TRUE;
}

STDMETHODIMP CWebBrowserUIDelegate::QueryService(REFGUID service, REFIID iid, void** out) {
  if (browser_ == nullptr) {
    if (out != nullptr) *out = nullptr;
    return E_NOINTERFACE;
  }
  // The service object is built with a plain pointer to this delegate and releases it once at its
  // end. Without the matching AddRef on success, that release would use up a reference belonging
  // to the control or the browser and could delete the delegate too early.
  const HRESULT hr = browser_->QueryService(service, iid, out);
  // Released by the service object when it ends.
  if (hr == S_OK) AddRef();
  return hr;
}

STDMETHODIMP CWebBrowserUIDelegate::QueryStatus(const GUID* group, ULONG count, OLECMD* cmds,
                                                OLECMDTEXT* text) {
  return browser_ != nullptr ? browser_->QueryStatus(group, count, cmds, text)
                             : OLECMDERR_E_NOTSUPPORTED;
}

STDMETHODIMP CWebBrowserUIDelegate::Exec(const GUID* group, DWORD id, DWORD options, VARIANT* in,
                                         VARIANT* out) {
  // With no control the out value is left as it came; the VARIANT_TRUE for a script error is
  // written by the control alone.
  return browser_ != nullptr ? browser_->Exec(group, id, options, in, out) : S_FALSE;
}

STDMETHODIMP CWebBrowserUIDelegate::GetTypeInfoCount(UINT* count) {
  return browser_ != nullptr ? browser_->GetTypeInfoCount(count) : S_FALSE;
}

STDMETHODIMP CWebBrowserUIDelegate::GetTypeInfo(UINT index, LCID lcid, ITypeInfo** out) {
  return browser_ != nullptr ? browser_->GetTypeInfo(index, lcid, out) : S_FALSE;
}

STDMETHODIMP CWebBrowserUIDelegate::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count,
                                                  LCID lcid, DISPID* ids) {
  // The ids are left unfilled in both cases, but the status changes from E_NOTIMPL to S_FALSE,
  // which SUCCEEDED() accepts.
  return browser_ != nullptr ? browser_->GetIDsOfNames(iid, names, count, lcid, ids) : S_FALSE;
}

STDMETHODIMP CWebBrowserUIDelegate::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags,
                                           DISPPARAMS* params, VARIANT* result, EXCEPINFO* error,
                                           UINT* arg_error) {
  return browser_ != nullptr
             ? browser_->Invoke(id, iid, lcid, flags, params, result, error, arg_error)
             : S_FALSE;
}

}  // namespace UiLib
