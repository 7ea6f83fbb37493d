// The base of every element of a window's control tree: the state all controls share, the
// textual configuration through SetAttribute, styles and theme images, and the fixed paint
// order on the canvas and on a device context.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/win32.h"
#include "ui/UiLib/Core/base/event_source.h"
#include "ui/UiLib/Core/paint/render_context.h"
#include "ui/UiLib/Core/resources/theme.h"
#include "ui/UiLib/Core/base/theme_value.h"
#include "ui/UiLib/Core/paint/ui_event.h"
#include "ui/UiLib/Core/base/ui_geometry.h"
#include "ui/UiLib/Core/base/ui_ptr_array.h"
#include "ui/UiLib/Core/base/ui_string.h"
#include "ui/qvRender/canvas.h"

namespace UiLib {

class AxControl;
class AxNodeData;
struct AxActionData;
class CPaintManagerUI;

// Layout gravity bits.
enum : uint32_t {
  kGravityLeft = 1,
  kGravityHCenter = 2,
  kGravityRight = 4,
  kGravityTop = 8,
  kGravityVCenter = 16,
  kGravityBottom = 32,
};

// Access key modifier bits.
enum : uint32_t { kAccKeyAlt = 1, kAccKeyShift = 2, kAccKeyCtrl = 4 };

enum : int { kSizeFixed = 0, kSizeWrapContent = -1 };
enum : int { kCornerCircle = 0, kCornerRadii = 1 };

// The colour of the keyboard focus frame.
constexpr uint32_t kFocusFrameColor = 0xFF9B9B9B;

// Find flags of FindControl.
enum : uint32_t {
  kFindVisible = 0x1,
  kFindEnabled = 0x2,
  kFindHitTest = 0x4,
  kFindTopFirst = 0x8,
  kFindTabSearch = 0x10,
  kFindMeFirst = 0x80000000,
};

// Asked of each control a search reaches; a non-null answer ends the search.
using FindControlProc = CControlUI* (*)(CControlUI* control, void* data);

struct RelativePos {
  bool relative = false;
  SIZE parent_size{0, 0};
  int move_x = 0, move_y = 0, zoom_x = 0, zoom_y = 0;
};

class CControlUI : public IStyleTarget {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  void SetStyleAttribute(const char16_t* name, const char16_t* value) override;

  // True only for this class itself: a subclass that does not answer paints through GDI.
  virtual bool SupportsCanvasDraw() const;
  virtual const CUiString& GetName() const { return name_; }
  virtual void SetName(const char16_t* name) { name_ = name; }
  virtual const char16_t* GetClass() const { return u"ControlUI"; }
  virtual void* GetInterface(const char16_t* name);
  // The nearest of this control and its ancestors that answers the interface name.
  virtual void* FindInterfaceUpward(const char16_t* name);
  virtual uint32_t GetControlFlags() const { return 0; }
  virtual bool Activate() { return IsVisible() && IsEnabled(); }
  virtual bool OnAccessKey() { return Activate(); }

  virtual CPaintManagerUI* GetManager() const { return manager_; }
  // With init and a parent, the control is initialised.
  virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init);
  virtual CControlUI* GetParent() const { return parent_; }
  // What assistive technology is told: name (the accessibility name, else the text), role
  // 43, focusable while enabled, focused while the manager's focus.
  virtual void GetAxNodeData(AxNodeData* node);
  virtual CControlUI* GetAccessibilityParent() const { return parent_; }
  virtual int GetChildCount() const { return 0; }
  virtual CControlUI* GetChildAt(int index) const { return nullptr; }
  // True when the action was carried out. The default action activates an enabled control
  // while an accessibility client is active, and still answers false.
  virtual bool PerformAccessibilityAction(const AxActionData& action);

  virtual const CUiString& GetText() const { return text_; }
  virtual void SetText(const char16_t* text);

  virtual RECT GetPaintRect() const { return paint_rect_; }
  virtual const RECT& GetPos() const { return item_; }
  // Measures when needed, normalises, tells the OnSize delegates and repaints old and new.
  virtual void SetPos(RECT rect);
  virtual SIZE EstimateSize(SIZE available) { return {fixed_width_, fixed_height_}; }
  virtual SIZE MeasureRect(const RECT& rect) {
    return Measure({rect.right - rect.left, rect.bottom - rect.top});
  }
  virtual int GetWidth() const { return item_.right - item_.left; }
  virtual int GetHeight() const { return item_.bottom - item_.top; }
  virtual int GetX() const { return item_.left; }
  virtual int GetY() const { return item_.top; }

  virtual RECT GetPadding() const { return padding_; }
  virtual void SetPadding(RECT padding);
  virtual SIZE GetFixedXY() const { return {fixed_x_, fixed_y_}; }
  virtual void SetFixedXY(SIZE xy);
  virtual int GetFixedWidth() const { return fixed_width_; }
  // A negative value keeps the width and becomes the width mode (-1 wrap_content).
  virtual void SetFixedWidth(int width);
  virtual int GetFixedHeight() const { return fixed_height_; }
  virtual void SetFixedHeight(int height);
  virtual int GetMinWidth() const { return min_width_; }
  // Negative values and the current value are ignored.
  virtual void SetMinWidth(int width);
  virtual int GetMaxWidth() const { return max_width_; }
  virtual void SetMaxWidth(int width);
  virtual int GetMinHeight() const { return min_height_; }
  virtual void SetMinHeight(int height);
  virtual int GetMaxHeight() const { return max_height_; }
  virtual void SetMaxHeight(int height);

  virtual void SetRelativePos(SIZE move, SIZE zoom);
  virtual void SetRelativeParentSize(SIZE size) { relative_.parent_size = size; }
  virtual RelativePos GetRelativePos() const { return relative_; }
  virtual bool IsRelativePos() const { return relative_.relative; }
  // Shifts the item rectangle without repainting.
  virtual void Move(int dx, int dy);

  virtual const CUiString& GetToolTip() const { return tooltip_; }
  // Every "<n>" becomes a line break.
  virtual void SetToolTip(const char16_t* text);
  virtual void SetToolTipWidth(int width) { tooltip_width_ = width; }
  virtual int GetToolTipWidth() const { return tooltip_width_; }
  virtual char16_t GetShortcut() const { return shortcut_; }
  virtual void SetShortcut(char16_t ch) { shortcut_ = ch; }
  virtual bool IsContextMenuUsed() const { return menu_used_; }
  virtual void SetContextMenuUsed(bool used) { menu_used_ = used; }
  virtual const CUiString& GetUserData() const { return user_data_; }
  virtual void SetUserData(const char16_t* text) { user_data_ = text; }
  virtual void* GetTag() const { return tag_; }
  virtual void SetTag(void* tag) { tag_ = tag; }

  // Stores the key and applies the style.
  virtual void SetStyle(const char16_t* key);
  virtual const char16_t* GetDefaultStyleName() const { return nullptr; }
  virtual const CUiString& GetStyle() const { return style_key_; }
  // The class style of the global theme, once per control.
  virtual void ApplyDefaultStyle();
  virtual void ApplyStyle();
  virtual void ReapplyStyle() { ApplyStyle(); }
  virtual void SetThemeImage(const char16_t* key);
  virtual void ResolveThemeImage();

  virtual bool IsVisible() const { return visible_ && intern_visible_; }
  virtual bool IsSelfVisible() const { return visible_; }
  virtual void SetVisible(bool visible);
  virtual void SetInternVisible(bool visible);
  virtual bool IsEnabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  virtual bool IsMouseEnabled() const { return mouse_enabled_; }
  virtual void SetMouseEnabled(bool enabled) { mouse_enabled_ = enabled; }
  virtual bool IsKeyboardEnabled() const { return keyboard_enabled_; }
  virtual void SetKeyboardEnabled(bool enabled) { keyboard_enabled_ = enabled; }
  // The manager's keyboard-focus flag; false without a manager.
  virtual bool IsKeyboardFocusMode() const;
  virtual bool IsFocused() const { return focused_; }
  // Asks the manager to focus this control.
  virtual void SetFocus();
  // The focus navigator's choice inside `scope` (which must be this control or an
  // ancestor) for a direction: 0 previous, 1 next, 2 left, 3 up, 4 right, 5 down.
  virtual CControlUI* FindNextFocus(CControlUI* scope, CControlUI* from, int direction);
  // Appends the control when it is a tab stop.
  virtual void CollectFocusable(CUiPtrArray* list);
  // Draws nothing the user can see in its normal state (no text, colour, image or border), as
  // a spacer, a blank hot spot or an empty text does. Classes that draw on their own answer
  // false unless they say otherwise.
  virtual bool IsBlank() const;
  // Visible and not blank: what the keyboard and assistive technology may reach.
  bool IsShown() const { return IsVisible() && !IsBlank(); }
  // A tab stop (control flag 1) that is not blank.
  bool IsTabStop() const { return (GetControlFlags() & 1) != 0 && !IsBlank(); }

  virtual bool IsFloat() const { return float_; }
  // Asks the parent to relayout when the flag changes.
  virtual void SetFloat(bool is_float);
  virtual void SetMatchParent(bool match) { match_parent_ = match; }
  virtual bool IsMatchParent() const { return match_parent_; }
  // With `ancestor` the control itself, the answer is include_self.
  virtual bool IsDescendantOf(const CControlUI* ancestor, bool include_self) const;
  virtual bool IsInitialized() const { return initialized_; }
  // Asked for layout since its last SetPos.
  bool IsUpdateNeeded() const { return need_update_; }

  virtual void SetAccessibilityNameFrom(const CControlUI* control);
  virtual void SetAccessibilityValueFrom(const CControlUI* control);
  // A change raises the name-changed (value-changed) event.
  virtual void SetAccessibilityName(const char16_t* name);
  virtual const CUiString& GetAccessibilityName() const { return accessibility_name_; }
  virtual void SetAccessibilityValue(const char16_t* value);
  virtual const CUiString& GetAccessibilityValue() const { return accessibility_value_; }
  virtual void SetAccessibilityRole(const char16_t* role) { accessibility_role_ = role; }
  virtual const CUiString& GetAccessibilityRole() const { return accessibility_role_; }

  // Tests this control only: flags 1 visible, 2 enabled, 4 hit test (data is a POINT).
  virtual CControlUI* FindControl(FindControlProc proc, void* data, uint32_t flags);
  virtual void NeedUpdate();
  virtual void Init();
  virtual void DoInit() {}
  virtual void DoUninit() {}
  // The OnEvent delegates first; DoEvent only when every one agrees.
  virtual void Event(UiEvent& event);
  virtual void DoEvent(UiEvent& event);

  // The layout builder's entry.
  virtual void ApplyClassDefaultStyle() { ApplyDefaultStyle(); }
  // Unknown names are ignored; subclasses test their own names first.
  virtual void SetAttribute(const char16_t* name, const char16_t* value);
  virtual SIZE GetFixedSize() const { return {fixed_width_, fixed_height_}; }

  // Canvas path: the clip, then the steps in a fixed order.
  virtual void Draw(const ComptibleRenderContext& context);
  virtual void PaintBkColor(qvr::Canvas* canvas);
  // Whether Draw, through PaintBkColor, covers every pixel of `rect` with an opaque colour
  // whatever lay under it: a single colour of alpha 255 over square corners.
  virtual bool PaintsOpaqueOver(const RECT& rect) const;
  virtual void PaintBkImage(qvr::Canvas* canvas);
  virtual void PaintStatusImage(qvr::Canvas* canvas) {}
  virtual void PaintForeImage(qvr::Canvas* canvas) {}
  virtual void PaintText(qvr::Canvas* canvas) {}
  virtual void PaintBorder(qvr::Canvas* canvas);
  virtual void PaintFocusFrame(qvr::Canvas* canvas);

  // Device-context path: the same steps through the GDI helpers.
  virtual void DoPaint(HDC dc, const RECT& paint);
  virtual void PaintBkColorGdi(HDC dc);
  virtual void PaintBkImageGdi(HDC dc);
  virtual void PaintStatusImageGdi(HDC dc) {}
  virtual void PaintForeImageGdi(HDC dc) {}
  virtual void PaintTextGdi(HDC dc) {}
  virtual void PaintBorderGdi(HDC dc);
  virtual void PaintFocusFrameGdi(HDC dc);

  virtual void SetShowFocusFrame(bool show);
  virtual bool IsShowFocusFrame() const { return paint_focus_frame_; }
  virtual void DoPostPaint(HDC dc, const RECT& paint) {}

  // 96-DPI values scaled to the screen, then the plain setters.
  virtual void SetPosScaled(RECT rect);
  virtual void SetPaddingScaled(RECT padding);
  virtual void SetFixedXYScaled(SIZE xy);
  virtual void SetFixedWidthScaled(int width);
  virtual void SetFixedHeightScaled(int height);
  virtual void SetMinWidthScaled(int width);
  virtual void SetMaxWidthScaled(int width);
  virtual void SetMinHeightScaled(int height);
  virtual void SetMaxHeightScaled(int height);

  // Renders the control as it looks in its window into its snapshot: the snapshot device
  // context's bitmap and, when keep_color is set, also a GDI+ bitmap with straight alpha.
  // Without keep_color every pixel is made opaque. Nothing happens without a live window.
  virtual void RenderToBitmap(bool keep_color);
  // Fixed sizes follow `scale`, always from the sizes and DPI factor of the first call.
  virtual void SetScale(float scale);

  // The control's accessibility object, made and registered with the manager on first use
  // (null without a manager); its id, 0 when there is none; and its release.
  virtual int GetAccessibilityId() const;
  virtual AxControl* GetAxControl();
  virtual void ReleaseAxControl();

  // ---- Non-virtual companions.
  // name="value" pairs separated by exactly one blank, or "@style:" and a style key.
  void ApplyAttributeList(const char16_t* list);
  // The available size narrowed by the maximum and fixed sizes; wrap_content dimensions take
  // EstimateSize within the limits. Hidden controls measure (0, 0).
  SIZE Measure(SIZE available);
  // Leaves the initialised state (containers, when a child is removed).
  void Uninit();
  float GetControlScale() const;
  void Invalidate();
  void NeedParentUpdate();
  uint32_t GetAdjustColor(uint32_t argb) const;
  CUiString GetVirtualWnd() const;
  void SetVirtualWnd(const char16_t* name);

  const ThemeColorValue& GetBkColor() const { return bk_color_; }
  void SetBkColor(const ThemeColorValue& color);
  const ThemeColorValue& GetBkColor2() const { return bk_color2_; }
  void SetBkColor2(const ThemeColorValue& color);
  const ThemeColorValue& GetBkColor3() const { return bk_color3_; }
  void SetBkColor3(const ThemeColorValue& color);
  const ThemeColorValue& GetBorderColor() const { return border_color_; }
  void SetBorderColor(const ThemeColorValue& color);
  const ThemeColorValue& GetFocusBorderColor() const { return focus_border_color_; }
  void SetFocusBorderColor(const ThemeColorValue& color);
  const ThemeColorValue& GetTabFocusHighlightColor() const { return tab_focus_color_; }
  void SetTabFocusHighlightColor(const ThemeColorValue& color);
  const CUiString& GetBkImage() const { return bk_image_; }
  void SetBkImage(const char16_t* image);
  bool IsColorHSL() const { return color_hsl_; }
  void SetColorHSL(bool hsl);
  int GetBorderSize() const { return border_size_; }
  void SetBorderSize(int size);
  // Per-side widths (left, top, right, bottom); the uniform width stays.
  RECT GetBorderRect() const { return border_rect_; }
  void SetBorderRect(const RECT& rect);
  void SetLeftBorderSize(int size);
  void SetTopBorderSize(int size);
  void SetRightBorderSize(int size);
  void SetBottomBorderSize(int size);
  int GetBorderStyle() const { return border_style_; }
  void SetBorderStyle(int style);
  int GetCornerMode() const { return corner_mode_; }
  SIZE GetBorderRound() const { return {corner_rx_, corner_ry_}; }
  void SetBorderRound(int mode, SIZE radii);
  uint32_t GetLayoutGravity() const { return gravity_; }
  void SetGravityTopRight();
  int GetWidthMode() const { return width_mode_; }
  int GetHeightMode() const { return height_mode_; }

  const CUiString& GetNextFocus() const;
  const CUiString& GetNextFocusLeft() const;
  const CUiString& GetNextFocusUp() const;
  const CUiString& GetNextFocusRight() const;
  const CUiString& GetNextFocusDown() const;
  // Also has the manager resolve the name now.
  void SetNextFocus(const char16_t* name);
  void SetNextFocusLeft(const char16_t* name);
  void SetNextFocusUp(const char16_t* name);
  void SetNextFocusRight(const char16_t* name);
  void SetNextFocusDown(const char16_t* name);

  int GetAccessKey() const { return access_key_; }
  void SetAccessKey(int key) { access_key_ = key; }
  uint32_t GetAccessKeyModifiers() const { return access_key_modifiers_; }
  void SetAccessKeyModifiers(uint32_t modifiers) { access_key_modifiers_ = modifiers; }
  bool IsLeafLayer() const { return leaf_layer_; }
  bool IsNoAlpha() const { return no_alpha_; }
  const CUiString& GetThemeImage() const { return theme_image_key_; }

  // Clips to the rectangle and to the control's rounded shape.
  void ClipToShape(qvr::Canvas* canvas, const RECT& rect);
  // Draws a description into the control's rectangle; false when it cannot be drawn.
  bool DrawImageOnCanvas(qvr::Canvas* canvas, const CUiString& description);
  bool DrawImage(HDC dc, const CUiString& description, const char16_t* modifier);
  qvr::Rect GetPosF() const;
  // A canvas over the 32-bit bitmap selected into `dc`, with its world transform and clip;
  // empty without such a bitmap or when the clip cannot be read.
  static qvr::Canvas::Ptr CreateCanvasForDC(HDC dc);
  HDC GetSnapshotDC() const { return snapshot_dc_; }
  HBITMAP GetSnapshotBitmap() const { return snapshot_bitmap_; }
  // The GDI+ bitmap (a GpBitmap), one pixel wider and higher than the control.
  void* GetSnapshotImage() const { return snapshot_image_; }
  RECT CopyPos() const { return GetPos(); }

  CEventSource OnInit;
  CEventSource OnDestroy;
  CEventSource OnSize;
  CEventSource OnEvent;
  CEventSource OnNotify;
  CEventSource OnVisibleChanged;
  CEventSource OnPaint;

  // Only while the manager has an accessibility client and the control is in its tree.
  void RaiseAxEvent(int event);

 protected:
  // Once, at the first paint on either path.
  void FirePaintDelegates();
  // No background colour or image, border or theme image of its own.
  bool HasNoOwnLook() const;
  // The focus, when it lies in this control, moves on: the control was hidden or disabled.
  void LetFocusGo();
  void Relayout();

  CPaintManagerUI* manager_ = nullptr;
  CControlUI* parent_ = nullptr;
  CUiString virtual_wnd_;
  CUiString name_;
  CUiString style_key_;
  CUiString theme_image_key_;
  CUiString accessibility_name_;
  CUiString accessibility_value_;
  CUiString accessibility_role_;
  bool need_update_ = true;
  bool need_measure_ = true;
  bool menu_used_ = false;
  RECT item_{0, 0, 0, 0};
  RECT padding_{0, 0, 0, 0};
  int fixed_x_ = 0, fixed_y_ = 0;
  int fixed_width_ = 0, fixed_height_ = 0;
  int width_mode_ = kSizeFixed, height_mode_ = kSizeFixed;
  int min_width_ = 0, min_height_ = 0;
  int max_width_ = 999999, max_height_ = 999999;
  bool visible_ = true;
  bool intern_visible_ = true;
  bool enabled_ = true;
  bool mouse_enabled_ = true;
  bool keyboard_enabled_ = true;
  bool focused_ = false;
  bool paint_focus_frame_ = true;
  bool float_ = false;
  bool in_size_notification_ = false;
  bool draws_own_focus_frame_ = true;
  bool match_parent_ = false;
  bool default_style_applied_ = false;
  RelativePos relative_;
  bool initialized_ = false;
  bool first_paint_done_ = false;
  CUiString text_;
  CUiString tooltip_;
  char16_t shortcut_ = 0;
  int access_key_ = 0;
  uint32_t access_key_modifiers_ = 0;
  CUiString user_data_;
  void* tag_ = nullptr;
  ThemeColorValue bk_color_;
  ThemeColorValue bk_color2_;
  ThemeColorValue bk_color3_;
  CUiString bk_image_;
  ThemeColorValue border_color_;
  ThemeColorValue focus_border_color_;
  ThemeColorValue tab_focus_color_{kFocusFrameColor};
  bool color_hsl_ = false;
  int border_size_ = 0;
  int border_style_ = 0;
  int tooltip_width_ = 300;
  int corner_mode_ = kCornerRadii;
  int corner_rx_ = 0, corner_ry_ = 0;
  RECT paint_rect_{0, 0, 0, 0};
  RECT border_rect_{0, 0, 0, 0};
  struct NextFocus {
    CUiString next, left, up, right, down;
  };
  std::unique_ptr<NextFocus> next_focus_;
  uint32_t gravity_ = kGravityLeft | kGravityTop;
  bool leaf_layer_ = false;
  bool no_alpha_ = false;
  struct ScaleRecord {
    int width, height;
    float factor;
    float current;
  };
  std::unique_ptr<ScaleRecord> scale_;
  HDC snapshot_dc_ = nullptr;
  HBITMAP snapshot_bitmap_ = nullptr;
  HGDIOBJ snapshot_original_bitmap_ = nullptr;
  void* snapshot_image_ = nullptr;
  AxControl* ax_control_ = nullptr;

 private:
  NextFocus& EnsureNextFocus();
  void ReleaseSnapshot();
};

// Attribute helpers shared with the standard controls.
// The string id of a "@str" reference (0 when the text is none or shorter than six units).
int32_t GetStringIdFromRef(const char16_t* text);
// For a reference with a non-zero id the loaded string (empty when it cannot be loaded),
// otherwise the text itself.
CUiString ResolveStringRef(const char16_t* text);
// Four numbers read as X, Y, X, Y, each "dp" by default.
RECT ParseRectAttribute(const char16_t* text);

}  // namespace UiLib
