// An in-process OLE control of the tests' own, built as a PE DLL: one windowless class (drawn
// through its view object, hit only in the left half of its rectangle) and one windowed class
// (a child window of its own inside the site's window). Each records the calls the host makes,
// read back through AxTestCalls.
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <cstdio>
#include <cstring>
#include <new>

// {6B3B7E20-5C1A-4C53-9F1E-7A1D2C3B4A01} and ...4A02.
static const CLSID kWindowless = {
    0x6b3b7e20, 0x5c1a, 0x4c53, {0x9f, 0x1e, 0x7a, 0x1d, 0x2c, 0x3b, 0x4a, 0x01}};
static const CLSID kWindowed = {
    0x6b3b7e20, 0x5c1a, 0x4c53, {0x9f, 0x1e, 0x7a, 0x1d, 0x2c, 0x3b, 0x4a, 0x02}};

// The log is one string with a semicolon after each entry; its terminator marks where the next
// entry goes.
static char g_calls[32768];
static LONG g_objects = 0;
static HMODULE g_module = nullptr;

// Appends one formatted entry at the end of g_calls. Once 32640 characters are in use (32768 less
// 128), further entries are dropped whole, so a long run keeps its earliest calls and loses its
// latest until AxTestReset.
static void Record(const char* format, ...) {
  const size_t used = strlen(g_calls);
  if (used + 128 >= sizeof g_calls) return;
  va_list args;
  va_start(args, format);
  // The limit leaves one byte beyond the terminator, so the strcat below still fits when a long
  // text is cut off here.
  vsnprintf(g_calls + used, sizeof g_calls - used - 1, format, args);
  va_end(args);
  strcat(g_calls, ";");
}

// Hands out the live buffer, not a copy: later calls extend the text and AxTestReset empties it,
// so a caller comparing two moments has to copy it.
extern "C" __declspec(dllexport) const char* AxTestCalls() { return g_calls; }
// Moving the terminator to the front is enough, since Record finds the end with strlen. The object
// count is left alone.
extern "C" __declspec(dllexport) void AxTestReset() { g_calls[0] = 0; }
extern "C" __declspec(dllexport) LONG AxTestObjects() { return g_objects; }

namespace {

const wchar_t kWindowClass[] = L"AxTestWindow";
constexpr COLORREF kWindowlessColour = RGB(0xFF, 0x88, 0x00);
constexpr COLORREF kWindowedColour = RGB(0x34, 0xC7, 0x24);

// Serves the child window without reaching the Control object: nothing links the two, so clicks go
// straight into the shared log.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint validates the update region; without it Windows would keep sending WM_PAINT.
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH brush = CreateSolidBrush(kWindowedColour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    DrawTextW(dc, L"windowed", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_LBUTTONDOWN) {
    // The halves of lparam are signed 16-bit client coordinates. The casts keep the sign, so
    // 0xFFFB is logged as -5, not 65531.
    Record("window:WM_LBUTTONDOWN(%d,%d)", (short)LOWORD(lparam), (short)HIWORD(lparam));
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// One object serves both classes, and windowed_ picks the branches that differ. SetClientSite and
// SetObjectRects supply the site and position, DoVerb activates in place, and Close,
// InPlaceDeactivate or the destructor ends that through Deactivate.
class Control : public IOleObject,
                public IOleControl,
                public IOleInPlaceObjectWindowless,
                public IViewObjectEx,
                public IPersistStreamInit,
                public IObjectWithSite,
                public IDispatch {
 public:
  explicit Control(bool windowed) : windowed_(windowed) { InterlockedIncrement(&g_objects); }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // Each base interface brings its own IUnknown, but COM identifies an object by comparing
    // IUnknown pointers. The answer must therefore be the same base every time, here IOleObject.
    if (iid == IID_IUnknown || iid == IID_IOleObject) {
      *out = static_cast<IOleObject*>(this);
    } else if (iid == IID_IOleControl) {
      *out = static_cast<IOleControl*>(this);
    } else if (iid == IID_IOleInPlaceObject || iid == IID_IOleWindow) {
      *out = static_cast<IOleInPlaceObjectWindowless*>(this);
    } else if (iid == IID_IOleInPlaceObjectWindowless) {
      // Refusing this interface tells a host that the control is windowed. IOleInPlaceObject is
      // still answered above, through the same base.
      if (windowed_) return E_NOINTERFACE;
      *out = static_cast<IOleInPlaceObjectWindowless*>(this);
    } else if (iid == IID_IViewObject || iid == IID_IViewObject2 || iid == IID_IViewObjectEx) {
      *out = static_cast<IViewObjectEx*>(this);
    } else if (iid == IID_IPersistStreamInit) {
      *out = static_cast<IPersistStreamInit*>(this);
    } else if (iid == IID_IObjectWithSite) {
      *out = static_cast<IObjectWithSite*>(this);
    } else if (iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    // The result is kept in a local because refs_ is gone once the object has deleted itself.
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return left;
  }

  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    Record("SetClientSite(%s)", site != nullptr ? "site" : "null");
    // The new site is referenced before the old one is released, so setting the same site again
    // cannot drop its last reference in between.
    if (site != nullptr) site->AddRef();
    if (site_ != nullptr) site_->Release();
    site_ = site;
    return S_OK;
  }
  // With no site set this still succeeds and hands back null; otherwise the caller owns the added
  // reference.
  STDMETHODIMP GetClientSite(IOleClientSite** out) override {
    *out = site_;
    if (site_ != nullptr) site_->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR app, LPCOLESTR) override {
    char name[64] = {};
    // The conversion gets 63 of the 64 zeroed bytes, so name stays terminated even when the host's
    // text does not fit.
    WideCharToMultiByte(CP_UTF8, 0, app, -1, name, sizeof name - 1, nullptr, nullptr);
    Record("SetHostNames(%s)", name);
    return S_OK;
  }
  STDMETHODIMP Close(DWORD) override {
    Record("Close");
    // Ends the in-place session but keeps the client site, which is released by SetClientSite or
    // the destructor.
    Deactivate();
    return S_OK;
  }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent,
                      LPCRECT rect) override {
    Record("DoVerb(%ld)", verb);
    // Other verbs, a second activation and a missing site are recorded and then succeed without
    // doing anything.
    if (verb != OLEIVERB_INPLACEACTIVATE || active_ || site == nullptr) return S_OK;
    if (!windowed_) {
      IOleInPlaceSiteWindowless* windowless = nullptr;
      // A site without the windowless interface is no failure: control falls through to the
      // windowed path below, so the windowless class then gets a child window too.
      if (SUCCEEDED(site->QueryInterface(IID_IOleInPlaceSiteWindowless,
                                         reinterpret_cast<void**>(&windowless)))) {
        HRESULT can = windowless->CanWindowlessActivate();
        BOOL no_redraw = FALSE;
        HRESULT hr = windowless->OnInPlaceActivateEx(&no_redraw, ACTIVATE_WINDOWLESS);
        Record("OnInPlaceActivateEx(windowless)=%lx", hr);
        // The reference from QueryInterface passes to in_place_site_ even if activation is
        // refused, and Deactivate gives it back.
        in_place_site_ = windowless;
        // CanWindowlessActivate refuses with S_FALSE, which SUCCEEDED would accept, hence the
        // exact comparison with S_OK.
        active_ = can == S_OK && SUCCEEDED(hr);
        Context();
        return active_ ? S_OK : E_FAIL;
      }
    }
    IOleInPlaceSite* in_place = nullptr;
    if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&in_place)))) {
      return E_FAIL;
    }
    in_place_site_ = in_place;
    in_place->CanInPlaceActivate();
    HRESULT hr = in_place->OnInPlaceActivate();
    Record("OnInPlaceActivate=%lx", hr);
    HWND host = nullptr;
    // The site's window becomes the parent of the child window, which WS_CHILD requires.
    hr = in_place->GetWindow(&host);
    Record("GetWindow=%lx", hr);
    if (FAILED(hr) || host == nullptr) return E_FAIL;
    // Position and size come from the last SetObjectRects, turned from edges into lengths: left 10
    // and right 110 give a width of 100. Before any such call the window is created with zero
    // size.
    window_ = CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_VISIBLE, bounds_.left,
                              bounds_.top, bounds_.right - bounds_.left,
                              bounds_.bottom - bounds_.top, host, nullptr, g_module, nullptr);
    active_ = window_ != nullptr;
    Context();
    return active_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* out) override {
    *out = windowed_ ? kWindowed : kWindowless;
    return S_OK;
  }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override {
    Record("SetExtent(%ld,%ld)", size->cx, size->cy);
    // The extent is merely stored for the two GetExtent methods; drawing and placement go by the
    // rectangles the host passes.
    extent_ = *size;
    return S_OK;
  }
  STDMETHODIMP GetExtent(DWORD, SIZEL* size) override {
    *size = extent_;
    return S_OK;
  }
  STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  // The windowless class also asks the host to set the client site before it initialises or loads
  // the control.
  STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override {
    *status = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_ACTIVATEWHENVISIBLE |
              (windowed_ ? 0 : OLEMISC_SETCLIENTSITEFIRST);
    return S_OK;
  }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleControl
  STDMETHODIMP GetControlInfo(CONTROLINFO*) override { return E_NOTIMPL; }
  STDMETHODIMP OnMnemonic(MSG*) override { return E_NOTIMPL; }
  STDMETHODIMP OnAmbientPropertyChange(DISPID) override { return S_OK; }
  STDMETHODIMP FreezeEvents(BOOL) override { return S_OK; }

  // IOleWindow / IOleInPlaceObject / IOleInPlaceObjectWindowless
  STDMETHODIMP GetWindow(HWND* out) override {
    *out = window_;
    // Failure with a null handle is the answer for a control active without a window, as well as
    // for one not yet active.
    return window_ != nullptr ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }
  STDMETHODIMP InPlaceDeactivate() override {
    Deactivate();
    return S_OK;
  }
  STDMETHODIMP UIDeactivate() override { return S_OK; }
  STDMETHODIMP SetObjectRects(LPCRECT pos, LPCRECT) override {
    Record("SetObjectRects(%ld,%ld,%ld,%ld)", pos->left, pos->top, pos->right, pos->bottom);
    // Kept even while there is no window, because DoVerb creates the window from it.
    bounds_ = *pos;
    if (window_ != nullptr) {
      MoveWindow(window_, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top,
                 TRUE);
    }
    return S_OK;
  }
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnWindowMessage(UINT msg, WPARAM, LPARAM lparam, LRESULT* result) override {
    // Mouse messages are logged with the point from lparam, the others by number alone.
    if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
      Record("OnWindowMessage(0x%x,%d,%d)", msg, (short)LOWORD(lparam), (short)HIWORD(lparam));
    } else {
      Record("OnWindowMessage(0x%x)", msg);
    }
    *result = 0;
    // S_OK with a zero result reports the message as handled; S_FALSE would leave it to the site's
    // default processing.
    return S_OK;
  }
  STDMETHODIMP GetDropTarget(IDropTarget**) override { return E_NOTIMPL; }

  // IViewObject / IViewObject2 / IViewObjectEx
  STDMETHODIMP Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds,
                    LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override {
    Record("Draw(%ld,%ld,%ld,%ld)", bounds->left, bounds->top, bounds->right, bounds->bottom);
    RECT r{bounds->left, bounds->top, bounds->right, bounds->bottom};
    HBRUSH brush = CreateSolidBrush(kWindowlessColour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    // The part that takes the mouse: the left half, framed.
    RECT hit{r.left + 4, r.top + 4, (r.left + r.right) / 2 - 2, r.bottom - 4};
    // For bounds 0,0,200,50 the frame is 4,4,98,46, just inside the area that QueryHitPoint
    // accepts. The brush is a stock object and needs no deletion.
    FrameRect(dc, &hit, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    DrawTextW(dc, L"windowless", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    return S_OK;
  }
  STDMETHODIMP GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unfreeze(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP SetAdvise(DWORD, DWORD, IAdviseSink*) override { return E_NOTIMPL; }
  STDMETHODIMP GetAdvise(DWORD*, DWORD*, IAdviseSink**) override { return E_NOTIMPL; }
  STDMETHODIMP GetExtent(DWORD, LONG, DVTARGETDEVICE*, LPSIZEL size) override {
    *size = extent_;
    return S_OK;
  }
  STDMETHODIMP GetRect(DWORD, LPRECTL) override { return E_NOTIMPL; }
  // Opaque holds because Draw fills its whole bounds, so a host may skip painting what lies
  // behind.
  STDMETHODIMP GetViewStatus(DWORD* status) override {
    *status = VIEWSTATUS_OPAQUE;
    return S_OK;
  }
  // Takes the left half, with the right and bottom edges excluded: for bounds 0 to 200, x 99 is a
  // hit and x 100 is outside. Both answers return S_OK; the difference is in *hit.
  STDMETHODIMP QueryHitPoint(DWORD, LPCRECT bounds, POINT at, LONG, DWORD* hit) override {
    const LONG middle = (bounds->left + bounds->right) / 2;
    *hit = at.x >= bounds->left && at.x < middle && at.y >= bounds->top && at.y < bounds->bottom
               ? HITRESULT_HIT
               : HITRESULT_OUTSIDE;
    Record("QueryHitPoint(%ld,%ld)=%s", at.x, at.y, *hit == HITRESULT_HIT ? "hit" : "outside");
    return S_OK;
  }
  STDMETHODIMP QueryHitRect(DWORD, LPCRECT, LPCRECT, LONG, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*,
                                LPSIZEL) override {
    return E_NOTIMPL;
  }

  // IPersistStreamInit
  STDMETHODIMP GetClassID(CLSID* out) override { return GetUserClassID(out); }
  // S_FALSE means nothing to save, which fits a control whose Save is not implemented.
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
  STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP InitNew() override {
    Record("InitNew");
    return S_OK;
  }

  // IObjectWithSite
  STDMETHODIMP SetSite(IUnknown* site) override {
    Record("SetSite(%s)", site != nullptr ? "site" : "null");
    return S_OK;
  }
  // SetSite records the call but keeps no pointer, so there is no site to hand back.
  STDMETHODIMP GetSite(REFIID, void** out) override {
    *out = nullptr;
    return E_FAIL;
  }

  // IDispatch
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  // Private, so code outside the class has to go through Release. Deactivate comes first, while
  // the client site is still referenced.
  virtual ~Control() {
    Deactivate();
    if (site_ != nullptr) site_->Release();
    InterlockedDecrement(&g_objects);
  }
  // The window context the site hands out, checked and let go.
  void Context() {
    if (in_place_site_ == nullptr) return;
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* doc = nullptr;
    RECT pos{}, clip{};
    OLEINPLACEFRAMEINFO info{};
    // The caller states the structure's size before the call, so the site knows which layout it is
    // filling.
    info.cb = sizeof info;
    HRESULT hr = in_place_site_->GetWindowContext(&frame, &doc, &pos, &clip, &info);
    Record("GetWindowContext=%lx,frame=%s,accel=%u", hr, frame != nullptr ? "yes" : "no",
           info.cAccelEntries);
    if (frame != nullptr) frame->Release();
    if (info.haccel != nullptr) DestroyAcceleratorTable(info.haccel);
  }
  // Can be called repeatedly: each part checks its member and clears it, so Close followed by the
  // destructor notifies the site once.
  void Deactivate() {
    if (window_ != nullptr) {
      DestroyWindow(window_);
      window_ = nullptr;
    }
    if (in_place_site_ != nullptr) {
      IOleInPlaceSite* site = in_place_site_;
      // Cleared before the site is called, so a host that calls InPlaceDeactivate from within the
      // notification finds nothing left to undo.
      in_place_site_ = nullptr;
      active_ = false;
      site->OnInPlaceDeactivate();
      site->Release();
    }
  }

  // The first reference belongs to the creator, Factory::CreateInstance.
  LONG refs_ = 1;
  bool windowed_;
  bool active_ = false;
  IOleClientSite* site_ = nullptr;
  // Owned reference, set by DoVerb and released by Deactivate. It can be set while active_ is
  // false, after an activation that failed.
  IOleInPlaceSite* in_place_site_ = nullptr;
  HWND window_ = nullptr;
  RECT bounds_{0, 0, 0, 0};
  SIZEL extent_{0, 0};
};

class Factory : public IClassFactory {
 public:
  explicit Factory(bool windowed) : windowed_(windowed) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The factories are static objects, so the counts are constants and nothing is ever deleted.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    Control* control = new (std::nothrow) Control(windowed_);
    if (control == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = control->QueryInterface(iid, out);
    // Gives up the creator's reference. After a successful QueryInterface the count goes from 2 to
    // 1 and the caller owns the object; after a failed one it goes from 1 to 0 and the object is
    // deleted.
    control->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  bool windowed_;
};

Factory g_windowless_factory(false);
Factory g_windowed_factory(true);

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    // The zeroed structure leaves no background brush, so nothing is erased by default; WindowProc
    // fills the whole client area itself.
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kWindowClass;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassW(&wc);
  }
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  // Recorded before the class is looked up, so requests for unknown classes show in the log too.
  Record("DllGetClassObject");
  if (clsid == kWindowless) return g_windowless_factory.QueryInterface(iid, out);
  if (clsid == kWindowed) return g_windowed_factory.QueryInterface(iid, out);
  *out = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  // Live controls keep the DLL loaded, since their code and the window procedure are in it.
  return g_objects == 0 ? S_OK : S_FALSE;
}
