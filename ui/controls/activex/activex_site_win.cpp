/*
 * Implements the host side of an embedded OLE control: the site it calls back, the frame it sees,
 * a one-object enumerator and the child window for windowed controls. Activation enters through
 * OnInPlaceActivateEx, which settles between windowless and windowed, sets the owner's
 * host_window_ and hands over the rectangle. Drawing, capture, focus and invalidation calls then
 * work on that host window. The child window goes the other way and turns focus and mouse
 * activation into OLE verbs. OnInPlaceDeactivateEx releases the in-place object and destroys the
 * child window.
 */
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/activex/activex.h"
#include "ui/controls/activex/detail/activex_site.h"

namespace UiLib::activex {

// The window is destroyed before its object is deleted, because the CWindowWnd destructor only
// unbinds. A null handle means the window has gone already, for instance together with its parent.
// As the object is deleted here, it must not delete itself in its final message.
CActiveXCtrl::~CActiveXCtrl() {
  if (window_ != nullptr) {
    if (window_->GetHWND() != nullptr) ::DestroyWindow(window_->GetHWND());
    delete window_;
  }
  if (site_object_ != nullptr) site_object_->Release();
  if (view_object_ != nullptr) view_object_->Release();
  if (in_place_object_ != nullptr) in_place_object_->Release();
}

// Each cast picks the base whose function table the caller expects; returning plain `this` would
// hand out the wrong table for some of them. IID_IUnknown always yields the same base, as COM
// identity requires.
STDMETHODIMP CActiveXCtrl::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IOleInPlaceSite ||
      iid == IID_IOleInPlaceSiteEx || iid == IID_IOleInPlaceSiteWindowless) {
    *out = static_cast<IOleInPlaceSiteWindowless*>(this);
  } else if (iid == IID_IOleClientSite) {
    *out = static_cast<IOleClientSite*>(this);
  } else if (iid == IID_IOleControlSite) {
    *out = static_cast<IOleControlSite*>(this);
  } else if (iid == IID_IObjectWithSite) {
    *out = static_cast<IObjectWithSite*>(this);
  } else if (iid == IID_IOleContainer) {
    *out = static_cast<IOleContainer*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CActiveXCtrl::AddRef() { return ++refs_; }

// The count is kept in a local because the member is gone after the delete.
STDMETHODIMP_(ULONG) CActiveXCtrl::Release() {
  const LONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP CActiveXCtrl::GetMoniker(DWORD, DWORD, IMoniker** out) {
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}

// The container of an outer site, if one was set and has one, takes precedence; otherwise the site
// is its own container. Either way QueryInterface has added the caller's reference.
STDMETHODIMP CActiveXCtrl::GetContainer(IOleContainer** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (site_object_ != nullptr &&
      SUCCEEDED(site_object_->QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(out)))) {
    return S_OK;
  }
  return QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(out));
}

// The control's rectangle in the coordinates of its host window. Windowless, that is the owner's
// position in the engine window; windowed, the child window has its own origin, so {20, 30, 220,
// 130} becomes {0, 0, 200, 100}. The caller must have checked owner_.
RECT CActiveXCtrl::ObjectRect() const {
  RECT r = owner_->GetPos();
  if (!windowless_) OffsetRect(&r, -r.left, -r.top);
  return r;
}

// Draws at once through the view object instead of waiting for a paint message. Without a view
// object nothing is drawn and the call still succeeds.
STDMETHODIMP CActiveXCtrl::ShowObject() {
  if (owner_ == nullptr) return E_UNEXPECTED;
  HDC dc = ::GetDC(owner_->host_window_);
  if (dc == nullptr) return E_FAIL;
  if (view_object_ != nullptr) {
    const RECT r = owner_->GetPos();
    const RECTL bounds{r.left, r.top, r.right, r.bottom};
    view_object_->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, &bounds,
                       nullptr, 0);
  }
  ::ReleaseDC(owner_->host_window_, dc);
  return S_OK;
}

// Not a plain getter: a control that asks before any host window is set gets the child window
// created here. Without a paint manager none can be made, and the result is E_FAIL.
STDMETHODIMP CActiveXCtrl::GetWindow(HWND* out) {
  if (owner_ == nullptr) return E_UNEXPECTED;
  if (out == nullptr) return E_POINTER;
  if (owner_->host_window_ == nullptr) CreateChildWindow();
  if (owner_->host_window_ == nullptr) return E_FAIL;
  *out = owner_->host_window_;
  return S_OK;
}

// The child window reads this flag on WM_SETFOCUS to decide whether the UI-activate verb is still
// needed.
STDMETHODIMP CActiveXCtrl::OnUIActivate() {
  ui_activated_ = true;
  return S_OK;
}

STDMETHODIMP CActiveXCtrl::OnUIDeactivate(BOOL) {
  ui_activated_ = false;
  return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                            RECT* pos, RECT* clip, OLEINPLACEFRAMEINFO* info) {
  if (frame == nullptr || doc == nullptr || pos == nullptr || clip == nullptr) return E_POINTER;
  if (owner_ == nullptr) return E_UNEXPECTED;
  if (window_ != nullptr && window_->GetHWND() != nullptr) {
    ::GetClientRect(window_->GetHWND(), pos);
    ::GetClientRect(window_->GetHWND(), clip);
  }
  *frame = new CActiveXFrameWnd(owner_);
  *doc = nullptr;
  // The null document window above tells the control that document and frame are the same window.
  if (info != nullptr) {
    info->cb = sizeof(OLEINPLACEFRAMEINFO);
    info->fMDIApp = FALSE;
    CPaintManagerUI* manager = owner_->GetManager();
    info->hwndFrame = manager != nullptr ? manager->GetPaintWindow() : nullptr;
    // cAccelEntries has to match this table, which holds a single zeroed entry.
    ACCEL none{};
    info->haccel = ::CreateAcceleratorTableW(&none, 1);
    info->cAccelEntries = 1;
  }
  return S_OK;
}

// Tries windowless first if the control asks for it and falls back to a child window if it lacks
// the windowless interface. OleLockRunning keeps the object in the running state meanwhile.
STDMETHODIMP CActiveXCtrl::OnInPlaceActivateEx(BOOL*, DWORD flags) {
  if (owner_ == nullptr || owner_->ole_object_ == nullptr) return E_UNEXPECTED;
  ::OleLockRunning(owner_->ole_object_, TRUE, FALSE);
  HRESULT hr = E_FAIL;
  if (flags & ACTIVATE_WINDOWLESS) {
    windowless_ = true;
    hr = owner_->ole_object_->QueryInterface(IID_IOleInPlaceObjectWindowless,
                                             reinterpret_cast<void**>(&in_place_object_));
    CPaintManagerUI* manager = owner_->GetManager();
    owner_->host_window_ = manager != nullptr ? manager->GetPaintWindow() : nullptr;
    // A windowless control has no window procedure of its own; the owner gets the engine window's
    // messages as a filter and passes them on.
    if (manager != nullptr) manager->AddMessageFilter(owner_);
  }
  // windowless_ is reset before ObjectRect is used below, or a control that fell back would get
  // engine window coordinates inside its child window. CreateChildWindow does nothing if GetWindow
  // has already made the window.
  if (!(flags & ACTIVATE_WINDOWLESS) || FAILED(hr)) {
    windowless_ = false;
    CreateChildWindow();
    hr = owner_->ole_object_->QueryInterface(IID_IOleInPlaceObject,
                                             reinterpret_cast<void**>(&in_place_object_));
  }
  if (in_place_object_ != nullptr) {
    const RECT r = ObjectRect();
    in_place_object_->SetObjectRects(&r, &r);
  }
  in_place_active_ = SUCCEEDED(hr);
  return hr;
}

// Clears each pointer it releases, so the destructor does not release it a second time and a later
// activation can start afresh. Only a windowed control loses host_window_; a windowless one has no
// window_ and keeps the engine window there.
STDMETHODIMP CActiveXCtrl::OnInPlaceDeactivateEx(BOOL) {
  in_place_active_ = false;
  if (in_place_object_ != nullptr) {
    in_place_object_->Release();
    in_place_object_ = nullptr;
  }
  if (window_ != nullptr) {
    if (window_->GetHWND() != nullptr) ::DestroyWindow(window_->GetHWND());
    delete window_;
    window_ = nullptr;
    if (owner_ != nullptr) owner_->host_window_ = nullptr;
  }
  return S_OK;
}

// Answers from the flag SetCapture recorded, without asking Windows.
STDMETHODIMP CActiveXCtrl::GetCapture() {
  if (owner_ == nullptr) return E_UNEXPECTED;
  return captured_ ? S_OK : S_FALSE;
}

// The host window takes the mouse capture on behalf of the control. The leading :: is needed here
// and in similar methods, since the members hide the Win32 functions of the same names.
STDMETHODIMP CActiveXCtrl::SetCapture(BOOL capture) {
  if (owner_ == nullptr) return E_UNEXPECTED;
  captured_ = capture == TRUE;
  if (captured_) {
    ::SetCapture(owner_->host_window_);
  } else {
    ::ReleaseCapture();
  }
  return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetFocus() {
  if (owner_ == nullptr) return E_UNEXPECTED;
  return focused_ ? S_OK : S_FALSE;
}

// Gaining focus also moves the engine's focus to the owner; losing it only clears the flag.
STDMETHODIMP CActiveXCtrl::SetFocus(BOOL focus) {
  if (owner_ == nullptr) return E_UNEXPECTED;
  if (focus) owner_->SetFocus();
  focused_ = focus == TRUE;
  return S_OK;
}

// The rectangle passed in is ignored: a requested background fill covers the whole control. The
// caller gives the context back through ReleaseDC, which relies on the same host window.
STDMETHODIMP CActiveXCtrl::GetDC(const RECT*, DWORD flags, HDC* out) {
  if (out == nullptr) return E_POINTER;
  if (owner_ == nullptr) return E_UNEXPECTED;
  *out = ::GetDC(owner_->host_window_);
  if (*out != nullptr && (flags & OLEDC_PAINTBKGND)) {
    // FillRect accepts a system colour index plus one in place of a brush: COLOR_WINDOW is 5, so 6
    // is passed. The added one keeps index 0 distinct from a null brush.
    const RECT r = ObjectRect();
    ::FillRect(*out, &r, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  }
  return S_OK;
}

STDMETHODIMP CActiveXCtrl::ReleaseDC(HDC dc) {
  if (owner_ == nullptr) return E_UNEXPECTED;
  ::ReleaseDC(owner_->host_window_, dc);
  return S_OK;
}

// A null rectangle invalidates the entire host window, which for a windowless control is the whole
// engine window.
STDMETHODIMP CActiveXCtrl::InvalidateRect(const RECT* rect, BOOL erase) {
  if (owner_ == nullptr) return E_UNEXPECTED;
  if (owner_->host_window_ == nullptr) return E_FAIL;
  return ::InvalidateRect(owner_->host_window_, rect, erase) ? S_OK : E_FAIL;
}

STDMETHODIMP CActiveXCtrl::InvalidateRgn(HRGN region, BOOL erase) {
  if (owner_ == nullptr) return E_UNEXPECTED;
  return ::InvalidateRgn(owner_->host_window_, region, erase) ? S_OK : E_FAIL;
}

// Gives a windowless control the default handling it cannot get itself, run against the host
// window.
STDMETHODIMP CActiveXCtrl::OnDefWindowMessage(UINT msg, WPARAM wparam, LPARAM lparam,
                                              LRESULT* out) {
  if (owner_ == nullptr) return E_UNEXPECTED;
  if (out == nullptr) return E_POINTER;
  *out = ::DefWindowProcW(owner_->host_window_, msg, wparam, lparam);
  return S_OK;
}

// Hands out the control's own IDispatch; the host adds no extended object around it.
STDMETHODIMP CActiveXCtrl::GetExtendedControl(IDispatch** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (owner_ == nullptr || owner_->ole_object_ == nullptr) return E_UNEXPECTED;
  return owner_->ole_object_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

STDMETHODIMP CActiveXCtrl::OnFocus(BOOL focus) {
  focused_ = focus == TRUE;
  return S_OK;
}

// Keeps one reference on the outer site, which GetSite and GetContainer query. Null just drops the
// current one.
STDMETHODIMP CActiveXCtrl::SetSite(IUnknown* site) {
  if (site_object_ != nullptr) site_object_->Release();
  site_object_ = site;
  if (site_object_ != nullptr) site_object_->AddRef();
  return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetSite(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (site_object_ == nullptr) return E_FAIL;
  return site_object_->QueryInterface(iid, out);
}

STDMETHODIMP CActiveXCtrl::EnumObjects(DWORD, IEnumUnknown** out) {
  if (out == nullptr) return E_POINTER;
  if (owner_ == nullptr) return E_UNEXPECTED;
  *out = new CActiveXEnum(owner_->ole_object_);
  return S_OK;
}

STDMETHODIMP CActiveXCtrl::LockContainer(BOOL lock) {
  locked_ = lock != FALSE;
  return S_OK;
}

// Asks for the richest interface first. Each one extends the next in the list, so a single pointer
// can hold any of them. The first success is kept, and later calls change nothing.
void CActiveXCtrl::TakeViewObject(IUnknown* object) {
  if (view_object_ != nullptr) return;
  const IID* order[] = {&IID_IViewObjectEx, &IID_IViewObject2, &IID_IViewObject};
  for (const IID* iid : order) {
    if (SUCCEEDED(object->QueryInterface(*iid, reinterpret_cast<void**>(&view_object_)))) return;
    // Clears whatever a failed query may have left, so that null reliably means "no view object"
    // to ShowObject and WM_ERASEBKGND.
    view_object_ = nullptr;
  }
}

// Reached from GetWindow and from activation, whichever comes first; the check on window_ keeps it
// to one window.
void CActiveXCtrl::CreateChildWindow() {
  if (window_ != nullptr || owner_ == nullptr) return;
  CPaintManagerUI* manager = owner_->GetManager();
  if (manager == nullptr) return;
  window_ = new CActiveXWnd(this);
  owner_->host_window_ = window_->Init(manager->GetPaintWindow());
}

// ---- CActiveXFrameWnd

CActiveXFrameWnd::~CActiveXFrameWnd() {
  if (active_object_ != nullptr) active_object_->Release();
}

STDMETHODIMP CActiveXFrameWnd::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IOleInPlaceFrame ||
      iid == IID_IOleInPlaceUIWindow) {
    *out = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CActiveXFrameWnd::Release() {
  const LONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// The frame is the engine window itself, not the control's child window.
STDMETHODIMP CActiveXFrameWnd::GetWindow(HWND* out) {
  if (owner_ == nullptr) return E_UNEXPECTED;
  if (out == nullptr) return E_POINTER;
  CPaintManagerUI* manager = owner_->GetManager();
  *out = manager != nullptr ? manager->GetPaintWindow() : nullptr;
  return S_OK;
}

// The new object is referenced before the old one is released, so setting the same object again
// cannot destroy it in between. Null clears it.
STDMETHODIMP CActiveXFrameWnd::SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) {
  if (object != nullptr) object->AddRef();
  if (active_object_ != nullptr) active_object_->Release();
  active_object_ = object;
  return S_OK;
}

// ---- CActiveXEnum

STDMETHODIMP CActiveXEnum::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IEnumUnknown) {
    *out = static_cast<IEnumUnknown*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CActiveXEnum::Release() {
  const LONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// Delivers one object at most. From position 0, the first call moves to 1 and returns the object
// with a reference for the caller; the second moves to 2 and returns S_FALSE with 0 fetched.
STDMETHODIMP CActiveXEnum::Next(ULONG, IUnknown** out, ULONG* fetched) {
  if (fetched != nullptr) *fetched = 0;
  if (++position_ > 1) return S_FALSE;
  if (out == nullptr) return E_POINTER;
  out[0] = object_;
  if (object_ != nullptr) object_->AddRef();
  if (fetched != nullptr) *fetched = 1;
  return S_OK;
}

// ---- CActiveXWnd

HWND CActiveXWnd::Init(HWND parent) {
  // Starts at zero size; the window shows nothing, though visible, until it is given its place.
  // The string is the window's name, not its class.
  return Create(parent, u"UIActiveX", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
                0, 0, 0, 0);
}

// Runs a verb with this window as the parent and the site as the client. The query adds a
// reference, which is released once the verb returns.
void CActiveXWnd::DoVerb(LONG verb) {
  CActiveXUI* owner = site_ != nullptr ? site_->GetOwner() : nullptr;
  if (owner == nullptr || owner->ole_object_ == nullptr) return;
  IOleClientSite* client = nullptr;
  if (FAILED(site_->QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(&client)))) return;
  const RECT r = owner->GetPos();
  owner->ole_object_->DoVerb(verb, nullptr, client, 0, hwnd_, &r);
  client->Release();
}

// Uses site_ unchecked: the site destroys this window in its own destructor, so the messages of
// that destruction still find it alive.
LRESULT CActiveXWnd::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_SETFOCUS:
      site_->SetFocused(true);
      // Activation can move the focus and bring this message again; the flag stops the verb from
      // being repeated.
      if (!site_->IsUIActivated()) DoVerb(OLEIVERB_UIACTIVATE);
      break;
    case WM_KILLFOCUS:
      site_->SetFocused(false);
      break;
    // BeginPaint and EndPaint mark the area as valid. Without them Windows would keep sending
    // WM_PAINT.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      ::BeginPaint(hwnd_, &ps);
      ::EndPaint(hwnd_, &ps);
      return 1;
    }
    case WM_ERASEBKGND:
      // Claims the background as erased when a view object exists, which avoids flicker before the
      // control draws.
      if (site_->GetViewObject() != nullptr) return 1;
      break;
    case WM_MOUSEACTIVATE: {
      CActiveXUI* owner = site_->GetOwner();
      if (owner != nullptr && owner->ole_object_ != nullptr) {
        DWORD status = 0;
        owner->ole_object_->GetMiscStatus(DVASPECT_CONTENT, &status);
        // A control that declares it must not be UI-activated gets no verb from a click.
        if (status & OLEMISC_NOUIACTIVATE) return 0;
        if (!site_->IsInPlaceActive()) DoVerb(OLEIVERB_INPLACEACTIVATE);
      }
      break;
    }
    // Stops here, as DefWindowProcW would pass the wheel message on to the parent window.
    case WM_MOUSEWHEEL:
      return 0;
    default:
      break;
  }
  return CWindowWnd::HandleMessage(msg, wparam, lparam);
}

}  // namespace UiLib::activex
