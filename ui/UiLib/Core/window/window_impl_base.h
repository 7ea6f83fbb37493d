// The base of every skinned top-level window: a window wrapper joined with its own paint
// manager. Creation builds the window's XML layout and announces "windowinit"; the base gives
// the borderless window caption and border hit-testing, the maximised size on its monitor, a
// rounded region, the caption buttons and Esc, and routes each message to an overridable
// handler before the paint manager sees it. A window whose layout cannot be built fails alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "generated/settings.h"
#include "platform/win32.h"
#include "ui/UiLib/Core/layout/layout_builder.h"
#include "ui/UiLib/Core/paint/notify_pump.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/paint/ui_notify.h"
#include "ui/UiLib/Core/base/ui_string.h"
#include "ui/UiLib/Core/window/window_wnd.h"

namespace UiLib {

class AxControl;
class CBaseShadowWindowWnd;

// The window's accessibility control factory: null lets the engine make its default object.
class IAxControlConstructor {
 public:
  virtual AxControl* CreateAxControl(CControlUI* control) = 0;

 protected:
  ~IAxControlConstructor() = default;
};

// The edges of a window as the region selection takes them.
struct WindowEdges {
  LONG left;
  LONG right;
  LONG top;
  LONG bottom;
};

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback,
                       public IAxControlConstructor {
 public:
  // The caption of the layout-failure message boxes and their second text.
  static constexpr char16_t kMessageBoxCaption[] = u"UiLib";
  static constexpr char16_t kLoadFailedText[] = u"加载资源文件失败";

  WindowImplBase();
  // The paint manager (and with it the control tree) goes first, then the shadow.
  ~WindowImplBase() override;

  // ---- The window wrapper's slots.
  UINT GetClassStyle() const override { return CS_DBLCLKS; }
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
  // Unhooks the window from its manager's filters and notifiers and frees what the manager
  // holds of the root; the object is not deleted here.
  void OnFinalMessage(HWND hwnd) override;

  // ---- Slots of skinned windows, in this order.
  // Called at the end of OnCreate, before "windowinit".
  virtual void InitWindow() {}
  // The caption buttons by the sender's name.
  virtual void OnClick(UiNotification& msg);
  virtual CUiString GetSkinFolder() = 0;
  // The layout file, e.g. "about_window.xml".
  virtual CUiString GetSkinFile() = 0;
  // A caption-bar layout placed at the top right over the main tree; empty: none.
  virtual CUiString GetNonClientBarFile() { return CUiString(); }
  // Esc closes with 1 and answers 1; anything else answers 0.
  virtual LRESULT ResponseDefaultKeyEvent(WPARAM wparam);
  // 1 when the global theme cannot be reloaded; otherwise the tree re-applies its styles, 0.
  virtual LRESULT ReloadTheme();
  // 1: the layout file through the resource loaders (the only kind this engine builds).
  virtual int GetSkinType() { return 1; }
  virtual CUiString GetZIPFileName() const { return CUiString(); }
  virtual CUiString GetResourceID() const { return CUiString(); }

  // Message handlers: they arrive with handled = TRUE; the defaults clear it and return 0.
  virtual LRESULT OnClose(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnDestroy(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  // Receives the address of lParam, which it may change for the default procedure.
  virtual LRESULT OnNcActivate(UINT msg, WPARAM wparam, LPARAM* lparam, BOOL& handled);
  virtual LRESULT OnNcCalcSize(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnNcPaint(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnNcHitTest(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnGetMinMaxInfo(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnMouseWheel(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnMouseHover(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnMouseActivate(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnActivate(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnSize(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnChar(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnSysCommand(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnCreate(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnKeyDown(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnKillFocus(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnSetFocus(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnLButtonDown(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnLButtonUp(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnMouseMove(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnMove(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnPaint(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnSetCursor(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnWindowPosChanging(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnTouch(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  virtual LRESULT OnGetObject(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);
  // Any message, after the handler above; handled ends the handling with its result.
  virtual LRESULT HandleCustomMessage(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled);

  // The window style with WS_CAPTION taken off.
  virtual LONG GetStyle();
  // May change the SetWindowPos flags of the frame change in OnCreate.
  virtual void AdjustFrameChangeFlags(UINT& flags) {}
  // The layout, with the caption bar over it when the window has one.
  virtual CControlUI* CreateRootControl();
  virtual void OnNonClientBarCreated(CControlUI* bar) {}
  // The shadow window first (without focus, not modal), then the window.
  virtual void ShowWindow(bool show = true, bool take_focus = true, bool modal = false);
  // With the use-shadow flag, a shadow window is created first and owns the window. Null when
  // the layout cannot be built: the window failed alone after one box naming the layout, and
  // its final message has run.
  virtual HWND Create(HWND parent, const char16_t* name, DWORD style, DWORD ex_style, int x, int y,
                      int cx, int cy, HMENU menu = nullptr);
  // The same with the thread per-monitor DPI aware while the window is created.
  virtual HWND CreateAtDpi(HWND parent, const char16_t* name, DWORD style, DWORD ex_style, int x,
                           int y, int cx, int cy, HMENU menu = nullptr);
  // Whether a left-button press at `pt` (client coordinates) starts a region selection.
  virtual bool CanStartRegionSelection(POINT pt, WPARAM wparam, LPARAM lparam) { return false; }
  virtual WindowEdges GetWindowEdges();

  // ---- The other bases' operations.
  // Hands the notification to the pump.
  void Notify(UiNotification& msg) override;
  // Enter and Esc go to ResponseDefaultKeyEvent; `handled` is left alone, so the key still
  // reaches the controls.
  LRESULT MessageHandler(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) override;
  CControlUI* CreateControl(const char16_t* tag) override { return nullptr; }
  AxControl* CreateAxControl(CControlUI* control) override { return nullptr; }

  UILIB_DECLARE_NOTIFY_MAP()

 public:
  // 0 without a window or when the client rectangle cannot be had.
  int GetClientWidth() const;
  int GetClientHeight() const;
  RECT GetWindowRect() const;
  void SetNoActivate() { activatable_ = false; }
  bool IsActivatable() const { return activatable_; }
  // Sizes the window to the root's fixed or measured size.
  void AdjustSizeToRoot();
  // At the preset position, or centred on the screen, kept inside the primary work area.
  void PlaceWindow();
  // Shows "restorebtn" when maximised and "maxbtn" otherwise.
  void OnMaximizeChanged(bool maximized);
  // Null (after a message box naming it) when the layout cannot be built.
  CControlUI* BuildLayout(const CUiString& name);

  CPaintManagerUI& GetPaintManager() { return pm_; }
  bool IsCreated() const { return created_; }
  // The shadow window while it exists, else null.
  CBaseShadowWindowWnd* GetShadowWindow() const;

#if PAVOKE_TEST_HOOKS
  // The message boxes of a layout failure go here instead of MessageBoxW; null restores it.
  using MessageBoxFn = int (*)(HWND owner, const char16_t* text, const char16_t* caption,
                               UINT type);
  static void SetMessageBoxForTest(MessageBoxFn fn);
#endif

 protected:
  // MessageBoxW, or the tests' replacement; owned by `owner` when one is given, and then
  // brought to the foreground, so the box stands in front of the window that asked.
  static int ShowMessageBox(const char16_t* text, UINT type, HWND owner = nullptr);
  // The window a layout failure's box belongs to: the owner of this window, if it has one.
  HWND LayoutFailureOwner() const;

  CPaintManagerUI pm_;
  // The layout whose build failed last, for the error box.
  std::u16string failed_layout_;
  // By how much the rounded region is smaller than the window (left, top, right, bottom).
  RECT region_inset_{0, 0, 0, 0};
  // Not owned once created: the shadow window deletes itself in its final message.
  CBaseShadowWindowWnd* shadow_ = nullptr;
  HWND shadow_hwnd_ = nullptr;
  std::unique_ptr<CUiString> shadow_image_;
  // Derived windows set these, with the shadow image, before Create.
  bool use_shadow_ = false;
  // 0 centres on the screen.
  int preset_x_ = 0;
  int preset_y_ = 0;
  bool created_ = false;
  // The restored rectangle, refreshed on every WM_MOVE.
  RECT normal_position_{0, 0, 0, 0};
  bool activatable_ = true;
  bool per_monitor_dpi_ = false;
  bool round_region_ = true;

 private:
  // Skin type 4: the "ZIPRES" resource GetResourceID() names becomes the package; false when
  // it is missing, cannot be loaded or is empty.
  bool OpenZipResource();
};

}  // namespace UiLib
