/*
 * Creates the browser through the ActiveX host, then registers for keys, requests the home page
 * and advises the delegate as event sink; release undoes the registrations. The browser's calls
 * come in through the delegate, and each NavigateComplete2 event hands the delegate on to the new
 * document as its UI handler. web_browser_ is a counted reference that also marks whether a
 * browser is there: Navigate, the accelerators and the event sink check it. event_cookie_ ties an
 * Advise to its later Unadvise.
 */
#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/web_browser/detail/script_error_event.h"
#include "ui/controls/web_browser/web_browser.h"
#include "ui/controls/web_browser/web_browser_delegate.h"

namespace UiLib {

namespace {

using attribute_text::Is;
using attribute_text::IsTrue;

// The download manager service is asked for under the interface's own id.
const GUID& kDownloadManagerService = IID_IDownloadManager;

// The browser's downloads: none is fetched, and the browser shows no download dialog of its
// own. It holds the reference the delegate adds to itself for every service it hands out.
class DownloadRefuser final : public IDownloadManager {
 public:
  // Takes no reference itself: the delegate's QueryService adds it after the control has returned
  // S_OK.
  explicit DownloadRefuser(CWebBrowserUIDelegate* delegate) : delegate_(delegate) {}

  STDMETHOD(QueryInterface)(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // Unlike the control, this object does answer IUnknown, with the same pointer as for
    // IDownloadManager.
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDownloadManager)) {
      return E_NOINTERFACE;
    }
    *out = static_cast<IDownloadManager*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs_; }
  STDMETHOD_(ULONG, Release)() override {
    const LONG left = --refs_;
    if (left == 0) {
      // Pays back the reference added in the delegate's QueryService; this may be the delegate's
      // last one if the control has already gone.
      if (delegate_ != nullptr) delegate_->Release();
      delete this;
    }
    return left;
  }
  // S_OK tells the browser that the download is taken care of, while the moniker is simply
  // ignored.
  STDMETHOD(Download)
  (IMoniker*, IBindCtx*, DWORD, LONG, BINDINFO*, LPCOLESTR, LPCOLESTR, UINT) override {
    return S_OK;
  }

 private:
  CWebBrowserUIDelegate* delegate_;
  std::atomic<LONG> refs_{1};
};

}  // namespace

// The new delegate's count of 1 is the control's own reference, given back in the destructor.
CWebBrowserUI::CWebBrowserUI() : delegate_(new CWebBrowserUIDelegate(this)) {
  clsid_ = CLSID_WebBrowser;
}

CWebBrowserUI::~CWebBrowserUI() {
  // The browser may keep the delegate: from now on it answers without the control.
  delegate_->SetWebBrowser(nullptr);
  delegate_->Release();
  delegate_ = nullptr;
  // Works without the delegate: Unadvise needs only event_cookie_, and events that arrive
  // meanwhile meet a detached sink.
  ReleaseControl();
}

void* CWebBrowserUI::GetInterface(const char16_t* name) {
  if (Is(name, u"WebBrowser")) return this;
  return CActiveXUI::GetInterface(name);
}

void CWebBrowserUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (Is(name, u"homepage")) {
    SetHomePage(value);
  } else if (Is(name, u"autonavi")) {
    // The match is exact: "true" turns it on, while "TRUE" and "yes" turn it off.
    SetAutoNavigate(IsTrue(value));
  } else {
    CActiveXUI::SetAttribute(name, value);
  }
}

bool CWebBrowserUI::CreateControl() {
  // A browser made for an earlier CLSID is let go of whole: the ActiveX host's creation
  // reaches only this class's release, which keeps the object.
  ReleaseControl();
  // Has to follow this class's release, which still needs the OLE object to reach the connection
  // point and unadvise.
  CActiveXUI::ReleaseControl();
  if (!CActiveXUI::CreateControl()) return false;
  // Registered only after the host's creation, since that runs ReleaseControl, which would remove
  // the entry again.
  if (manager_ != nullptr) manager_->AddTranslateAccelerator(this);
  GetControl(IID_IWebBrowser2, reinterpret_cast<void**>(&web_browser_));
  // The request goes out before the sink is advised; web_browser_ must already be set, or Navigate
  // does nothing.
  if (auto_navigate_ && !home_page_.IsEmpty()) Navigate(home_page_.GetData());
  RegisterEventHandler(true);
  return true;
}

void CWebBrowserUI::ReleaseControl() {
  created_ = false;
  if (web_browser_ != nullptr) {
    web_browser_->Release();
    web_browser_ = nullptr;
  }
  if (manager_ != nullptr) manager_->RemoveTranslateAccelerator(this);
  // Comes after web_browser_ is cleared, which is fine because the browser is fetched anew from
  // the host.
  RegisterEventHandler(false);
}

void CWebBrowserUI::Navigate(const char16_t* url) {
  if (url == nullptr || web_browser_ == nullptr) return;
  VARIANT target;
  VariantInit(&target);
  V_VT(&target) = VT_BSTR;
  V_BSTR(&target) = SysAllocString(url);
  web_browser_->Navigate2(&target, nullptr, nullptr, nullptr, nullptr);
  // Frees the string allocated above, so the browser must not rely on it after Navigate2 returns.
  VariantClear(&target);
}

// Goes from the browser to its connection point container and on to the point for
// DWebBrowserEvents2, releasing each interface once the next is obtained. It asks the host for the
// browser because ReleaseControl has already cleared web_browser_ when it unadvises.
HRESULT CWebBrowserUI::RegisterEventHandler(bool advise) {
  IWebBrowser2* browser = nullptr;
  HRESULT hr = GetControl(IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
  if (FAILED(hr) || browser == nullptr) return hr;
  IConnectionPointContainer* container = nullptr;
  hr = browser->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  browser->Release();
  if (FAILED(hr) || container == nullptr) return hr;
  IConnectionPoint* point = nullptr;
  hr = container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point);
  container->Release();
  if (FAILED(hr) || point == nullptr) return hr;
  if (advise) {
    // A browser that asks the sink for the events' own interface is refused by QueryInterface and
    // has to settle for IDispatch.
    hr = point->Advise(static_cast<IDispatch*>(delegate_), &event_cookie_);
  } else {
    hr = point->Unadvise(event_cookie_);
    event_cookie_ = 0;
  }
  point->Release();
  return hr;
}

STDMETHODIMP CWebBrowserUI::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (IsEqualIID(iid, IID_IDocHostUIHandler)) {
    *out = static_cast<IDocHostUIHandler*>(delegate_);
  } else if (IsEqualIID(iid, IID_IDispatch)) {
    *out = static_cast<IDispatch*>(delegate_);
  } else if (IsEqualIID(iid, IID_IServiceProvider)) {
    *out = static_cast<IServiceProvider*>(delegate_);
  } else if (IsEqualIID(iid, IID_IOleCommandTarget)) {
    *out = static_cast<IOleCommandTarget*>(delegate_);
  }
  if (*out == nullptr) return E_NOINTERFACE;
  // Counts on the control only; the delegate's QueryInterface adds the reference that the caller
  // later releases.
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CWebBrowserUI::AddRef() { return ++com_refs_; }
STDMETHODIMP_(ULONG) CWebBrowserUI::Release() { return --com_refs_; }

STDMETHODIMP CWebBrowserUI::TranslateUrl(DWORD, LPWSTR, LPWSTR* out) {
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::FilterDataObject(IDataObject*, IDataObject** out) {
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::QueryService(REFGUID service, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Both the service and the interface must be the download manager's id; one match alone is
  // refused.
  if (!IsEqualGUID(service, kDownloadManagerService) || !IsEqualIID(iid, IID_IDownloadManager)) {
    return E_NOINTERFACE;
  }
  *out = static_cast<IDownloadManager*>(new DownloadRefuser(delegate_));
  return S_OK;
}

STDMETHODIMP CWebBrowserUI::Exec(const GUID* group, DWORD id, DWORD, VARIANT* in, VARIANT* out) {
  // A command id means something only within its group, so the group is checked first: a null or
  // foreign group gives OLECMDERR_E_UNKNOWNGROUP, another command of this group
  // OLECMDERR_E_NOTSUPPORTED.
  if (group == nullptr || !IsEqualGUID(*group, CGID_DocHostCommandHandler)) {
    return OLECMDERR_E_UNKNOWNGROUP;
  }
  if (id != OLECMDID_SHOWSCRIPTERROR) return OLECMDERR_E_NOTSUPPORTED;
  const HRESULT hr = web_browser::ReadScriptErrorEvent(in);
  // The answer is written even if reading the error failed, so the scripts run on either way; only
  // the returned status shows the failure. VariantClear frees what the caller's variant held, so
  // it must be initialised.
  if (out != nullptr) {
    VariantClear(out);
    V_VT(out) = VT_BOOL;
    V_BOOL(out) = VARIANT_TRUE;
  }
  return hr;
}

STDMETHODIMP CWebBrowserUI::GetTypeInfoCount(UINT* count) {
  if (count != nullptr) *count = 0;
  return E_NOTIMPL;
}

// The event arguments are never read or changed, so BeforeNavigate2 and NewWindow3 are
// acknowledged without being cancelled.
STDMETHODIMP CWebBrowserUI::Invoke(DISPID id, REFIID iid, LCID, WORD, DISPPARAMS*, VARIANT*,
                                   EXCEPINFO*, UINT*) {
  if (!IsEqualIID(iid, IID_NULL)) return E_INVALIDARG;
  switch (id) {
    case DISPID_COMMANDSTATECHANGE:
    case DISPID_STATUSTEXTCHANGE:
    case DISPID_BEFORENAVIGATE2:
    case DISPID_NAVIGATEERROR:
    case DISPID_NEWWINDOW3:
      return S_OK;
    case DISPID_NAVIGATECOMPLETE2: {
      // Each new document gets the delegate as its UI handler.
      IDispatch* document = nullptr;
      if (web_browser_ != nullptr) web_browser_->get_Document(&document);
      // No document is no error for the event: it is still answered with S_OK.
      if (document == nullptr) return S_OK;
      ICustomDoc* custom = nullptr;
      if (SUCCEEDED(document->QueryInterface(IID_ICustomDoc, reinterpret_cast<void**>(&custom))) &&
          custom != nullptr) {
        custom->SetUIHandler(static_cast<IDocHostUIHandler*>(delegate_));
        custom->Release();
      }
      document->Release();
      return S_OK;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

LRESULT CWebBrowserUI::TranslateAccelerator(MSG* msg) {
  if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return S_FALSE;
  if (web_browser_ == nullptr) return E_NOTIMPL;
  // Walks from the focused window up through its parents; the browser is asked only if
  // host_window_ is on that path. With the focus in the engine window itself, the walk ends at
  // null and the key stays with the engine.
  for (HWND window = ::GetFocus(); window != nullptr; window = ::GetParent(window)) {
    if (window != host_window_) continue;
    IOleInPlaceActiveObject* active = nullptr;
    if (FAILED(web_browser_->QueryInterface(IID_IOleInPlaceActiveObject,
                                            reinterpret_cast<void**>(&active))) ||
        active == nullptr) {
      return S_FALSE;
    }
    // The browser's own status decides: S_OK for F5 means the key is used up, S_FALSE for the
    // letter A lets it go on to the page.
    const HRESULT hr = active->TranslateAccelerator(msg);
    active->Release();
    return hr;
  }
  return S_FALSE;
}

}  // namespace UiLib
