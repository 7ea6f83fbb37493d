// The generated messages come before the Windows headers, whose A/W macros clash with them.
#include "protocol/commands.pb.h"
#include "protocol/update.pb.h"

#include "app/windows/base_window.h"

#include "app/hub/util_window.h"
#include "app/windows/container_button.h"
#include "app/windows/switch_button.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/text_view/text_view.h"

namespace pavoke::app {

namespace {

// In UTF-16 units, terminator included: a title resource of 300 units is cut to its first 255.
constexpr int kTitleMaxUnits = 256;

// Half-open, so two controls sharing an edge never both claim a point: with left 10 and right 20,
// x = 10 to 19 is inside and 20 is not. An empty rectangle contains nothing.
bool Inside(const RECT& r, POINT pt) {
  return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

bool IsCaptionButton(const UiLib::CControlUI* control) {
  return control != nullptr &&
         (NameIs(control->GetName(), u"min_btn") || NameIs(control->GetName(), u"close_btn"));
}

// A tab stop, as the engine's Tab walks them, that is no caption button.
UiLib::CControlUI* FirstActionStop(UiLib::CControlUI* control, void*) {
  // Callback for the engine's FindControl: null lets the search go on, so caption buttons are
  // passed over, and the first non-null result ends it.
  const bool stop = control->IsTabStop();
  return stop && !IsCaptionButton(control) ? control : nullptr;
}

}  // namespace

// The paint manager keeps this raw pointer, so the destructor has to take it out again.
BaseWindow::BaseWindow() { pm_.AddTranslateAccelerator(this); }

BaseWindow::~BaseWindow() { pm_.RemoveTranslateAccelerator(this); }

LRESULT BaseWindow::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COMMAND) {
    const WORD command = LOWORD(wparam);
    // A negative GetKeyState means the key is down.
    if (command == kCommandClose || (command == kCommandSystemClose && GetKeyState(VK_SPACE) < 0)) {
      // Sent, not posted: WM_CLOSE has been handled when this returns, so nothing after it touches
      // the object.
      SendMessageW(hwnd_, WM_CLOSE, 0, 0);
    }
    return 0;
  }
  return UiLib::WindowImplBase::HandleMessage(msg, wparam, lparam);
}

// Returns 0 when the message was consumed and 1 when it was not, the reverse of
// TranslateAcceleratorW. The table is looked up afresh for each message, so the hub window may
// come or go in the meantime.
LRESULT BaseWindow::TranslateAccelerator(MSG* msg) {
  UtilWindow* hub = GetUtilWindow();
  HACCEL table = hub != nullptr ? hub->accelerators() : nullptr;
  if (table == nullptr) return 1;
  // A match sends WM_COMMAND to the window before this returns, which is how the close commands
  // reach HandleMessage.
  return TranslateAcceleratorW(msg->hwnd, table, msg) ? 0 : 1;
}

HWND BaseWindow::CreateCompanionWindow(const WindowSpec& spec, HWND owner) {
  UiLib::CDPI* dpi = UiLib::CDPI::GetInstance();
  const UiLib::CUiString title = LoadWindowTitle(spec);
  HWND hwnd = Create(owner, title.GetData(), WS_MINIMIZEBOX, 0, 0, 0, dpi->ScaleX(spec.width_dp),
                     dpi->ScaleY(spec.height_dp));
  // Layered painting and the icons need a native window, so a failed creation ends here.
  if (hwnd == nullptr) return nullptr;
  pm_.SetLayered(true);
  SetIcon(kWindowIconId);
  return hwnd;
}

void BaseWindow::ShowInFront() {
  // Activation is left to BringWindowToFront, which paints first.
  ShowWindow(true, false);
  BringWindowToFront(hwnd_);
  UiLib::CControlUI* focus = pm_.GetFocus();
  // A window shown again keeps the keyboard on the control that already had it.
  if (focus != nullptr && !IsCaptionButton(focus)) return;
  if (UiLib::CControlUI* first = FirstActionControl()) pm_.SetFocusNeeded(first);
}

UiLib::CControlUI* BaseWindow::FirstActionControl() {
  UiLib::CControlUI* root = pm_.GetRoot();
  if (root == nullptr) return nullptr;
  return root->FindControl(
      FirstActionStop, nullptr,
      UiLib::kFindVisible | UiLib::kFindEnabled | UiLib::kFindTabSearch | UiLib::kFindMeFirst);
}

void BringWindowToFront(HWND hwnd) {
  constexpr UINT kKeep = SWP_NOMOVE | SWP_NOSIZE;
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, kKeep | SWP_NOACTIVATE);
  SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, kKeep | SWP_NOACTIVATE);
  // Stops on a null or dead handle; a null one would reach SetFocus below and take the keyboard
  // away from the thread's window.
  if (!IsWindow(hwnd)) return;
  if (IsIconic(hwnd)) SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  // The first picture maps a layered window at the X server: the focus change that follows
  // can then give it the X input focus.
  UpdateWindow(hwnd);
  SetForegroundWindow(hwnd);
  // Wine's X11 driver moves the X input focus only when the Win32 focus changes; a window that
  // already had it (activated while hidden, or before its first picture) takes it again.
  if (GetFocus() == hwnd) SetFocus(nullptr);
  SetFocus(hwnd);
  BringWindowToTop(hwnd);
}

LRESULT HitTestControls(UiLib::CPaintManagerUI& pm, LPARAM lparam,
                        std::span<const char16_t* const> names) {
  // The casts keep the sign: on a monitor left of the primary one, a low word of 0xFFF6 is x =
  // -10, not 65526.
  POINT pt{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  ScreenToClient(pm.GetPaintWindow(), &pt);
  for (const char16_t* name : names) {
    UiLib::CControlUI* control = pm.FindControl(name);
    // Control rectangles are in client coordinates, hence the conversion above. A name the skin
    // lacks is skipped.
    if (control != nullptr && Inside(control->GetPos(), pt)) return HTCLIENT;
  }
  return HTCAPTION;
}

void SetFocusShadow(UiLib::CPaintManagerUI& pm, const char16_t* holder, bool focused) {
  UiLib::CControlUI* control = holder != nullptr ? pm.FindControl(holder) : nullptr;
  if (control == nullptr) return;
  control->SetBkImage(focused ? kFocusShadowImage : kNoFocusShadowImage);
}

UiLib::CControlUI* CreateCompanionControl(const char16_t* tag, uint32_t tags) {
  if (tag == nullptr) return nullptr;
  // Both the window's tag bit and the name must match; a known tag without its bit falls through
  // to null.
  if ((tags & kTagTextView) && lstrcmpiW(tag, u"TextView") == 0) return new UiLib::CTextViewUI();
  if ((tags & kTagSwitchButton) && lstrcmpiW(tag, u"qvSwitchButtonUI") == 0) {
    return new UiLib::qvSwitchButtonUI();
  }
  if ((tags & kTagContainerButton) && lstrcmpiW(tag, u"qvContainerButtonUI") == 0) {
    return new UiLib::qvContainerButtonUI();
  }
  return nullptr;
}

bool NameIs(const UiLib::CUiString& text, const char16_t* name) {
  return lstrcmpiW(text.GetData(), name) == 0;
}

std::u16string LoadText(UINT id) {
  char16_t text[256] = {};
  const int length =
      LoadStringW(UiLib::CPaintManagerUI::GetInstance(), id, reinterpret_cast<LPWSTR>(text), 256);
  // LoadStringW returns the units copied without the terminator, and 0 when the string is missing,
  // which gives an empty text.
  return std::u16string(text, length > 0 ? length : 0);
}

UiLib::CUiString LoadWindowTitle(const WindowSpec& spec) {
  // An id of 0 selects the literal title.
  if (spec.title_id == 0) return UiLib::CUiString(spec.literal_title);
  char16_t title[kTitleMaxUnits] = {};
  const int length = LoadStringW(UiLib::CPaintManagerUI::GetInstance(), spec.title_id,
                                 reinterpret_cast<LPWSTR>(title), kTitleMaxUnits);
  return UiLib::CUiString(title, length > 0 ? length : 0);
}

}  // namespace pavoke::app
