/*
 * Runs a borderless skinned window from its creation to its final message. HandleMessage offers a
 * message to its named handler, then to HandleCustomMessage, then to the region selection and the
 * paint manager, and last to the base window procedure; a handler that leaves `handled` TRUE ends
 * that path. OnCreate depends on its order: the manager is initialised before the layout is built,
 * and the root is attached before the sizing, the placement and "windowinit". The optional shadow
 * window is created first, owns the window and follows its moves and sizes. As it can vanish on
 * its own, the code reaches it through GetShadowWindow.
 */
#include "ui/UiLib/Core/window/window_impl_base.h"

#include <algorithm>
#include <vector>

#include "ui/UiLib/Core/ax/ax_window.h"
#include "ui/UiLib/Core/window/base_shadow_window.h"
#include "ui/UiLib/Core/resources/detail/module_resource_win.h"
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/base/dpi_utils.h"
#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/UiLib/Core/window/region_selection_manager.h"
#include "ui/UiLib/Core/layout/relative_layout_ui.h"
#include "ui/UiLib/Core/resources/theme.h"

namespace UiLib {

namespace {

// System commands after which the maximised state may have changed: a move by the caption,
// maximise and restore, each also as the caption's double click sends it.
constexpr WPARAM kScMoveByCaption = 0xF012;

#if PAVOKE_TEST_HOOKS
WindowImplBase::MessageBoxFn g_message_box = nullptr;
#endif

// Controls in the caption that take the mouse themselves instead of moving the window.
bool IsCaptionClickable(const CControlUI* control) {
  // A control whose class is missing here cannot be clicked inside the caption: OnNcHitTest
  // answers HTCAPTION over it, and a press there drags the window.
  static constexpr const char16_t* kClasses[] = {u"ButtonUI", u"CheckBoxUI", u"OptionUI", u"TextUI",
                                                 u"qvContainerButtonUI"};
  const char16_t* cls = control->GetClass();
  // A control without a class name counts as bare caption.
  if (cls == nullptr) return false;
  return std::any_of(std::begin(kClasses), std::end(kClasses),
                     [cls](const char16_t* c) { return detail::EqualsAsciiNoCase(cls, c); });
}

// Signed, so points left of or above a monitor at the origin stay negative.
POINT PointFromLParam(LPARAM lparam) {
  // A low word of 0xFFF6 gives x = -10; without the cast it would be 65526.
  return {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
}

// WS_CHILD alone decides, so popups and owned windows count as top-level too.
bool IsTopLevel(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) == 0; }

}  // namespace

WindowImplBase::WindowImplBase() = default;

WindowImplBase::~WindowImplBase() {
  // The shadow window deletes itself in its final message; one that outlives this window
  // would stay on the screen.
  if (GetShadowWindow() != nullptr) DestroyWindow(shadow_hwnd_);
  shadow_ = nullptr;
}

CBaseShadowWindowWnd* WindowImplBase::GetShadowWindow() const {
  // Asked through the registry: the object is gone once its window is.
  if (shadow_ == nullptr || shadow_hwnd_ == nullptr) return nullptr;
  // Windows may give a destroyed window's handle to a new window, so finding some object is not
  // enough: it has to be the stored one. The stored pointer is only compared here, as it may be
  // stale.
  return CWindowWnd::FindWindowObject(shadow_hwnd_) == shadow_ ? shadow_ : nullptr;
}

#if PAVOKE_TEST_HOOKS
void WindowImplBase::SetMessageBoxForTest(MessageBoxFn fn) { g_message_box = fn; }
#endif

int WindowImplBase::ShowMessageBox(const char16_t* text, UINT type, HWND owner) {
  if (owner != nullptr) type |= MB_SETFOREGROUND;
#if PAVOKE_TEST_HOOKS
  if (g_message_box != nullptr) return g_message_box(owner, text, kMessageBoxCaption, type);
#endif
  return MessageBoxW(owner, text, kMessageBoxCaption, type);
}

HWND WindowImplBase::LayoutFailureOwner() const {
  // Without an owner the answer is null, and the box then stands by itself.
  HWND owner = hwnd_ != nullptr ? GetWindow(hwnd_, GW_OWNER) : nullptr;
  // A shadowed window is owned by its shadow, which is owned by the window that asked; a box
  // on the shadow (a window that never activates) would hand the activation back and forth.
  if (owner != nullptr && owner == shadow_hwnd_) owner = GetWindow(owner, GW_OWNER);
  return owner;
}

UILIB_BEGIN_NOTIFY_MAP(WindowImplBase)
UILIB_ON_NOTIFY(u"click", nullptr, OnClick)
UILIB_END_NOTIFY_MAP(CNotifyPump)

void WindowImplBase::Notify(UiNotification& msg) { NotifyPump(msg); }

LRESULT WindowImplBase::MessageHandler(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  // Enter is passed along although the default does nothing with it, so that an override can act
  // on it.
  if (msg == WM_KEYDOWN && (wparam == VK_RETURN || wparam == VK_ESCAPE)) {
    return ResponseDefaultKeyEvent(wparam);
  }
  return 0;
}

LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM wparam) {
  if (wparam == VK_ESCAPE) {
    Close(1);
    return 1;
  }
  return 0;
}

LRESULT WindowImplBase::ReloadTheme() {
  Theme* theme = GetGlobalTheme();
  // A missing theme and a failed reload both leave the tree with the styles it has. A window
  // without a root still answers 0 once the theme is reloaded.
  if (theme == nullptr || !theme->Reload()) return 1;
  if (CControlUI* root = pm_.GetRoot()) root->ReapplyStyle();
  return 0;
}

// Takes back what OnCreate registered. It also runs after a creation that failed at the layout,
// when the notifier was not yet added and no root was attached.
void WindowImplBase::OnFinalMessage(HWND hwnd) {
  pm_.RemovePreMessageFilter(this);
  pm_.RemoveNotifier(this);
  pm_.ReapObjects(pm_.GetRoot());
}

void WindowImplBase::OnClick(UiNotification& msg) {
  if (msg.pSender == nullptr) return;
  const CUiString& name = msg.pSender->GetName();
  if (name == u"closebtn") {
    Close(1);
  } else if (name == u"minbtn") {
    // The size buttons go through WM_SYSCOMMAND, so that OnSysCommand sees the change of state and
    // can swap "maxbtn" and "restorebtn".
    SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (name == u"maxbtn") {
    SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (name == u"restorebtn") {
    SendMessageW(hwnd_, WM_SYSCOMMAND, SC_RESTORE, 0);
  } else if (name == u"topmostbtn" || name == u"notopmostbtn") {
    const bool topmost = name == u"topmostbtn";
    // The two buttons take turns: the pressed one hides and its counterpart appears. The
    // counterpart is optional; the window changes its place in the z-order either way.
    msg.pSender->SetVisible(false);
    if (CControlUI* other = pm_.FindControl(topmost ? u"notopmostbtn" : u"topmostbtn")) {
      other->SetVisible(true);
    }
    // The zeros are ignored because of SWP_NOMOVE and SWP_NOSIZE.
    SetWindowPos(hwnd_, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  }
}

LRESULT WindowImplBase::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  // TRUE is the starting value, so a handler has to clear it to let the message go on; an override
  // that forgets to do so keeps the message from the controls and the default procedure.
  BOOL handled = TRUE;
  switch (msg) {
    // clang-format off
    case WM_CREATE: result = OnCreate(msg, wparam, lparam, handled); break;
    case WM_DESTROY: result = OnDestroy(msg, wparam, lparam, handled); break;
    case WM_MOVE: result = OnMove(msg, wparam, lparam, handled); break;
    case WM_SIZE: result = OnSize(msg, wparam, lparam, handled); break;
    case WM_ACTIVATE: result = OnActivate(msg, wparam, lparam, handled); break;
    case WM_SETFOCUS: result = OnSetFocus(msg, wparam, lparam, handled); break;
    case WM_KILLFOCUS: result = OnKillFocus(msg, wparam, lparam, handled); break;
    case WM_PAINT: result = OnPaint(msg, wparam, lparam, handled); break;
    case WM_CLOSE: result = OnClose(msg, wparam, lparam, handled); break;
    case WM_SETCURSOR: result = OnSetCursor(msg, wparam, lparam, handled); break;
    case WM_MOUSEACTIVATE: result = OnMouseActivate(msg, wparam, lparam, handled); break;
    case WM_GETMINMAXINFO: result = OnGetMinMaxInfo(msg, wparam, lparam, handled); break;
    case WM_GETOBJECT: result = OnGetObject(msg, wparam, lparam, handled); break;
    case WM_WINDOWPOSCHANGING: result = OnWindowPosChanging(msg, wparam, lparam, handled); break;
    case WM_NCCALCSIZE: result = OnNcCalcSize(msg, wparam, lparam, handled); break;
    case WM_NCHITTEST: result = OnNcHitTest(msg, wparam, lparam, handled); break;
    case WM_NCPAINT: result = OnNcPaint(msg, wparam, lparam, handled); break;
    // The address is that of the local parameter, so a value changed there is what the paint
    // manager and the base procedure receive further down.
    case WM_NCACTIVATE: result = OnNcActivate(msg, wparam, &lparam, handled); break;
    case WM_KEYDOWN: result = OnKeyDown(msg, wparam, lparam, handled); break;
    case WM_CHAR: result = OnChar(msg, wparam, lparam, handled); break;
    case WM_SYSCOMMAND: result = OnSysCommand(msg, wparam, lparam, handled); break;
    case WM_MOUSEMOVE: result = OnMouseMove(msg, wparam, lparam, handled); break;
    case WM_LBUTTONDOWN: result = OnLButtonDown(msg, wparam, lparam, handled); break;
    case WM_LBUTTONUP: result = OnLButtonUp(msg, wparam, lparam, handled); break;
    case WM_MOUSEWHEEL: result = OnMouseWheel(msg, wparam, lparam, handled); break;
    case WM_TOUCH: result = OnTouch(msg, wparam, lparam, handled); break;
    case WM_MOUSEHOVER: result = OnMouseHover(msg, wparam, lparam, handled); break;
    // clang-format on
    default:
      handled = FALSE;
      break;
  }
  if (handled) return result;

  // Set again, because HandleCustomMessage also has to clear it to pass the message on.
  handled = TRUE;
  result = HandleCustomMessage(msg, wparam, lparam, handled);
  if (handled) return result;

  // A left-button drag may become a region selection, which then owns the mouse until the
  // button comes up or the window loses the focus.
  if (msg == WM_LBUTTONDOWN) {
    const POINT pt = PointFromLParam(lparam);
    if (CanStartRegionSelection(pt, wparam, lparam)) {
      const WindowEdges edges = GetWindowEdges();
      POINT corners[2] = {{edges.left, edges.top}, {edges.right, edges.bottom}};
      // The edges are in screen coordinates, the press and the later moves in client ones. For a
      // window from (300, 200) to (700, 500) whose client area fills it, the bounds become (0, 0)
      // to (400, 300).
      MapWindowPoints(nullptr, hwnd_, corners, 2);
      RegionSelectionManager* selection = pm_.GetRegionSelectionManager();
      selection->SetBounds({corners[0].x, corners[0].y, corners[1].x, corners[1].y});
      // The press is not swallowed: it goes on to the paint manager below.
      selection->Begin(pt);
    }
  } else if (pm_.HasRegionSelectionManager()) {
    RegionSelectionManager* selection = pm_.GetRegionSelectionManager();
    if (selection->IsActive()) {
      if (msg == WM_MOUSEMOVE) {
        // While a selection is active the moves end here, so the controls do not react to the
        // pointer passing over them.
        selection->Update(PointFromLParam(lparam));
        return 0;
      }
      if (msg == WM_LBUTTONUP || msg == WM_KILLFOCUS) {
        // Asked before End, so that the answer does not depend on what End resets.
        const bool dragged = selection->IsDragging();
        selection->End();
        // Released only when this window holds the capture, so another window's capture is left
        // alone.
        if (GetCapture() == hwnd_) ::ReleaseCapture();
        // The release that ends a drag is kept from the controls. The release of a plain click and
        // a loss of focus still go on to them.
        if (msg == WM_LBUTTONUP && dragged) return 0;
      }
    }
  }

  LRESULT lres = 0;
  if (pm_.MessageHandler(msg, wparam, lparam, lres)) return lres;
  return CWindowWnd::HandleMessage(msg, wparam, lparam);
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, BOOL& handled) {
  // `handled` is still TRUE here, so the close request is dropped while a modal child is open.
  if (modal_children_ != nullptr && modal_children_->HasOpenModalChildren()) return 0;
  handled = FALSE;
  // The shadow is hidden and told to close before the window itself goes on closing. An override
  // that wants to refuse the close has to decide before it calls this method, or the window stays
  // without its shadow.
  if (CBaseShadowWindowWnd* shadow = GetShadowWindow()) {
    shadow->SetShadowImage(CUiString());
    shadow->ShowWindow(false, false);
    shadow->Close(1);
  }
  return 0;
}

// A plain hook for derived windows, like the other handlers that only clear `handled`: the message
// goes on down the path in HandleMessage.
LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnNcActivate(UINT, WPARAM wparam, LPARAM* lparam, BOOL& handled) {
  if (IsIconic(hwnd_)) {
    handled = FALSE;
    // -1 keeps the default procedure from redrawing a frame that is not there.
    *lparam = -1;
  }
  // For a deactivation TRUE lets the change go ahead; for an activation the system ignores the
  // result. Unless the window is minimised, the message ends here, so the default procedure draws
  // no title bar.
  return wparam == 0 ? TRUE : FALSE;
}

// Answering 0 without touching the proposed rectangle makes the client area as large as the
// window, which leaves no room for a system frame. AdjustSizeToRoot relies on the two sizes being
// equal.
LRESULT WindowImplBase::OnNcCalcSize(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

// Kept from the default procedure, which would draw the standard frame over the skin.
LRESULT WindowImplBase::OnNcPaint(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lparam, BOOL&) {
  if (pm_.GetRoot() == nullptr) return HTCLIENT;
  POINT pt = PointFromLParam(lparam);
  // WM_NCHITTEST carries screen coordinates, unlike the client mouse messages.
  ScreenToClient(hwnd_, &pt);
  RECT client{};
  ::GetClientRect(hwnd_, &client);

  // A maximised window offers no sizing edges, so its border pixels fall through to the caption
  // test.
  if (!IsZoomed(hwnd_)) {
    const RECT box = pm_.GetSizeBox();
    const bool left = pt.x < client.left + box.left;
    const bool right = pt.x > client.right - box.right;
    // The corners are settled within the top and bottom bands, before the plain sides. With a size
    // box of 4 all round in an 800 by 600 window, (2, 2) is HTTOPLEFT and (2, 300) is HTLEFT.
    if (pt.y < client.top + box.top) {
      if (left) return HTTOPLEFT;
      if (right) return HTTOPRIGHT;
      return HTTOP;
    }
    if (pt.y > client.bottom - box.bottom) {
      if (left) return HTBOTTOMLEFT;
      if (right) return HTBOTTOMRIGHT;
      return HTBOTTOM;
    }
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
  }

  // Left and right are margins from the client edges, while top and bottom are positions. A
  // caption of {0, 0, 0, 32} in a window 800 wide covers x from 0 to 799 and y from 0 to 31.
  const RECT caption = pm_.GetCaptionRect();
  if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right &&
      pt.y >= caption.top && pt.y < caption.bottom) {
    CControlUI* control = pm_.FindControl(pt);
    // Over HTCAPTION the system sends non-client mouse messages and moves the window itself, so a
    // control there gets no WM_LBUTTONDOWN.
    if (control == nullptr || !IsCaptionClickable(control)) return HTCAPTION;
  }
  return HTCLIENT;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lparam, BOOL& handled) {
  auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
  // The restored rectangle is asked first, because a minimised window's own position says nothing
  // about its monitor. When that rectangle lies on no monitor, the one nearest to the window
  // serves.
  HMONITOR monitor = MonitorFromRect(&normal_position_, MONITOR_DEFAULTTONULL);
  if (monitor == nullptr) monitor = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  if (monitor != nullptr && GetMonitorInfoW(monitor, &mi)) {
    RECT work = mi.rcWork;
    // The maximised position counts from the monitor's corner, not the desktop's. For a monitor
    // from (1920, 0) to (3840, 1080) with 40 pixels taken at the top, the work area becomes (0,
    // 40) to (1920, 1080); a lift of 2 then gives the position (0, 38) and the size 1920 by 1042.
    OffsetRect(&work, -mi.rcMonitor.left, -mi.rcMonitor.top);
    // The window reaches 2 pixels above the work area, so no line of its top edge shows.
    const int lift = CDPI::GetInstance()->ScaleY(2);
    info->ptMaxPosition = {work.left, work.top - lift};
    info->ptMaxTrackSize = {work.right - work.left, work.bottom - work.top + lift};
  }
  const SIZE min_track = pm_.GetMinInfo();
  info->ptMinTrackSize = {min_track.cx, min_track.cy};
  // The filled structure still goes on to the paint manager and the default procedure.
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnMouseWheel(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnMouseHover(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnMouseActivate(UINT, WPARAM, LPARAM, BOOL& handled) {
  if (activatable_) {
    handled = FALSE;
    return 0;
  }
  // The window stays inactive, but the click is still delivered, so its controls keep working.
  return MA_NOACTIVATE;
}

LRESULT WindowImplBase::OnActivate(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM wparam, LPARAM, BOOL& handled) {
  // A minimised window keeps the region it had, as its size at that moment is not the one to be
  // rounded.
  if (round_region_ && !IsIconic(hwnd_)) {
    RECT rc{};
    ::GetWindowRect(hwnd_, &rc);
    // SetWindowRgn takes coordinates relative to the window's own corner.
    OffsetRect(&rc, -rc.left, -rc.top);
    // A corner larger than the window is the window's ellipse; a larger one makes a region of
    // more rectangles than the display server takes in one request.
    SIZE round = pm_.GetRoundCorner();
    // In a window of 300 by 200 a corner of 1000 by 1000 is cut to 301 by 201.
    round.cx = std::min<LONG>(round.cx, rc.right - rc.left + 1);
    round.cy = std::min<LONG>(round.cy, rc.bottom - rc.top + 1);
    // CreateRoundRectRgn leaves out the right and bottom edges, hence the added 1.
    HRGN region = CreateRoundRectRgn(rc.left + region_inset_.left, rc.top + region_inset_.top,
                                     rc.right - region_inset_.right + 1,
                                     rc.bottom - region_inset_.bottom + 1, round.cx, round.cy);
    // The window owns the region from here.
    if (region != nullptr && !SetWindowRgn(hwnd_, region, TRUE)) DeleteObject(region);
  }
  if (GetShadowWindow() != nullptr) {
    RECT rc = GetWindowRect();
    // Only the size is passed on here; OnMove does the same for the position.
    SetWindowPos(shadow_hwnd_, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
  }
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnChar(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled) {
  // The system uses the low four bits itself, so they are masked off before the comparison: 0xF012
  // becomes 0xF010, which is SC_MOVE.
  const WPARAM command = wparam & 0xFFF0;
  if (command == SC_CLOSE) {
    // The whole closing may run inside this call and the object may be gone afterwards, so no
    // member is touched after it.
    SendMessageW(hwnd_, WM_CLOSE, 0, 0);
    return 0;
  }
  // Swallowed, so that Alt or F10 alone does not enter the menu mode and take the keyboard from
  // the controls.
  if (command == SC_KEYMENU) return 0;
  const bool was_zoomed = IsZoomed(hwnd_) != FALSE;
  // The default procedure runs here so that the state can be compared before and after; for a move
  // it returns when the drag is over. `handled` stays TRUE, or the command would be carried out a
  // second time.
  const LRESULT result = CWindowWnd::HandleMessage(msg, wparam, lparam);
  // The caption move is compared unmasked, since `command` has lost its low bits.
  if (wparam == kScMoveByCaption || command == SC_MAXIMIZE || command == SC_RESTORE) {
    const bool zoomed = IsZoomed(hwnd_) != FALSE;
    if (zoomed != was_zoomed) OnMaximizeChanged(zoomed);
  }
  return result;
}

void WindowImplBase::OnMaximizeChanged(bool maximized) {
  // Either button may be missing from the layout.
  if (CControlUI* max = pm_.FindControl(u"maxbtn")) max->SetVisible(!maximized);
  if (CControlUI* restore = pm_.FindControl(u"restorebtn")) restore->SetVisible(maximized);
}

LONG WindowImplBase::GetStyle() {
  return GetWindowLongW(hwnd_, GWL_STYLE) & ~static_cast<LONG>(WS_CAPTION);
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
  SetWindowLongW(hwnd_, GWL_STYLE, GetStyle() | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED;
  if (!activatable_) flags |= SWP_NOACTIVATE;
  AdjustFrameChangeFlags(flags);
  RECT client{};
  ::GetClientRect(hwnd_, &client);
  if (IsTopLevel(hwnd_)) {
    // SWP_FRAMECHANGED makes the system ask for the client area again, so that the style set above
    // takes effect. The position and size passed here count only if AdjustFrameChangeFlags has
    // removed SWP_NOMOVE or SWP_NOSIZE.
    SetWindowPos(hwnd_, nullptr, client.left, client.top, client.right - client.left,
                 client.bottom - client.top, flags);
  }

  // Comes before the layout is built, because BuildLayout hands this manager to the builder.
  pm_.Init(hwnd_);
  pm_.AddPreMessageFilter(this);
  if (!activatable_) pm_.SetActivatable(false);

  const int skin_type = GetSkinType();
  // The package has to be in place before CreateRootControl reads the layout from it.
  if (skin_type == 2) CPaintManagerUI::SetResourceZip(GetZIPFileName());
  if (skin_type == 4 && !OpenZipResource()) return 0;

  CControlUI* root = CreateRootControl();
  if (root == nullptr) {
    const HWND owner = LayoutFailureOwner();
    // 4: the error level.
    EngineLog(4, __FILE__, __LINE__, __func__, "layout", "the layout %s cannot be built",
              GetSkinFile().ToUtf8().c_str());
    // The window fails alone with one box that names the layout, in front of the window that
    // asked for it when there is one: its caller hears of the failure and the program goes on,
    // also when this is its first window.
    const std::u16string layout = failed_layout_.empty() ? GetSkinFile().GetData() : failed_layout_;
    // The name is that of the layout that failed last, which can be the caption bar's rather than
    // the main one.
    const std::u16string text = std::u16string(kLoadFailedText) + u"\n" + layout;
    ShowMessageBox(text.c_str(), MB_ICONERROR, owner);
    // The shadow made for the window goes after the creation has failed (Create): destroyed
    // here, it would take this window, which it owns, inside its own WM_CREATE.
    return -1;
  }
  // AdjustSizeToRoot asks the manager for its root and would return at once if the tree were not
  // attached yet.
  pm_.AttachDialog(root);
  pm_.AddNotifier(this);

  AdjustSizeToRoot();

  if (use_shadow_) {
    // The layered style has to be there before the colour key can be set.
    SetWindowLongW(hwnd_, GWL_EXSTYLE, GetWindowLongW(hwnd_, GWL_EXSTYLE) | WS_EX_LAYERED);
    // Pure red pixels become holes.
    SetLayeredWindowAttributes(hwnd_, RGB(255, 0, 0), 255, LWA_COLORKEY);
  }

  // Follows the sizing, because PlaceWindow works from the window's final width and height.
  if (IsTopLevel(hwnd_) && pm_.IsCenterWindow()) PlaceWindow();

  ::GetClientRect(hwnd_, &client);
  // The rectangle is read again, as the sizing may have changed it. The tree is laid out before
  // InitWindow and "windowinit" run.
  root->SetPos(client);
  InitWindow();
  pm_.SendNotify(root, u"windowinit", 0, 0, false);
  // Until this is set, OnGetObject answers 0 without looking at the tree.
  created_ = true;
  return 0;
}

bool WindowImplBase::OpenZipResource() {
  // Copied once for the process: the package reads from the copy for as long as it is open.
  static std::vector<uint8_t>* copy = nullptr;
  // GetResourceID is asked only until a copy exists; later windows of this skin type share that
  // package. A failed attempt leaves the pointer null, so the next window tries again.
  if (copy == nullptr) {
    const CUiString id = GetResourceID();
    const detail::ModuleResource resource =
        detail::FindModuleResource(CPaintManagerUI::GetInstance(), id.GetData(), u"ZIPRES");
    if (!resource) return false;
    const auto* bytes = static_cast<const uint8_t*>(resource.bytes);
    copy = new std::vector<uint8_t>(bytes, bytes + resource.size);
  }
  CPaintManagerUI::SetResourceZip(copy->data(), static_cast<unsigned>(copy->size()));
  return true;
}

CControlUI* WindowImplBase::CreateRootControl() {
  CControlUI* main = BuildLayout(GetSkinFile());
  const CUiString bar_file = GetNonClientBarFile();
  // Without a caption bar the main tree is the root itself, with no extra layer around it.
  if (main == nullptr || bar_file.IsEmpty()) return main;
  CControlUI* bar = BuildLayout(bar_file);
  if (bar == nullptr) {
    // The main tree has no parent yet that would free it.
    delete main;
    return nullptr;
  }
  auto* root = new CRelativeLayoutUI;
  root->Add(main);
  bar->SetGravityTopRight();
  bar->NeedParentUpdate();
  // The hook runs before the bar joins the root, so an override cannot reach the main tree through
  // the bar's parent yet.
  OnNonClientBarCreated(bar);
  root->Add(bar);
  return root;
}

CControlUI* WindowImplBase::BuildLayout(const CUiString& name) {
  CLayoutBuilder builder;
  CControlUI* tree = builder.Create(name.GetData(), nullptr, this, &pm_, nullptr);
  // An empty name is not recorded; the error box in OnCreate then falls back on GetSkinFile.
  if (tree == nullptr && !name.IsEmpty()) failed_layout_ = name.GetData();
  return tree;
}

void WindowImplBase::AdjustSizeToRoot() {
  CControlUI* root = pm_.GetRoot();
  if (root == nullptr) return;
  const SIZE client{GetClientWidth(), GetClientHeight()};
  const bool wrap_width = root->GetWidthMode() == kSizeWrapContent;
  const bool wrap_height = root->GetHeightMode() == kSizeWrapContent;
  SIZE size{};
  if (wrap_width || wrap_height) {
    // A zero side of the maximum means no limit. A wrapped side then gets the work area and
    // another side the present client size: with no maximum, a wrapped width, a work area of 1920
    // by 1040 and a client area of 400 by 300, the root is measured in 1920 by 300.
    SIZE available = pm_.GetMaxInfo();
    if (available.cx == 0 || available.cy == 0) {
      MONITORINFO mi{};
      mi.cbSize = sizeof(mi);
      GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &mi);
      if (available.cx == 0) {
        available.cx = wrap_width ? mi.rcWork.right - mi.rcWork.left : client.cx;
      }
      if (available.cy == 0) {
        available.cy = wrap_height ? mi.rcWork.bottom - mi.rcWork.top : client.cy;
      }
    }
    const SIZE measured = root->Measure(available);
    // A fixed size below 1 counts as not set.
    const bool fixed_width = !wrap_width && root->GetFixedWidth() >= 1;
    const bool fixed_height = !wrap_height && root->GetFixedHeight() >= 1;
    // Each side is chosen by itself: a wrapped width measured at 260 with a fixed height of 120
    // gives 260 by 120, and a side that is neither keeps the client size.
    size.cx = wrap_width ? measured.cx : (fixed_width ? root->GetFixedWidth() : client.cx);
    size.cy = wrap_height ? measured.cy : (fixed_height ? root->GetFixedHeight() : client.cy);
  } else {
    // A root without a fixed size leaves the window as created.
    if (root->GetFixedWidth() < 1 || root->GetFixedHeight() < 1) return;
    size = root->GetFixedSize();
  }
  size = CPaintManagerUI::ClampWindowSize(size.cx, size.cy);
  // The root's size serves as the window's size, because the client area fills the window.
  SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy, SWP_NOACTIVATE | SWP_NOMOVE);
}

void WindowImplBase::PlaceWindow() {
  const RECT rc = GetWindowRect();
  const int w = rc.right - rc.left;
  const int h = rc.bottom - rc.top;
  // A window 400 wide on a screen 1920 wide starts at 960 - 200 = 760.
  int x = preset_x_ != 0 ? preset_x_ : GetSystemMetrics(SM_CXSCREEN) / 2 - w / 2;
  int y = preset_y_ != 0 ? preset_y_ : GetSystemMetrics(SM_CYSCREEN) / 2 - h / 2;
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  if (GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &mi)) {
    const RECT& work = mi.rcWork;
    // With the work area ending at 1040, a window 300 high at y = 900 is moved up to 740. One that
    // is not smaller than the work area starts at 0.
    if (y + h > work.bottom) y = h < work.bottom - work.top ? work.bottom - h : 0;
    if (x + w > work.right) x = w < work.right - work.left ? work.right - w : 0;
  }
  SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
}

LRESULT WindowImplBase::OnKeyDown(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnSetFocus(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnMove(UINT, WPARAM, LPARAM, BOOL& handled) {
  const RECT rc = GetWindowRect();
  if (GetShadowWindow() != nullptr) {
    // The shadow gets the window's own top left corner, without being activated or changing its
    // place in the z-order.
    SetWindowPos(shadow_hwnd_, nullptr, rc.left, rc.top, 0, 0,
                 SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
  }
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  // WM_MOVE also comes when the window is maximised or minimised, so the restored rectangle is
  // taken from the placement and not from `rc`. OnGetMinMaxInfo picks the monitor by it.
  if (GetWindowPlacement(hwnd_, &placement)) normal_position_ = placement.rcNormalPosition;
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnPaint(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnSetCursor(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnWindowPosChanging(UINT, WPARAM, LPARAM lparam, BOOL& handled) {
  if (IsIconic(hwnd_)) {
    // A minimised window refuses a new size but may still be moved, and the message ends here.
    reinterpret_cast<WINDOWPOS*>(lparam)->flags |= SWP_NOSIZE;
    return 0;
  }
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnTouch(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnGetObject(UINT, WPARAM wparam, LPARAM lparam, BOOL& handled) {
  // Before the tree exists there is nothing to describe.
  if (!created_) return 0;
  LRESULT result = 0;
  // A request it does not take goes on to the paint manager and the default procedure.
  if (AxHandleGetObject(&pm_, wparam, lparam, &result)) return result;
  handled = FALSE;
  return 0;
}

void WindowImplBase::ShowWindow(bool show, bool take_focus, bool modal) {
  if (CBaseShadowWindowWnd* shadow = GetShadowWindow()) shadow->ShowWindow(show, false, false);
  CWindowWnd::ShowWindow(show, take_focus, modal);
}

HWND WindowImplBase::Create(HWND parent, const char16_t* name, DWORD style, DWORD ex_style, int x,
                            int y, int cx, int cy, HMENU menu) {
  HWND made_shadow = nullptr;
  if (use_shadow_ && GetShadowWindow() == nullptr) {
    // A shadow whose creation fails has deleted itself in its final message.
    auto* shadow = new CBaseShadowWindowWnd;
    // The shadow never takes the activation, and it copies the topmost style so that both windows
    // stand in the same z-order band.
    const DWORD shadow_ex = WS_EX_NOACTIVATE | WS_EX_LAYERED | (ex_style & WS_EX_TOPMOST);
    made_shadow =
        shadow->CWindowWnd::Create(parent, u"", WS_POPUP | WS_VISIBLE, shadow_ex, x, y, cx, cy);
    if (made_shadow != nullptr) {
      if (shadow_image_ != nullptr) shadow->SetShadowImage(*shadow_image_);
      shadow_ = shadow;
      shadow_hwnd_ = made_shadow;
      // The caller's parent owns the shadow and the shadow owns the window. As an owned window
      // stays above its owner, the shadow remains behind; LayoutFailureOwner steps over this
      // middle link.
      parent = made_shadow;
    }
  }
  if (!activatable_) ex_style |= WS_EX_NOACTIVATE;
  const HWND hwnd = CWindowWnd::Create(parent, name, style, ex_style, x, y, cx, cy, menu);
  // A failed window may have deleted this object in its final message (whose destructor took
  // the shadow along): the shadow made for it goes by its handle alone.
  if (hwnd == nullptr && made_shadow != nullptr && IsWindow(made_shadow)) {
    DestroyWindow(made_shadow);
  }
  return hwnd;
}

HWND WindowImplBase::CreateAtDpi(HWND parent, const char16_t* name, DWORD style, DWORD ex_style,
                                 int x, int y, int cx, int cy, HMENU menu) {
  // Lives until this function returns, so it covers the whole of Create.
  ThreadDpiScope scope;
  if (scope.IsActive()) {
    per_monitor_dpi_ = true;
    // The scale is set before Create, because OnCreate already builds and measures the layout.
    // When the scope is not active, the window is created with the scale left as it is.
    pm_.InitScale();
  }
  return Create(parent, name, style, ex_style, x, y, cx, cy, menu);
}

WindowEdges WindowImplBase::GetWindowEdges() {
  const RECT rc = GetWindowRect();
  // The order differs from RECT's: right comes before top.
  return {rc.left, rc.right, rc.top, rc.bottom};
}

int WindowImplBase::GetClientWidth() const {
  RECT rc{};
  if (hwnd_ == nullptr || !::GetClientRect(hwnd_, &rc)) return 0;
  return rc.right - rc.left;
}

int WindowImplBase::GetClientHeight() const {
  RECT rc{};
  if (hwnd_ == nullptr || !::GetClientRect(hwnd_, &rc)) return 0;
  return rc.bottom - rc.top;
}

RECT WindowImplBase::GetWindowRect() const {
  RECT rc{};
  // Without a window the answer is the empty rectangle at the origin.
  if (hwnd_ != nullptr) ::GetWindowRect(hwnd_, &rc);
  return rc;
}

}  // namespace UiLib
