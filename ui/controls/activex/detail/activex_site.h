// The host side of an embedded OLE control: the client site with its windowless in-place
// face, the in-place frame, the enumerator of the one embedded object and the child window of
// windowed controls. Apartment-threaded; the counts are plain integers.
#pragma once

#include "platform/win32.h"
#include "ui/UiLib/Core/window/window_wnd.h"

namespace UiLib {
class CActiveXUI;
}

namespace UiLib::activex {

class CActiveXWnd;

// One object with five faces. Every method answers E_UNEXPECTED once the owner has let go.
class CActiveXCtrl : public IOleClientSite,
                     public IOleInPlaceSiteWindowless,
                     public IOleControlSite,
                     public IObjectWithSite,
                     public IOleContainer {
 public:
  // The count starts at 1 and belongs to the creator, who gives it back with Release. The owner is
  // a plain pointer, which is why ClearOwner has to come before that Release.
  explicit CActiveXCtrl(CActiveXUI* owner) : owner_(owner) {}

  // IUnknown (through the client-site face).
  STDMETHOD(QueryInterface)(REFIID iid, void** out) override;
  // Each base brings its own IUnknown; this single override serves them all, whichever face the
  // caller holds.
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;

  // IOleClientSite.
  STDMETHOD(SaveObject)() override { return E_NOTIMPL; }
  STDMETHOD(GetMoniker)(DWORD, DWORD, IMoniker** out) override;
  STDMETHOD(GetContainer)(IOleContainer** out) override;
  STDMETHOD(ShowObject)() override;
  STDMETHOD(OnShowWindow)(BOOL) override { return E_NOTIMPL; }
  STDMETHOD(RequestNewObjectLayout)() override { return E_NOTIMPL; }

  // IOleWindow.
  STDMETHOD(GetWindow)(HWND* out) override;
  STDMETHOD(ContextSensitiveHelp)(BOOL) override { return S_OK; }
  // IOleInPlaceSite.
  STDMETHOD(CanInPlaceActivate)() override { return S_OK; }
  // Forwards with a null no_redraw, so OnInPlaceActivateEx must accept null there.
  STDMETHOD(OnInPlaceActivate)() override { return OnInPlaceActivateEx(nullptr, 0); }
  STDMETHOD(OnUIActivate)() override;
  STDMETHOD(GetWindowContext)
  (IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, RECT* pos, RECT* clip,
   OLEINPLACEFRAMEINFO* info) override;
  STDMETHOD(Scroll)(SIZE) override { return E_NOTIMPL; }
  STDMETHOD(OnUIDeactivate)(BOOL) override;
  STDMETHOD(OnInPlaceDeactivate)() override { return OnInPlaceDeactivateEx(TRUE); }
  STDMETHOD(DiscardUndoState)() override { return E_NOTIMPL; }
  STDMETHOD(DeactivateAndUndo)() override { return E_NOTIMPL; }
  // The object cannot move or resize itself through the site; its rectangle comes from
  // CActiveXUI::SetPos.
  STDMETHOD(OnPosRectChange)(const RECT*) override { return E_NOTIMPL; }
  // IOleInPlaceSiteEx.
  STDMETHOD(OnInPlaceActivateEx)(BOOL* no_redraw, DWORD flags) override;
  STDMETHOD(OnInPlaceDeactivateEx)(BOOL no_redraw) override;
  STDMETHOD(RequestUIActivate)() override { return S_OK; }
  // IOleInPlaceSiteWindowless.
  STDMETHOD(CanWindowlessActivate)() override { return S_OK; }
  // Inside this class GetCapture, SetFocus, GetDC, InvalidateRect and their neighbours name these
  // methods and hide the Win32 functions, which need a leading :: here.
  STDMETHOD(GetCapture)() override;
  STDMETHOD(SetCapture)(BOOL capture) override;
  STDMETHOD(GetFocus)() override;
  STDMETHOD(SetFocus)(BOOL focus) override;
  STDMETHOD(GetDC)(const RECT* rect, DWORD flags, HDC* out) override;
  STDMETHOD(ReleaseDC)(HDC dc) override;
  STDMETHOD(InvalidateRect)(const RECT* rect, BOOL erase) override;
  STDMETHOD(InvalidateRgn)(HRGN region, BOOL erase) override;
  STDMETHOD(ScrollRect)(INT, INT, const RECT*, const RECT*) override { return S_OK; }
  STDMETHOD(AdjustRect)(RECT*) override { return S_OK; }
  STDMETHOD(OnDefWindowMessage)(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* out) override;

  // IOleControlSite.
  STDMETHOD(OnControlInfoChanged)() override { return S_OK; }
  STDMETHOD(LockInPlaceActive)(BOOL) override { return S_OK; }
  STDMETHOD(GetExtendedControl)(IDispatch** out) override;
  STDMETHOD(TransformCoords)(POINTL*, POINTF*, DWORD) override { return S_OK; }
  // S_FALSE tells the control that the site did not use the key, so the control goes on with it
  // itself.
  STDMETHOD(TranslateAccelerator)(MSG*, DWORD) override { return S_FALSE; }
  STDMETHOD(OnFocus)(BOOL focus) override;
  STDMETHOD(ShowPropertyFrame)() override { return E_NOTIMPL; }

  // IObjectWithSite.
  STDMETHOD(SetSite)(IUnknown* site) override;
  STDMETHOD(GetSite)(REFIID iid, void** out) override;

  // IOleContainer (IParseDisplayName first).
  STDMETHOD(ParseDisplayName)(IBindCtx*, LPOLESTR, ULONG*, IMoniker**) override {
    return E_NOTIMPL;
  }
  STDMETHOD(EnumObjects)(DWORD flags, IEnumUnknown** out) override;
  STDMETHOD(LockContainer)(BOOL lock) override;

  // The owner's side.
  void ClearOwner() { owner_ = nullptr; }
  // IViewObjectEx, else IViewObject2, else IViewObject of the object.
  void TakeViewObject(IUnknown* object);
  // Lent without AddRef, like the in-place object below: the caller must not release it, nor keep
  // it without a reference of its own. Both start as null, so callers test them.
  IViewObject* GetViewObject() const { return view_object_; }
  IOleInPlaceObject* GetInPlaceObject() const { return in_place_object_; }
  bool IsWindowless() const { return windowless_; }
  // CActiveXUI::MessageHandler asks this as well as IsWindowless, because windowless_ starts out
  // true, before any activation has taken place.
  bool IsInPlaceActive() const { return in_place_active_; }
  bool IsCaptured() const { return captured_; }
  bool IsFocused() const { return focused_; }
  void SetFocused(bool focused) { focused_ = focused; }
  bool IsUIActivated() const { return ui_activated_; }
  // The child window of a windowed control, made once; its handle becomes the host window.
  void CreateChildWindow();
  // Starts as null, and a windowless control needs no such window, so callers have to expect null.
  CActiveXWnd* GetChildWindow() const { return window_; }
  CActiveXUI* GetOwner() const { return owner_; }

 private:
  // Private, so the site can be neither put on the stack nor deleted from outside; its life ends
  // through Release.
  virtual ~CActiveXCtrl();
  // The owner's rectangle, at the origin when the control has its own window.
  RECT ObjectRect() const;

  LONG refs_ = 1;
  // Null after ClearOwner, while the object may still hold references to the site, so a method has
  // to test it before use.
  CActiveXUI* owner_;
  CActiveXWnd* window_ = nullptr;
  IUnknown* site_object_ = nullptr;
  IViewObject* view_object_ = nullptr;
  IOleInPlaceObject* in_place_object_ = nullptr;
  bool locked_ = false;
  bool focused_ = false;
  bool captured_ = false;
  bool ui_activated_ = false;
  bool in_place_active_ = false;
  bool windowless_ = true;
};

// The frame that an object deals with during in-place activation. It is no window in spite of its
// name, as it derives from the COM interface alone. Calls about menus and status text are accepted
// and have no effect.
class CActiveXFrameWnd : public IOleInPlaceFrame {
 public:
  explicit CActiveXFrameWnd(CActiveXUI* owner) : owner_(owner) {}

  STDMETHOD(QueryInterface)(REFIID iid, void** out) override;
  STDMETHOD_(ULONG, AddRef)() override { return ++refs_; }
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(GetWindow)(HWND* out) override;
  STDMETHOD(ContextSensitiveHelp)(BOOL) override { return S_OK; }
  STDMETHOD(GetBorder)(RECT*) override { return S_OK; }
  // Refusing the space tells the object that it cannot dock toolbars around the frame.
  STDMETHOD(RequestBorderSpace)(const BORDERWIDTHS*) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHOD(SetBorderSpace)(const BORDERWIDTHS*) override { return S_OK; }
  STDMETHOD(SetActiveObject)(IOleInPlaceActiveObject* object, LPCOLESTR) override;
  STDMETHOD(InsertMenus)(HMENU, OLEMENUGROUPWIDTHS*) override { return S_OK; }
  STDMETHOD(SetMenu)(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHOD(RemoveMenus)(HMENU) override { return S_OK; }
  STDMETHOD(SetStatusText)(LPCOLESTR) override { return S_OK; }
  STDMETHOD(EnableModeless)(BOOL) override { return S_OK; }
  STDMETHOD(TranslateAccelerator)(MSG*, WORD) override { return S_FALSE; }

 private:
  virtual ~CActiveXFrameWnd();

  LONG refs_ = 1;
  CActiveXUI* owner_;
  IOleInPlaceActiveObject* active_object_ = nullptr;
};

// The one embedded object, once.
class CActiveXEnum : public IEnumUnknown {
 public:
  // Takes a reference of its own, so the object stays alive for the enumeration even if the host
  // lets go of it. Null is allowed, and the destructor tests for it.
  explicit CActiveXEnum(IUnknown* object) : object_(object) {
    if (object_ != nullptr) object_->AddRef();
  }

  STDMETHOD(QueryInterface)(REFIID iid, void** out) override;
  STDMETHOD_(ULONG, AddRef)() override { return ++refs_; }
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(Next)(ULONG count, IUnknown** out, ULONG* fetched) override;
  STDMETHOD(Skip)(ULONG n) override {
    position_ += n;
    return S_OK;
  }
  STDMETHOD(Reset)() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHOD(Clone)(IEnumUnknown**) override { return E_NOTIMPL; }

 private:
  virtual ~CActiveXEnum() {
    if (object_ != nullptr) object_->Release();
  }

  LONG refs_ = 1;
  // 0 while the object is still to be handed out. Skip(3) from the start leaves 3 here, and Reset
  // goes back to 0.
  ULONG position_ = 0;
  IUnknown* object_;
};

// The child window of a windowed control, inside the engine window.
class CActiveXWnd : public CWindowWnd {
 public:
  explicit CActiveXWnd(CActiveXCtrl* site) : site_(site) {}
  // Null when the window cannot be made.
  HWND Init(HWND parent);

  // The tests recognise the child window of a windowed control by this class name.
  const char16_t* GetWindowClassName() const override { return u"ActiveXWnd"; }
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;

 private:
  void DoVerb(LONG verb);

  // Not counted: the constructor adds no reference, so the window must not use the site once the
  // site is gone.
  CActiveXCtrl* site_;
};

}  // namespace UiLib::activex
