// The paint manager: the process-wide registry (the module instance that window classes, icons
// and string tables come from, and the engine's resource language) and what the controls of a
// window ask of their window's manager.
#pragma once

#include "platform/win32.h"
#include "ui/UiLib/Core/theme_value.h"
#include "ui/UiLib/Core/ui_ptr_array.h"
#include "ui/UiLib/Core/ui_string.h"
#include "ui/qvRender/image.h"

namespace UiLib {

class AnimationManager;
class AxControl;
class AxNode;
class CControlUI;
class ControlRegister;
class GdiPaintHost;
struct GdiImageRecord;

// An image of the canvas image cache and the scale of the DPI folder it came from.
struct CanvasImage {
  float scale = 0.0f;
  qvr::Image::Ptr image;
};

class CPaintManagerUI {
 public:
  virtual ~CPaintManagerUI() = default;

  static void SetInstance(HINSTANCE instance) { instance_ = instance; }
  static HINSTANCE GetInstance() { return instance_; }
  static void SetResourceLanguageChinese() { resource_language_ = 2052; }
  static int GetResourceLanguage() { return resource_language_; }
  // The colour adjustment of controls is neutral.
  static void GetHSL(short* h, short* s, short* l) {
    *h = 180;
    *s = 100;
    *l = 100;
  }

  // Repaint and relayout requests.
  virtual void Invalidate(const RECT& rect) = 0;
  virtual void NeedUpdate() = 0;
  virtual bool IsPaintLayerEnabled() const = 0;
  virtual bool IsLayerDirty() const = 0;
  virtual void SetLayerDirty(bool dirty) = 0;
  virtual bool IsPaintLayerDC(HDC dc) const = 0;
  // The post-paint list: each listed control's DoPostPaint runs after the tree is drawn. A
  // control is listed at most once; false when it already was (add) or was not (remove).
  virtual bool AddPostPaint(CControlUI* control) = 0;
  virtual bool RemovePostPaint(CControlUI* control) = 0;

  // Focus.
  virtual bool IsKeyboardFocusMode() const = 0;
  virtual CControlUI* GetFocus() const = 0;
  virtual void SetFocus(CControlUI* control, bool focus_window) = 0;
  virtual void SetNextFocusTarget(CControlUI* control) = 0;
  // Moves the focus to the next (or previous) tab stop.
  virtual bool SetNextTabControl(bool forward = true) = 0;
  // Focus moves to `control` again after the next layout.
  virtual void SetFocusNeeded(CControlUI* control) = 0;
  virtual void ReleaseCapture() = 0;
  // The input method of the window, on for a focused text input.
  virtual void EnableIME(bool enable) = 0;

  // Resources. GetImageEx modes: 1 at width x height, 2 the DPI-folder image scaled to the
  // current scale, 3 as stored.
  virtual CanvasImage GetImageEx(const CUiString& name, int mode, int width, int height) = 0;
  virtual void SetNoPremultiplyScope(bool open) = 0;
  // The default attribute list of a control tag, or null.
  virtual const char16_t* GetDefaultAttributeList(const char16_t* tag) const = 0;
  // The text height of the window's default font.
  virtual int GetDefaultFontHeight() const = 0;
  // The window's default text colours (the resource parents' first).
  virtual ThemeColorValue GetDefaultFontColor() const = 0;
  virtual ThemeColorValue GetDefaultDisabledColor() const = 0;
  // The fonts and images of the window as the GDI drawing functions take them; null when
  // the window has none.
  virtual GdiPaintHost* GetGdiHost() = 0;
  // The device context that text is measured on; null before the window exists.
  virtual HDC GetPaintDC() const = 0;

  // Option groups by name. Adding is false when the control is in the group already;
  // removing the last member deletes the group; an unknown group is null.
  virtual bool AddOptionGroup(const CUiString& group, CControlUI* control) = 0;
  virtual const CUiPtrArray* GetOptionGroup(const CUiString& group) const = 0;
  virtual void RemoveOptionGroup(const CUiString& group, CControlUI* control) = 0;

  // The control tree. InitControls binds a subtree to this manager below `parent` and enters
  // its names; AddDelayedCleanup detaches a control now and deletes it when the window
  // processes its clean-up message.
  virtual bool InitControls(CControlUI* control, CControlUI* parent) = 0;
  virtual void AddDelayedCleanup(CControlUI* control) = 0;

  // Notifications and the control's departure.
  virtual void SendNotify(CControlUI* sender, const char16_t* type, WPARAM wparam, LPARAM lparam,
                          bool async) = 0;
  // Control timers: the control gets timer events (type 31, wParam = id) every `elapse` ms.
  virtual bool SetTimer(CControlUI* control, UINT id, UINT elapse) = 0;
  virtual bool KillTimer(CControlUI* control, UINT id) = 0;
  // Forgets the control: focus, hover, capture, timers, names and queued notifications.
  virtual void ReapObjects(CControlUI* control) = 0;

  // Touch input: CancelClick sends the click control event 16 so that a touch which became a
  // drag clicks nothing; the touch ids are held in the order they came down (-1: none).
  virtual void CancelClick() = 0;
  virtual int IndexOfTouchId(int id) const = 0;
  virtual int GetTouchIdAt(int index) const = 0;

  // The window's one animation clock, made on first use and destroyed with the manager.
  virtual AnimationManager* GetAnimationManager() = 0;

  virtual void UseVirtualWindows() = 0;
  virtual HWND GetPaintWindow() const = 0;

  // ---- What the layout builder sets up: the window attributes of a "Window" root, the
  // fonts, images and default attribute lists the file declares, and the registries asked
  // for tags beyond the built-in table.
  virtual void SetInitSize(int cx, int cy) = 0;
  // Widths of the sizing borders (left, top, right, bottom).
  virtual void SetSizeBox(const RECT& widths) = 0;
  // Left, top and right margins and the caption height.
  virtual void SetCaptionRect(const RECT& caption) = 0;
  virtual void SetRoundCorner(int cx, int cy) = 0;
  virtual void SetMinInfo(int cx, int cy) = 0;
  virtual void SetMaxInfo(int cx, int cy) = 0;
  virtual void SetShowDirty(bool show) = 0;
  virtual void SetOpacity(int opacity) = 0;
  virtual void SetBackgroundTransparent(bool transparent) = 0;
  virtual void SetDefaultDisabledColor(const ThemeColorValue& color) = 0;
  virtual void SetDefaultFontColor(const ThemeColorValue& color) = 0;
  virtual void SetDefaultLinkFontColor(const ThemeColorValue& color) = 0;
  virtual void SetDefaultLinkHoverFontColor(const ThemeColorValue& color) = 0;
  virtual void SetDefaultSelectedBkColor(const ThemeColorValue& color) = 0;
  virtual void SetCenterWindow(bool center) = 0;
  virtual void SetPaintLayerEnabled(bool enabled) = 0;
  virtual void SetRenderOffscreenOnly(bool only) = 0;
  virtual void SetActivatable(bool activatable) = 0;
  virtual void SetDarkTheme(bool dark) = 0;
  // Null when the font cannot be made.
  virtual HFONT AddFont(const char16_t* face, int size, bool bold, bool underline, bool italic) = 0;
  virtual void SetDefaultFont(const char16_t* face, int size, bool bold, bool underline,
                              bool italic) = 0;
  // type null: the name is a file name. Null when the image cannot be had or the name is
  // registered already (the first registration stays).
  virtual const GdiImageRecord* AddImage(const char16_t* name, const char16_t* type,
                                         uint32_t mask) = 0;
  // The first list stored for a tag stays.
  virtual void AddDefaultAttributeList(const char16_t* tag, const char16_t* list) = 0;

  // The control registries, in order of registration. Adding is false for null or a
  // registry listed already; removing is false when it is not listed.
  static bool AddControlFactory(ControlRegister* factory) {
    if (factory == nullptr || ControlFactories().Find(factory) >= 0) return false;
    return ControlFactories().Add(factory);
  }
  static bool RemoveControlFactory(ControlRegister* factory) {
    return ControlFactories().Remove(ControlFactories().Find(factory));
  }
  static const CUiPtrArray& GetControlFactories() { return ControlFactories(); }

  // The tree as focus navigation and accessibility search it. A manager without a tree
  // answers null.
  virtual CControlUI* GetRoot() const { return nullptr; }
  // The root's top-most visible control under a client point.
  virtual CControlUI* FindControl(POINT pt) const { return nullptr; }
  // Below `parent` (the root when null), names compared case-insensitively.
  virtual CControlUI* FindSubControlByName(CControlUI* parent, const char16_t* name) const {
    return nullptr;
  }
  // Accessibility. GetAxRootNode makes the window's accessibility client on first call and
  // turns accessibility on; controls register their objects under their ids. A manager
  // without accessibility has no root object and stays inactive.
  virtual AxNode* GetAxRootNode() { return nullptr; }
  virtual bool IsAxActive() const { return false; }
  virtual void AddAxNode(int id, AxControl* control) {}
  virtual void RemoveAxNode(int id) {}
  virtual AxControl* FindAxNode(int id) const { return nullptr; }
  // The engine role the window reports (10, client).
  virtual int GetAxWindowRole() const { return 10; }

 private:
  static inline HINSTANCE instance_ = nullptr;
  static inline int resource_language_ = 0;
  static CUiPtrArray& ControlFactories() {
    static CUiPtrArray factories;
    return factories;
  }
};

}  // namespace UiLib
