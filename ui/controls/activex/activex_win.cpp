/*
 * Hosts an OLE control as an element of the UI tree. A class id is set first; the object is then
 * made at the first placement, or at once when delayed creation is off. Creation pairs the object
 * with a CActiveXCtrl site, and the two pointers then decide what placement, painting and input
 * may do. A windowless control is drawn and fed messages from here, while a windowed one is moved,
 * shown and hidden through host_window_. ReleaseControl undoes creation, before a new one and on
 * destruction.
 */
#include <cstring>
#include <string_view>

#include "platform/system_function.h"
#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/activex/activex.h"
#include "ui/controls/activex/detail/activex_site.h"

namespace UiLib {

namespace {

using activex::CActiveXCtrl;
using attribute_text::Is;
using attribute_text::IsTrue;

bool IsZero(const CLSID& clsid) {
  static const CLSID zero{};
  return std::memcmp(&clsid, &zero, sizeof zero) == 0;
}

using DllGetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

}  // namespace

CActiveXUI::CActiveXUI() = default;

CActiveXUI::~CActiveXUI() {
  // The object has to go before FreeLibrary, since its code may live in that DLL.
  CActiveXUI::ReleaseControl();
  if (module_ != nullptr) FreeLibrary(module_);
}

void* CActiveXUI::GetInterface(const char16_t* name) {
  if (Is(name, u"ActiveX")) return this;
  return CControlUI::GetInterface(name);
}

// A leading brace selects the CLSID form; anything else is looked up as a ProgID. A failed
// conversion passes on the zero id, which the overload refuses, so the old id stays and the result
// is false.
bool CActiveXUI::SetClsid(const char16_t* text) {
  if (text == nullptr) return false;
  char16_t buffer[100] = {};
  std::u16string_view(text).substr(0, 99).copy(buffer, 99);
  CLSID clsid{};
  const HRESULT hr =
      buffer[0] == u'{' ? CLSIDFromString(buffer, &clsid) : CLSIDFromProgID(buffer, &clsid);
  if (FAILED(hr)) clsid = CLSID{};
  return SetClsid(clsid);
}

// True means that the id was accepted, not that an object exists. Clearing created_ makes the next
// SetPos build the new control; until then a previous object stays.
bool CActiveXUI::SetClsid(const CLSID& clsid) {
  if (IsZero(clsid)) return false;
  clsid_ = clsid;
  created_ = false;
  if (!delay_create_) CreateControl();
  return true;
}

void CActiveXUI::SetDelayCreate(bool delay) {
  if (delay == delay_create_) return;
  if (!delay && !created_ && !IsZero(clsid_)) CreateControl();
  delay_create_ = delay;
}

HRESULT CActiveXUI::GetControl(const IID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (ole_object_ == nullptr) return E_PENDING;
  return ole_object_->QueryInterface(iid, out);
}

void CActiveXUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  // Attributes act in the order they arrive. With the delay off, clsid creates at once, so a
  // modulename that follows it comes too late for that creation.
  if (Is(name, u"clsid")) {
    SetClsid(value);
  } else if (Is(name, u"modulename")) {
    SetModuleName(value);
  } else if (Is(name, u"delaycreate")) {
    SetDelayCreate(IsTrue(value));
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

void CActiveXUI::SetPos(RECT rect) {
  CControlUI::SetPos(rect);
  if (!created_) CreateControl();
  if (ole_object_ == nullptr || site_ == nullptr) return;
  HDC screen = ::GetDC(nullptr);
  // OLE takes the extent in HIMETRIC, 2540 units to the inch. At 96 dpi a width of 100 pixels
  // gives 2540 * 100 / 96, rounded to 2646.
  SIZEL extent{MulDiv(2540, item_.right - item_.left, GetDeviceCaps(screen, LOGPIXELSX)),
               MulDiv(2540, item_.bottom - item_.top, GetDeviceCaps(screen, LOGPIXELSY))};
  ::ReleaseDC(nullptr, screen);
  ole_object_->SetExtent(DVASPECT_CONTENT, &extent);
  if (IOleInPlaceObject* in_place = site_->GetInPlaceObject()) {
    RECT r = item_;
    // A windowed control sits at the origin of its child window: {30,120,230,170} becomes
    // {0,0,200,50}. A windowless one keeps the engine window's coordinates.
    if (!site_->IsWindowless()) OffsetRect(&r, -r.left, -r.top);
    in_place->SetObjectRects(&r, &r);
  }
  if (!site_->IsWindowless() && host_window_ != nullptr) {
    ::MoveWindow(host_window_, item_.left, item_.top, item_.right - item_.left,
                 item_.bottom - item_.top, TRUE);
  }
}

void CActiveXUI::SetVisible(bool visible) {
  CControlUI::SetVisible(visible);
  // Visibility has two setters, this one and SetInternVisible, so the window follows IsVisible()
  // and not the argument.
  if (site_ != nullptr && !site_->IsWindowless() && host_window_ != nullptr) {
    ::ShowWindow(host_window_, IsVisible() ? SW_SHOW : SW_HIDE);
  }
}

void CActiveXUI::SetInternVisible(bool visible) {
  CControlUI::SetInternVisible(visible);
  if (site_ != nullptr && !site_->IsWindowless() && host_window_ != nullptr) {
    ::ShowWindow(host_window_, IsVisible() ? SW_SHOW : SW_HIDE);
  }
}

void CActiveXUI::DoPaint(HDC dc, const RECT& paint) {
  RECT meet;
  if (!IntersectRect(&meet, &paint, &item_)) return;
  if (site_ == nullptr || !site_->IsWindowless() || site_->GetViewObject() == nullptr) return;
  const RECTL bounds{item_.left, item_.top, item_.right, item_.bottom};
  site_->GetViewObject()->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds,
                               &bounds, nullptr, 0);
}

// Passes input to a windowless control, which has no window to receive it. The early returns of 0
// leave handled as it was.
LRESULT CActiveXUI::MessageHandler(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  if (site_ == nullptr || !site_->IsWindowless() || !site_->IsInPlaceActive()) return 0;
  auto* windowless = static_cast<IOleInPlaceObjectWindowless*>(site_->GetInPlaceObject());
  if (windowless == nullptr) return 0;
  bool mark = false;
  if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_SETCURSOR) {
    if (msg != WM_SETCURSOR && !IsMouseEnabled()) return 0;
    // While the control holds the capture the hit test is skipped, so a drag that leaves its
    // rectangle still reaches it.
    if (!site_->IsCaptured()) {
      auto* view = static_cast<IViewObjectEx*>(site_->GetViewObject());
      if (view == nullptr) return 0;
      POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      // Stays 0 if the query fails, which then counts as a miss.
      DWORD hit = 0;
      view->QueryHitPoint(DVASPECT_CONTENT, &item_, at, 0, &hit);
      if (hit != HITRESULT_HIT) return 0;
    }
    mark = msg != WM_SETCURSOR;
  } else if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) {
    if (manager_ == nullptr || manager_->GetFocus() != this) return 0;
    mark = true;
  } else if (msg != WM_HELP && msg != WM_CONTEXTMENU) {
    return 0;
  }
  LRESULT result = 0;
  // handled is written only when the object took the message. WM_SETCURSOR, WM_HELP and
  // WM_CONTEXTMENU are delivered too, but set it to false.
  if (windowless->OnWindowMessage(msg, wparam, lparam, &result) == S_OK) handled = mark;
  return result;
}

bool CActiveXUI::CreateControl() {
  ReleaseControl();
  // Set before any step can fail, so that SetPos does not try a broken control again at every
  // placement.
  created_ = true;
  IOleControl* control = nullptr;
  if (!module_name_.IsEmpty()) {
    if (module_ == nullptr) module_ = LoadLibraryW(module_name_.GetData());
    if (module_ != nullptr) {
      const auto get =
          pavoke::platform::ModuleFunction<DllGetClassObjectFn>(module_, "DllGetClassObject");
      IClassFactory* factory = nullptr;
      if (get != nullptr &&
          SUCCEEDED(get(clsid_, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
        factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(&control));
        factory->Release();
      }
    }
  }
  if (control == nullptr && FAILED(CoCreateInstance(clsid_, nullptr, CLSCTX_ALL, IID_IOleControl,
                                                    reinterpret_cast<void**>(&control)))) {
    return false;
  }
  if (control == nullptr) return false;
  const HRESULT got =
      control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole_object_));
  control->Release();
  if (FAILED(got) || ole_object_ == nullptr) {
    ole_object_ = nullptr;
    return false;
  }
  site_ = new CActiveXCtrl(this);
  DWORD status = 0;
  ole_object_->GetMiscStatus(DVASPECT_CONTENT, &status);
  IOleClientSite* client = nullptr;
  site_->QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(&client));
  HRESULT hr = S_OK;
  // Such a control needs its site before InitNew, where it may already ask for ambient properties.
  // Others get it after InitNew has succeeded.
  if (status & OLEMISC_SETCLIENTSITEFIRST) ole_object_->SetClientSite(client);
  IPersistStreamInit* init = nullptr;
  if (SUCCEEDED(
          ole_object_->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&init)))) {
    hr = init->InitNew();
    init->Release();
  }
  if (SUCCEEDED(hr)) {
    if (!(status & OLEMISC_SETCLIENTSITEFIRST)) ole_object_->SetClientSite(client);
    site_->TakeViewObject(ole_object_);
    hr = ole_object_->SetHostNames(u"UIActiveX", nullptr);
    if (manager_ != nullptr) manager_->SendNotify(this, u"showactivex", 0, 0, false);
    if (!(status & OLEMISC_INVISIBLEATRUNTIME)) {
      HWND window = manager_ != nullptr ? manager_->GetPaintWindow() : nullptr;
      hr = ole_object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, client, 0, window, &item_);
    }
    IObjectWithSite* with_site = nullptr;
    if (SUCCEEDED(ole_object_->QueryInterface(IID_IObjectWithSite,
                                              reinterpret_cast<void**>(&with_site)))) {
      // The cast picks one base: CActiveXCtrl reaches IUnknown through several, and the bare
      // conversion would be ambiguous.
      hr = with_site->SetSite(static_cast<IOleClientSite*>(site_));
      with_site->Release();
    }
  }
  if (client != nullptr) client->Release();
  return SUCCEEDED(hr);
}

// Can be called with nothing created, as each pointer is tested. It leaves clsid_ and module_
// alone, so a new object can follow.
void CActiveXUI::ReleaseControl() {
  host_window_ = nullptr;
  if (ole_object_ != nullptr) {
    IObjectWithSite* with_site = nullptr;
    if (SUCCEEDED(ole_object_->QueryInterface(IID_IObjectWithSite,
                                              reinterpret_cast<void**>(&with_site)))) {
      with_site->SetSite(nullptr);
      with_site->Release();
    }
    // Close comes while the client site is still set, so the object can reach it during its
    // shutdown.
    ole_object_->Close(OLECLOSE_NOSAVE);
    ole_object_->SetClientSite(nullptr);
    ole_object_->Release();
    ole_object_ = nullptr;
  }
  if (site_ != nullptr) {
    // Late calls of the object find no owner and answer E_UNEXPECTED.
    site_->ClearOwner();
    site_->Release();
    site_ = nullptr;
  }
  if (manager_ != nullptr) manager_->RemoveMessageFilter(this);
}

}  // namespace UiLib
