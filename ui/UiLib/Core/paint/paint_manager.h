// The per-window manager of the engine: it owns the window's control tree and what the
// controls of that window share (names, option groups, focus and mouse state, timers,
// filters and notifiers, the offscreen buffers and the window canvas), turns window messages
// into input events, paints the tree, and keeps the process-wide registries (module
// instance, managers, factories, resource language) and the message loop.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "ui/UiLib/Core/paint/render_context.h"
#include "ui/UiLib/Core/resources/theme.h"
#include "ui/UiLib/Core/base/theme_value.h"
#include "ui/UiLib/Core/paint/ui_event.h"
#include "ui/UiLib/Core/paint/ui_notify.h"
#include "ui/UiLib/Core/base/ui_ptr_array.h"
#include "ui/UiLib/Core/base/ui_string.h"
#include "ui/UiLib/Core/base/ui_string_ptr_map.h"
#include "ui/qvRender/canvas.h"
#include "ui/qvRender/image.h"

namespace UiLib {

class AnimationManager;
class AxClient;
class AxControl;
class AxNode;
class CControlUI;
class ControlRegister;
class FragmentRegister;
class GdiPaintHost;
class RegionSelectionManager;
struct GdiFontInfo;
struct GdiImageRecord;

// An image of the canvas image cache and the scale of the DPI folder it came from.
struct CanvasImage {
  float scale = 0.0f;
  qvr::Image::Ptr image;
};

// The functions of the touch API, looked up by name in user32 (old systems lack them).
struct TouchInputApi {
  BOOL(WINAPI* register_window)(HWND, ULONG) = nullptr;
  BOOL(WINAPI* unregister_window)(HWND) = nullptr;
  BOOL(WINAPI* get_input_info)(HTOUCHINPUT, UINT, TOUCHINPUT*, int) = nullptr;
  BOOL(WINAPI* close_input_handle)(HTOUCHINPUT) = nullptr;
};

class CPaintManagerUI {
 public:
  static constexpr int kMaxTouchIds = 10;
  // Posted to the window; its handler deletes the controls of the delayed clean-up.
  static constexpr UINT kDelayedCleanupMessage = WM_APP + 1;
  // The outline of the painted rectangles when show-dirty is on.
  static constexpr COLORREF kDirtyRectColor = RGB(220, 0, 0);

  // The first manager of the process also creates the dirty-rectangle pen and loads msimg32
  // from the system folder; both stay for the process.
  CPaintManagerUI();
  // Deletes the control tree and everything the manager made.
  virtual ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  // ---- Binding and the process-wide registries.
  // Takes the window's DC, lists the manager and registers the window for touch input.
  void Init(HWND hwnd);
  static void SetInstance(HINSTANCE instance) { instance_ = instance; }
  static HINSTANCE GetInstance() { return instance_; }
  // The folder of the instance's module with its final backslash; empty without one.
  static CUiString GetInstancePath();
  static void SetResourceLanguageChinese() { resource_language_ = 2052; }
  static int GetResourceLanguage() { return resource_language_; }
  // The zip resource package: opened for skinned windows of skin types 2 (a file) and 4 (a
  // "ZIPRES" resource copied into memory). The resource path has no setter and stays empty.
  static CUiString GetResourcePath();
  static CUiString GetResourceZip();
  // The open package (an unzFile), or null.
  static void* GetResourceZipHandle();
  // Opens `size` bytes at `buffer`, which must outlive the package, under the name "membuffer";
  // nothing happens while that name is current.
  static void SetResourceZip(const void* buffer, unsigned size);
  // Opens resource path + `name` when the name differs or no package is open.
  static void SetResourceZip(const CUiString& name);
  // The colour adjustment of controls is neutral.
  static void GetHSL(short* h, short* s, short* l) {
    *h = 180;
    *s = 100;
    *l = 100;
  }
  // Append when absent (false for null or a listed one); remove is false when absent.
  static bool AddControlFactory(ControlRegister* factory);
  static bool RemoveControlFactory(ControlRegister* factory);
  static const CUiPtrArray& GetControlFactories();
  static bool AddFragmentFactory(FragmentRegister* factory);
  static bool RemoveFragmentFactory(FragmentRegister* factory);
  static const CUiPtrArray& GetFragmentFactories();
  // Every bound manager, in the order of Init.
  static const CUiPtrArray& GetPaintManagers();
  // msimg32 as the first manager loaded it (null before that); it is never freed.
  static HMODULE GetMsimg32Module();
  // How many managers have loaded msimg32 in this process (at most one).
  static int GetMsimg32LoadCount();
  // The touch functions: user32's, found once on first use, or the ones a test installed.
  static const TouchInputApi& GetTouchInputApi();
  // Null restores user32's functions.
  static void SetTouchInputApi(const TouchInputApi* api);

  // ---- Window attributes. The layout builder sets those of a "Window" root through the
  // virtual setters.
  virtual HWND GetPaintWindow() const { return paint_window_; }
  // The device context that text is measured on; null before the window exists.
  virtual HDC GetPaintDC() const { return paint_dc_; }
  POINT GetMousePos() const { return last_mouse_pos_; }
  SIZE GetClientSize() const;
  // Also resizes a window that has no root yet when both values are non-zero.
  virtual void SetInitSize(int cx, int cy);
  // The largest width or height a window may have: the display server's coordinates are 16-bit
  // and a window larger than every screen shows nothing more.
  static int MaxWindowExtent();
  static SIZE ClampWindowSize(int cx, int cy);
  SIZE GetInitSize() const { return init_size_; }
  RECT GetSizeBox() const { return size_box_; }
  // Widths of the sizing borders (left, top, right, bottom).
  virtual void SetSizeBox(const RECT& rc) { size_box_ = rc; }
  RECT GetCaptionRect() const { return caption_; }
  // Left, top and right margins and the caption height.
  virtual void SetCaptionRect(const RECT& rc) { caption_ = rc; }
  SIZE GetRoundCorner() const { return round_corner_; }
  // These three and SetInitSize hold each number to 0..MaxWindowExtent().
  virtual void SetRoundCorner(int cx, int cy);
  SIZE GetMinInfo() const { return min_track_; }
  virtual void SetMinInfo(int cx, int cy);
  SIZE GetMaxInfo() const { return max_track_; }
  virtual void SetMaxInfo(int cx, int cy);
  bool IsCenterWindow() const { return center_window_; }
  virtual void SetCenterWindow(bool on) { center_window_ = on; }
  bool IsShowDirty() const { return show_dirty_; }
  virtual void SetShowDirty(bool on) { show_dirty_ = on; }
  bool IsBackgroundTransparent() const { return bk_transparent_; }
  virtual void SetBackgroundTransparent(bool on) { bk_transparent_ = on; }
  bool IsDarkTheme() const { return dark_theme_; }
  virtual void SetDarkTheme(bool on) { dark_theme_ = on; }
  bool IsOffscreenPaint() const { return offscreen_paint_; }
  void SetOffscreenPaint(bool on) { offscreen_paint_ = on; }
  virtual void SetPaintLayerEnabled(bool on) { paint_layer_ = on; }
  bool IsRenderOffscreenOnly() const { return only_render_offscreen_; }
  virtual void SetRenderOffscreenOnly(bool on) { only_render_offscreen_ = on; }
  bool IsActivatable() const { return activatable_; }
  virtual void SetActivatable(bool on) { activatable_ = on; }
  void DisableOwnerActivation() { reactivate_owner_ = false; }
  bool IsLayered() const { return layered_paint_; }
  void SetLayered(bool on) { layered_paint_ = on; }
  int GetLayeredAlpha() const { return layered_alpha_; }
  void SetLayeredAlpha(int alpha) { layered_alpha_ = alpha; }
  int GetOpacity() const { return opacity_; }
  // Stores n clamped to 0..255; with a window, a value within 0..255 makes it layered at that
  // alpha and one outside removes WS_EX_LAYERED.
  virtual void SetOpacity(int n);
  // The one flag theme values read; set for the length of a dark window's paint pass.
  static bool IsPaintingDark() { return IsPaintingDarkTheme(); }
  float InitScale();
  bool IsScaleInitialised() const { return scale_initialised_; }
  float GetWindowScale() const { return window_scale_; }

  // ---- The control tree.
  // Replaces the root (the old one goes to the delayed clean-up) and binds the new tree.
  bool AttachDialog(CControlUI* root);
  virtual CControlUI* GetRoot() const { return root_; }
  // Binds a subtree to this manager below `parent` and enters its names (the first control
  // of a name keeps it); false for null.
  virtual bool InitControls(CControlUI* control, CControlUI* parent);
  // Forgets the control: focus, hover, capture, timers, names, queued notifications.
  virtual void ReapObjects(CControlUI* control);
  // Detaches the control now and deletes it when the window handles its clean-up message.
  virtual void AddDelayedCleanup(CControlUI* control);
  // The top-most visible control under the point, below `parent` (the root when null).
  virtual CControlUI* FindControl(POINT pt) const;
  CControlUI* FindSubControlByPoint(CControlUI* parent, POINT pt) const;
  CControlUI* FindControl(const char16_t* name);
  // Case-insensitive names, below `parent` (the root when null).
  virtual CControlUI* FindSubControlByName(CControlUI* parent, const char16_t* name) const;
  // Option groups by name. Adding is false when the control is in the group already;
  // removing the last member deletes the group; an unknown group is null.
  virtual bool AddOptionGroup(const CUiString& group, CControlUI* control);
  virtual const CUiPtrArray* GetOptionGroup(const CUiString& group) const;
  virtual void RemoveOptionGroup(const CUiString& group, CControlUI* control);
  void RemoveAllOptionGroups();
  // Resolves the control's next-focus name now; Tab follows it.
  virtual void SetNextFocusTarget(CControlUI* control);
  virtual void EnableIME(bool enable);
  // A visible, enabled text input that takes composed text now: the input method is on while
  // it has the focus.
  bool IsEditFocused(CControlUI* control) const;

  // ---- Repaint and relayout requests (painting itself runs inside MessageHandler).
  // An empty rectangle is ignored; during a layout pass the rectangles are joined and the
  // window is invalidated once, when the pass ends.
  virtual void Invalidate(const RECT& rect);
  virtual void NeedUpdate() { update_needed_ = true; }
  virtual bool IsPaintLayerEnabled() const { return paint_layer_; }
  virtual bool IsLayerDirty() const { return layer_dirty_; }
  virtual void SetLayerDirty(bool dirty) { layer_dirty_ = dirty; }
  virtual bool IsPaintLayerDC(HDC dc) const;
  // The post-paint list: each listed control's DoPostPaint runs after the tree is drawn. A
  // control is listed at most once; false when it already was (add) or was not (remove).
  virtual bool AddPostPaint(CControlUI* control);
  virtual bool RemovePostPaint(CControlUI* control);
  // A context over the window canvas with an empty rectangle and no DC; empty without a
  // window.
  std::shared_ptr<ComptibleRenderContext> GetRenderContext();
  void ReleaseCanvas() { canvas_.reset(); }
  // The pixels the canvas draws into (top-down BGRA, client size): the offscreen DIB of the
  // window paint or the buffer of the per-pixel-alpha paint; null before the first paint.
  const void* GetOffscreenPixels() const { return offscreen_pixels_; }
  // The size of the per-pixel-alpha buffer, whose pixels the canvas then draws into.
  SIZE GetLayeredSize() const { return {layered_width_, layered_height_}; }

  // ---- Focus, capture and touch.
  virtual bool IsKeyboardFocusMode() const { return keyboard_focus_; }
  virtual CControlUI* GetFocus() const { return focus_; }
  // With focus_window, an activatable window also takes the keyboard focus.
  virtual void SetFocus(CControlUI* control, bool focus_window = false);
  // Focus moves to `control` at the next paint, through the tab order.
  virtual void SetFocusNeeded(CControlUI* control);
  virtual bool SetNextTabControl(bool forward = true);
  // The focus lies in `control`, which was just hidden or disabled: it moves to the next tab
  // stop after it that is shown and enabled (from the first one when none follows), or to none.
  void MoveFocusFrom(CControlUI* control);
  CControlUI* GetHoverControl() const { return hover_; }
  CControlUI* GetClickControl() const { return click_; }
  void SetCapture();
  virtual void ReleaseCapture();
  bool IsCaptured() const { return mouse_capture_; }
  // Sends the click control "click cancelled".
  virtual void CancelClick();
  bool AddTouchId(int id);
  bool HasTouchId(int id) const { return IndexOfTouchId(id) >= 0; }
  bool RemoveTouchId(int id);
  // The touch ids are held in the order they came down (-1: none).
  virtual int IndexOfTouchId(int id) const;
  virtual int GetTouchIdAt(int index) const;
  int GetTouchIdCount() const { return touch_count_; }
  // The DPI is held to kMinMessageDpi..kMaxMessageDpi first.
  bool OnDpiChanged(int dpi, const RECT* suggested);
  static constexpr int kMinMessageDpi = 96;
  static constexpr int kMaxMessageDpi = 480;

  // ---- Messages.
  // True when handled; lres is then the result.
  bool MessageHandler(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT& lres);
  bool PreMessageHandler(UINT msg, WPARAM wparam, LPARAM lparam);
  bool TranslateAccelerator(MSG* msg);
  // Until WM_QUIT, whatever else happens; a failed retrieval is logged and the loop goes on.
  static void MessageLoop();
  // Offers a queued message to the managers of its window; true when one consumed it.
  static bool TranslateMessage(const MSG* msg);
  // 1 right button, 2 left button, 4 Shift, 8 Ctrl, 32 Alt.
  static uint16_t MapKeyState();

  bool AddTranslateAccelerator(ITranslateAccelerator* translator);
  bool RemoveTranslateAccelerator(ITranslateAccelerator* translator);
  bool AddPreMessageFilter(IMessageFilterUI* filter);
  bool AddPreMessageFilterFirst(CMessageFilterDelegateBase* filter);
  bool RemovePreMessageFilter(IMessageFilterUI* filter);
  bool AddMessageFilter(IMessageFilterUI* filter);
  bool AddMessageFilterFirst(CMessageFilterDelegateBase* filter);
  bool RemoveMessageFilter(IMessageFilterUI* filter);
  bool AddNotifier(INotifyUI* notifier);
  bool RemoveNotifier(INotifyUI* notifier);
  void SetSubtreeNotifier(CControlUI* control, INotifyUI* listener);
  bool RemoveSubtreeNotifier(CControlUI* control);

  // Delivered at once, or queued (async) until the window's MessageHandler runs next.
  virtual void SendNotify(CControlUI* sender, const char16_t* type, WPARAM wparam = 0,
                          LPARAM lparam = 0, bool async = false);
  void SendNotify(UiNotification& msg, bool async = false);
  virtual void UseVirtualWindows() { virtual_windows_ = true; }

  // Control timers: the control gets timer events (type 31, wParam = id) every `elapse` ms.
  // Each live or stopped record holds its own window timer id; false when none is free.
  virtual bool SetTimer(CControlUI* control, UINT id, UINT elapse);
  virtual bool KillTimer(CControlUI* control, UINT id);
  void KillTimers(CControlUI* control);
  void RemoveAllTimers();

  // ---- Shared resources.
  bool SetResourceParent(CPaintManagerUI* parent);
  CPaintManagerUI* GetResourceParent() const { return resource_parent_; }
  // The default colours of the top-most resource parent.
  virtual ThemeColorValue GetDefaultFontColor() const;
  virtual ThemeColorValue GetDefaultDisabledColor() const;
  ThemeColorValue GetDefaultLinkFontColor() const;
  ThemeColorValue GetDefaultLinkHoverFontColor() const;
  ThemeColorValue GetDefaultSelectedBkColor() const;
  virtual void SetDefaultFontColor(const ThemeColorValue& c) { text_color_ = c; }
  virtual void SetDefaultDisabledColor(const ThemeColorValue& c) { disabled_color_ = c; }
  virtual void SetDefaultLinkFontColor(const ThemeColorValue& c) { link_color_ = c; }
  virtual void SetDefaultLinkHoverFontColor(const ThemeColorValue& c) { link_hover_color_ = c; }
  virtual void SetDefaultSelectedBkColor(const ThemeColorValue& c) { selected_bk_color_ = c; }
  // The text height of the default font of the top-most resource parent.
  virtual int GetDefaultFontHeight() const;
  HFONT GetDefaultFont() const;
  // From the stock GUI font with this face, height -size (the caller has scaled it), weight
  // 500 when bold. A font that cannot be made leaves the default font as it was.
  virtual void SetDefaultFont(const char16_t* face, int size, bool bold, bool underline,
                              bool italic);
  // A further font, kept until the manager goes; null when it cannot be made.
  virtual HFONT AddFont(const char16_t* face, int size, bool bold, bool underline, bool italic);
  // Searches this manager's fonts, then each resource parent's.
  HFONT FindFont(const char16_t* face, int size, bool bold, bool underline, bool italic) const;
  // A theme font value, answered by the top-most resource parent: an index is a font of
  // AddFont (the default font when out of range), a key the theme's font of that name, made
  // once at the window scale (null when the theme has none or it cannot be made).
  HFONT GetFont(const ThemeFontValue& ref);
  // Font records with their text metrics; the default font's record for an index out of
  // range, an unknown key or an unknown handle.
  const GdiFontInfo* GetFontInfoByRef(const ThemeFontValue& ref);
  const GdiFontInfo* GetFontInfo(HFONT font);
  // The default font of the top-most resource parent.
  const GdiFontInfo* GetDefaultFontInfo();
  // Deletes the fonts of AddFont and of the theme with their handles; the default font stays.
  void RemoveAllFonts();
  // A GDI image at the window scale, through the GDI helpers the drawing layer installs; type
  // null: the name is a file name; with a type, a name that starts with a digit is the id of
  // a module resource of that type (in the instance's module) and any other name loads
  // nothing. Null without the helpers, when the image cannot be loaded or when the name is
  // registered already (the first registration stays).
  virtual const GdiImageRecord* AddImage(const char16_t* name, const char16_t* type, uint32_t mask);
  // The same with the loader's size arguments: without scale the natural size; with scale
  // and both sizes, width x height; else the window scale. A pixel equal to the mask becomes
  // the replacement (0: transparent).
  const GdiImageRecord* AddImage(const char16_t* name, const char16_t* type, uint32_t mask,
                                 uint32_t mask_replacement, bool scale, int width, int height);
  const GdiImageRecord* GetImage(const char16_t* name) const;
  void RemoveAllImages();
  // Keeps the first list of a class.
  virtual void AddDefaultAttributeList(const char16_t* tag, const char16_t* list);
  // This manager's list, a resource parent's, then the theme's tag default; null when none.
  virtual const char16_t* GetDefaultAttributeList(const char16_t* tag) const;
  void RemoveAllDefaultAttributeList();
  Theme* GetTheme() { return &theme_; }
  // GetImageEx modes: 1 at width x height, 2 the DPI-folder image scaled to the current scale,
  // 3 as stored. Images are cached by name alone: once a name is loaded, every mode and size
  // gets that image. Empty (and not cached) when the file is missing or cannot be decoded.
  virtual CanvasImage GetImageEx(const CUiString& name, int mode, int width, int height);
  virtual void SetNoPremultiplyScope(bool open) { no_premultiply_scope_ = open; }
  // The fonts and images of the window as the GDI drawing functions take them; made on first
  // use and kept with the manager.
  virtual GdiPaintHost* GetGdiHost();

  // ---- Animation, region selection and accessibility.
  // How the animation library makes and destroys a window's animation clock: the engine
  // cannot link that library, which builds on it.
  struct AnimationManagerMaker {
    AnimationManager* (*make)() = nullptr;
    void (*destroy)(AnimationManager*) = nullptr;
  };
  // Not owned; null removes it.
  static void SetAnimationManagerMaker(const AnimationManagerMaker* maker);
  // The window's one animation clock, made on first use and destroyed with the manager; null
  // while no maker is installed.
  virtual AnimationManager* GetAnimationManager();
  // Made on first use; it repaints through Invalidate.
  RegionSelectionManager* GetRegionSelectionManager();
  bool HasRegionSelectionManager() const { return region_selection_ != nullptr; }
  // Makes the window's accessibility client on first call and turns accessibility on.
  virtual AxNode* GetAxRootNode();
  virtual bool IsAxActive() const { return ax_active_; }
  // Controls register their accessibility objects under their ids.
  virtual void AddAxNode(int id, AxControl* control) { ax_nodes_[id] = control; }
  virtual void RemoveAxNode(int id) { ax_nodes_.erase(id); }
  virtual AxControl* FindAxNode(int id) const;
  // The engine role the window reports (10, client).
  virtual int GetAxWindowRole() const { return ax_window_role_; }

 private:
  struct TimerRecord {
    CControlUI* control;
    UINT id;
    HWND window;
    UINT window_timer_id;
    bool killed;
  };
  struct FontRecord {
    HFONT font = nullptr;
    CUiString face;
    int size = 0;
    bool bold = false;
    bool underline = false;
    bool italic = false;
    mutable TEXTMETRICW tm{};
    mutable bool has_metrics = false;
    // The record as the GDI drawing functions read it, made on first request.
    mutable std::shared_ptr<GdiFontInfo> info;
  };

  const CPaintManagerUI* TopResourceParent() const;
  CPaintManagerUI* TopResourceParent();
  // The default font at construction: the global theme's default font, else the stock GUI
  // font.
  void InitDefaultFont();
  // Makes the theme's font of that name for the font map; null when there is none.
  FontRecord* MakeThemeFont(const CUiString& name);
  const GdiFontInfo* InfoOf(const FontRecord& record) const;
  // After a DPI change: images and theme fonts are dropped, to be made again at the window
  // scale; the fonts of AddFont are made again in place at the new scale, so that their
  // indexes stay valid.
  void RescaleFontsAndImages(float old_scale);
  void RemoveThemeFonts();
  void DeliverQueuedNotifications();
  void HandleTouch(WPARAM wparam, LPARAM lparam);
  void HandleMouseMove(POINT pt);
  void HandleMouseHover(POINT pt);
  // The control under the mouse hears that the mouse left; the tooltip goes.
  void LeaveHover();
  // The tooltip window's colours, font and margins, once when it is made.
  void StyleToolTipWindow();
  // Moves the shown tooltip of the control, the pointer at `pointer` (client coordinates),
  // where it covers no shown control.
  void PlaceToolTipOver(CControlUI* control, POINT pointer);
  void AccessKeySearch(WPARAM key);
  void PrintClient(HDC dc, LPARAM flags);
  void PaintMessage();
  // True when the root was laid out anew, so the buffers of the old size must go.
  bool LayoutIfNeeded();
  void EnsureCanvas();
  void OnPaint(const PAINTSTRUCT& ps, const RECT& update);
  void OnVideoWndPaint();
  void DeleteOffscreen();
  void DeleteBackground();
  void DeletePaintLayer();
  void FrameUpdateRect(HDC dc, const RECT& update);
  void SendEvent(CControlUI* target, int type, WPARAM wparam = 0, LPARAM lparam = 0,
                 CControlUI* sender = nullptr);

  qvr::Canvas::Ptr canvas_;
  HWND paint_window_ = nullptr;
  int opacity_ = 255;
  HDC paint_dc_ = nullptr;
  HDC offscreen_dc_ = nullptr;
  HDC background_dc_ = nullptr;
  HBITMAP offscreen_bitmap_ = nullptr;
  HBITMAP background_bitmap_ = nullptr;
  void* offscreen_pixels_ = nullptr;
  // The paint layer's copy of the offscreen frame.
  HDC layer_dc_ = nullptr;
  HBITMAP layer_bitmap_ = nullptr;
  HGDIOBJ layer_previous_ = nullptr;
  SIZE layer_size_{0, 0};
  HWND tooltip_window_ = nullptr;
  TOOLINFOW tooltip_{};
  CUiString tooltip_text_;
  bool show_dirty_ = false;
  bool dark_theme_ = false;
  CControlUI* root_ = nullptr;
  CControlUI* focus_ = nullptr;
  CControlUI* hover_ = nullptr;
  CControlUI* click_ = nullptr;
  CControlUI* key_down_ = nullptr;
  CControlUI* touch_ = nullptr;
  CControlUI* ctrl_tab_receiver_ = nullptr;
  POINT last_mouse_pos_{-1, -1};
  SIZE min_track_{0, 0};
  SIZE max_track_{0, 0};
  SIZE init_size_{0, 0};
  RECT size_box_{0, 0, 0, 0};
  SIZE round_corner_{0, 0};
  RECT caption_{0, 0, 0, 0};
  UINT timer_counter_ = 4096;
  bool first_layout_ = true;
  bool update_needed_ = false;
  bool focus_needed_ = false;
  bool offscreen_paint_ = true;
  bool bk_transparent_ = true;
  bool mouse_tracking_ = false;
  bool mouse_capture_ = false;
  bool virtual_windows_ = false;
  bool keyboard_focus_ = false;
  bool layered_paint_ = false;
  int layered_alpha_ = 255;
  bool activatable_ = true;
  bool reactivate_owner_ = true;
  int touch_ids_[kMaxTouchIds] = {};
  int touch_count_ = 0;
  bool center_window_ = true;
  bool paint_layer_ = false;
  bool layer_dirty_ = false;
  // While a layout pass runs, the union of what its controls invalidate.
  bool in_layout_ = false;
  RECT layout_invalid_{0, 0, 0, 0};
  bool only_render_offscreen_ = false;
  bool scale_initialised_ = false;
  float window_scale_ = 0.0f;
  float initial_scale_ = 0.0f;
  bool no_premultiply_scope_ = false;
  CUiPtrArray notifiers_;
  std::map<CControlUI*, INotifyUI*> subtree_notifiers_;
  CUiPtrArray timers_;
  CUiPtrArray pre_message_filters_;
  CUiPtrArray message_filters_;
  CUiPtrArray post_paint_;
  CUiPtrArray delayed_cleanup_;
  CUiPtrArray async_notify_;
  CUiStringPtrMap names_;
  CUiStringPtrMap option_groups_;
  CPaintManagerUI* resource_parent_ = nullptr;
  ThemeColorValue disabled_color_{0xFFA7A6AA};
  ThemeColorValue text_color_{0xFF000000};
  ThemeColorValue link_color_{0xFF0000FF};
  ThemeColorValue link_hover_color_{0xFFD3215F};
  ThemeColorValue selected_bk_color_{0xFFBAE4FF};
  FontRecord default_font_;
  std::vector<FontRecord> custom_fonts_;
  CUiStringPtrMap images_;
  CUiStringPtrMap default_attributes_;
  Theme theme_;
  bool ime_enabled_ = false;
  int layered_width_ = 0;
  int layered_height_ = 0;
  std::map<CControlUI*, CControlUI*> next_focus_;
  CUiPtrArray translators_;
  std::unique_ptr<AxClient> ax_client_;
  bool ax_active_ = false;
  int ax_window_role_ = 10;
  std::map<int, AxControl*> ax_nodes_;
  AnimationManager* animation_ = nullptr;
  void (*destroy_animation_)(AnimationManager*) = nullptr;
  std::unique_ptr<RegionSelectionManager> region_selection_;
  // Theme font name -> owned font record.
  CUiStringPtrMap font_map_;
  std::map<std::u16string, CanvasImage> canvas_images_;
  std::shared_ptr<GdiPaintHost> gdi_host_;

  static inline HINSTANCE instance_ = nullptr;
  static inline int resource_language_ = 0;
  static inline HPEN dirty_pen_ = nullptr;
};

}  // namespace UiLib
