// The web browser host: the ActiveX host preset to the system's browser control. It can open
// a home page once the browser exists, passes key accelerators to the browser while the focus
// is in the browser's windows, makes itself the document's UI handler and answers the
// browser's script-error command so that no error dialog is shown. The browser holds its
// callbacks through a separate delegate that outlives the control.
#pragma once

#include <atomic>

#include "ui/controls/activex/activex.h"
#include "ui/controls/web_browser/detail/browser_headers.h"

namespace UiLib {

class CWebBrowserUIDelegate;

class CWebBrowserUI : public CActiveXUI,
                      public IDocHostUIHandler,
                      public IServiceProvider,
                      public IOleCommandTarget,
                      public IDispatch,
                      public ITranslateAccelerator {
 public:
  CWebBrowserUI();
  ~CWebBrowserUI() override;

  const char16_t* GetClass() const override { return u"WebBrowserUI"; }
  void* GetInterface(const char16_t* name) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  // Leaves the OLE object to the ActiveX host: it unhooks the browser and its events only.
  void ReleaseControl() override;
  bool CreateControl() override;
  // False while the control lives; the delegate answers true once it is gone.
  virtual BOOL IsDetached() { return FALSE; }

  // Nothing happens for a null text or before the browser exists.
  void Navigate(const char16_t* url);
  // Advises (or unadvises) the delegate as the sink of the browser's events; the last status.
  HRESULT RegisterEventHandler(bool advise);
  void SetHomePage(const char16_t* url) { home_page_ = url; }
  const CUiString& GetHomePage() const { return home_page_; }
  void SetAutoNavigate(bool on) { auto_navigate_ = on; }
  bool IsAutoNavigate() const { return auto_navigate_; }
  // The browser, or null before creation; no reference is added.
  IWebBrowser2* GetWebBrowser2() const { return web_browser_; }
  CWebBrowserUIDelegate* GetDelegate() const { return delegate_; }

  // The faces answer the delegate's faces, so every reference the browser holds is the
  // delegate's; the control's own count never deletes it. IUnknown is refused.
  STDMETHOD(QueryInterface)(REFIID iid, void** out) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;

  // IDocHostUIHandler.
  STDMETHOD(ShowContextMenu)(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_FALSE; }
  STDMETHOD(GetHostInfo)(DOCHOSTUIINFO*) override { return E_NOTIMPL; }
  STDMETHOD(ShowUI)
  (DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
   IOleInPlaceUIWindow*) override {
    return S_OK;
  }
  STDMETHOD(HideUI)() override { return S_OK; }
  STDMETHOD(UpdateUI)() override { return S_OK; }
  STDMETHOD(EnableModeless)(BOOL) override { return E_NOTIMPL; }
  STDMETHOD(OnDocWindowActivate)(BOOL) override { return E_NOTIMPL; }
  STDMETHOD(OnFrameWindowActivate)(BOOL) override { return E_NOTIMPL; }
  STDMETHOD(ResizeBorder)(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return E_NOTIMPL; }
  STDMETHOD(TranslateAccelerator)(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
  STDMETHOD(GetOptionKeyPath)(LPOLESTR*, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(GetDropTarget)(IDropTarget*, IDropTarget**) override { return S_FALSE; }
  STDMETHOD(GetExternal)(IDispatch**) override { return S_FALSE; }
  STDMETHOD(TranslateUrl)(DWORD, LPWSTR, LPWSTR* out) override;
  STDMETHOD(FilterDataObject)(IDataObject*, IDataObject** out) override;

  // IServiceProvider: the download manager only. Reached through the delegate, which adds to
  // itself the reference that the service object gives back when it ends.
  STDMETHOD(QueryService)(REFGUID service, REFIID iid, void** out) override;

  // IOleCommandTarget: the script-error command of the document host.
  STDMETHOD(QueryStatus)(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override {
    return OLECMDERR_E_NOTSUPPORTED;
  }
  STDMETHOD(Exec)
  (const GUID* group, DWORD id, DWORD options, VARIANT* in, VARIANT* out) override;

  // IDispatch: the sink of the browser's events.
  STDMETHOD(GetTypeInfoCount)(UINT* count) override;
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)
  (DISPID id, REFIID iid, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

  // ITranslateAccelerator: keys, while the focus is in the host window's tree.
  LRESULT TranslateAccelerator(MSG* msg) override;

 private:
  CWebBrowserUIDelegate* delegate_;
  IWebBrowser2* web_browser_ = nullptr;
  std::atomic<LONG> com_refs_{0};
  DWORD event_cookie_ = 0;
  CUiString home_page_;
  bool auto_navigate_ = false;
};

}  // namespace UiLib
