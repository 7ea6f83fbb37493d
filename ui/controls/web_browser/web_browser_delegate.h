// The delegate through which the browser holds the web browser host's callbacks.
#pragma once

#include <atomic>

#include "ui/controls/web_browser/web_browser.h"

namespace UiLib {

// What the browser holds of the control: it forwards every call while the control lives and
// answers fixed defaults after it is gone. It starts with the one reference the control holds.
class CWebBrowserUIDelegate : public IDocHostUIHandler,
                              public IServiceProvider,
                              public IOleCommandTarget,
                              public IDispatch {
 public:
  explicit CWebBrowserUIDelegate(CWebBrowserUI* browser) : browser_(browser) {}

  STDMETHOD(QueryInterface)(REFIID iid, void** out) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;

  STDMETHOD(ShowContextMenu)(DWORD id, POINT* at, IUnknown* target, IDispatch* object) override;
  STDMETHOD(GetHostInfo)(DOCHOSTUIINFO* info) override;
  STDMETHOD(ShowUI)
  (DWORD id, IOleInPlaceActiveObject* active, IOleCommandTarget* target, IOleInPlaceFrame* frame,
   IOleInPlaceUIWindow* doc) override;
  STDMETHOD(HideUI)() override;
  STDMETHOD(UpdateUI)() override;
  STDMETHOD(EnableModeless)(BOOL enable) override;
  STDMETHOD(OnDocWindowActivate)(BOOL activate) override;
  STDMETHOD(OnFrameWindowActivate)(BOOL activate) override;
  STDMETHOD(ResizeBorder)(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frame) override;
  STDMETHOD(TranslateAccelerator)(LPMSG msg, const GUID* group, DWORD id) override;
  STDMETHOD(GetOptionKeyPath)(LPOLESTR* key, DWORD reserved) override;
  STDMETHOD(GetDropTarget)(IDropTarget* target, IDropTarget** out) override;
  STDMETHOD(GetExternal)(IDispatch** out) override;
  STDMETHOD(TranslateUrl)(DWORD translate, LPWSTR url, LPWSTR* out) override;
  STDMETHOD(FilterDataObject)(IDataObject* object, IDataObject** out) override;

 protected:
  virtual ~CWebBrowserUIDelegate() = default;

 public:
  // The control's answer while it lives; true once it is gone.
  virtual BOOL IsDetached();

  STDMETHOD(QueryService)(REFGUID service, REFIID iid, void** out) override;

  STDMETHOD(QueryStatus)(const GUID* group, ULONG count, OLECMD* cmds, OLECMDTEXT* text) override;
  STDMETHOD(Exec)
  (const GUID* group, DWORD id, DWORD options, VARIANT* in, VARIANT* out) override;

  STDMETHOD(GetTypeInfoCount)(UINT* count) override;
  STDMETHOD(GetTypeInfo)(UINT index, LCID lcid, ITypeInfo** out) override;
  STDMETHOD(GetIDsOfNames)
  (REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  STDMETHOD(Invoke)
  (DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
   EXCEPINFO* error, UINT* arg_error) override;

  // The control lets go at its destruction; later calls get the defaults.
  void SetWebBrowser(CWebBrowserUI* browser) { browser_ = browser; }

 private:
  CWebBrowserUI* browser_;
  std::atomic<LONG> refs_{1};
};

}  // namespace UiLib
