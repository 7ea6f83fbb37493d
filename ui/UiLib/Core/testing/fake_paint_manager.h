// A window's manager as the controls see it, recording what they ask of it; images are served
// from a table by name.
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ui/UiLib/Core/ax/ax_control.h"
#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace UiLib::testing {

// Stands in for a window's paint manager in control tests. Calls that would touch a real window
// are written to public fields, and calls that ask for something are answered from public fields a
// test fills beforehand. Nothing is sent back to controls as an event, and no timer fires. Layout
// set-up calls become text lines in one list, so their order can be compared. Controls handed over
// for delayed clean-up are owned here and deleted by ProcessCleanup or the destructor; the other
// control pointers are borrowed.
class FakePaintManager : public CPaintManagerUI {
 public:
  // Marks the layer dirty whether or not paint_layer is on; the flag stays set until
  // SetLayerDirty(false) or the test clears it.
  void Invalidate(const RECT& rect) override {
    invalidated.push_back(rect);
    layer_dirty = true;
  }
  void NeedUpdate() override { ++update_requests; }
  bool IsPaintLayerEnabled() const override { return paint_layer; }
  bool IsLayerDirty() const override { return layer_dirty; }
  void SetLayerDirty(bool dirty) override { layer_dirty = dirty; }
  // The null check matters because layer_dc starts out null: without it a null DC would count as
  // the layer's.
  bool IsPaintLayerDC(HDC dc) const override { return dc != nullptr && dc == layer_dc; }
  // A control is queued once; a repeated request returns false and keeps its first place, so
  // erasing one entry in RemovePostPaint removes it fully.
  bool AddPostPaint(CControlUI* control) override {
    if (std::find(post_paint.begin(), post_paint.end(), control) != post_paint.end()) return false;
    post_paint.push_back(control);
    return true;
  }
  bool RemovePostPaint(CControlUI* control) override {
    auto it = std::find(post_paint.begin(), post_paint.end(), control);
    if (it == post_paint.end()) return false;
    post_paint.erase(it);
    return true;
  }

  bool IsKeyboardFocusMode() const override { return keyboard_focus; }
  CControlUI* GetFocus() const override { return focus; }
  // Only stores the pointer: neither the old nor the new control gets a focus event, and the flag
  // is dropped.
  void SetFocus(CControlUI* control, bool) override { focus = control; }
  void SetNextFocusTarget(CControlUI* control) override { next_focus_targets.push_back(control); }
  // Records the direction and reports success without moving the focus.
  bool SetNextTabControl(bool forward) override {
    tab_moves.push_back(forward);
    return true;
  }
  void SetFocusNeeded(CControlUI* control) override { focus_needed.push_back(control); }
  void ReleaseCapture() override { ++captures_released; }
  void EnableIME(bool enable) override { ime_calls.push_back(enable); }

  // The request is recorded before the lookup, so a missing image shows up too. Mode and size are
  // recorded but play no part in the lookup; an unknown name gives an empty CanvasImage.
  CanvasImage GetImageEx(const CUiString& name, int mode, int width, int height) override {
    image_requests.emplace_back(std::u16string(name.GetData()), mode, width, height);
    auto it = images.find(name.GetData());
    return it == images.end() ? CanvasImage{} : it->second;
  }
  void SetNoPremultiplyScope(bool open) override { scope_calls.push_back(open); }
  // The pointer leads into the map's own string, so it holds only while that entry is neither
  // changed nor erased.
  const char16_t* GetDefaultAttributeList(const char16_t* tag) const override {
    auto it = default_attributes.find(tag);
    return it == default_attributes.end() ? nullptr : it->second.c_str();
  }
  int GetDefaultFontHeight() const override { return font_height; }
  ThemeColorValue GetDefaultFontColor() const override { return ThemeColorValue(font_color); }
  ThemeColorValue GetDefaultDisabledColor() const override {
    return ThemeColorValue(disabled_color);
  }
  GdiPaintHost* GetGdiHost() override { return gdi_host; }
  HDC GetPaintDC() const override { return paint_dc; }
  // The first member creates the group. Adding the same control again returns false and leaves the
  // group as it was.
  bool AddOptionGroup(const CUiString& group, CControlUI* control) override {
    CUiPtrArray& members = option_groups[group.GetData()];
    if (members.Find(control) >= 0) return false;
    return members.Add(control);
  }
  const CUiPtrArray* GetOptionGroup(const CUiString& group) const override {
    auto it = option_groups.find(group.GetData());
    return it == option_groups.end() ? nullptr : &it->second;
  }
  // An emptied group is erased, so GetOptionGroup answers null for it instead of an empty array. A
  // pointer taken from GetOptionGroup earlier is then dangling.
  void RemoveOptionGroup(const CUiString& group, CControlUI* control) override {
    auto it = option_groups.find(group.GetData());
    if (it == option_groups.end()) return;
    const int index = it->second.Find(control);
    if (index >= 0) it->second.Remove(index);
    if (it->second.IsEmpty()) option_groups.erase(it);
  }
  // Keeps sender, type and WPARAM in sending order; the LPARAM and the flag are dropped and no
  // listener is called.
  void SendNotify(CControlUI* sender, const char16_t* type, WPARAM wparam, LPARAM, bool) override {
    notifications.emplace_back(sender, std::u16string(type), wparam);
  }
  // Notes the pointer and nothing more: focus, timers and post_paint keep their entries for this
  // control.
  void ReapObjects(CControlUI* control) override { reaped.push_back(control); }
  // Control and id together form the key, so setting the same timer again replaces its interval
  // instead of adding a second one.
  bool SetTimer(CControlUI* control, UINT id, UINT elapse) override {
    timers[{control, id}] = elapse;
    return true;
  }
  bool KillTimer(CControlUI* control, UINT id) override { return timers.erase({control, id}) > 0; }
  // A control that is already initialized is left as it is and still counts as success. Otherwise
  // it is attached to this manager under the given parent, or under its present parent when none
  // is given.
  bool InitControls(CControlUI* control, CControlUI* parent) override {
    if (control == nullptr) return false;
    if (!control->IsInitialized()) {
      control->SetManager(this, parent != nullptr ? parent : control->GetParent(), true);
    }
    return true;
  }
  // The control is detached from its parent at once but deleted later, so code still running
  // inside it can finish. Hand a control over only once, since the list is not checked for
  // duplicates.
  void AddDelayedCleanup(CControlUI* control) override {
    control->SetManager(this, nullptr, false);
    pending_cleanup.push_back(control);
  }
  // What the window does with its clean-up message.
  void ProcessCleanup() {
    // Deletes in the order of handing over; the list is then emptied so that a second call finds
    // nothing to delete.
    for (CControlUI* c : pending_cleanup) delete c;
    pending_cleanup.clear();
  }
  // This body runs before the members are destroyed, so destructors of the waiting controls can
  // still report to the lists and maps here. The accessibility client goes first, while those
  // controls exist.
  ~FakePaintManager() override {
    ax_client.reset();
    ProcessCleanup();
  }
  void CancelClick() override { ++clicks_cancelled; }
  // With touch_ids holding 7 and 9, id 9 gives index 1 and id 5 gives -1.
  int IndexOfTouchId(int id) const override {
    auto it = std::find(touch_ids.begin(), touch_ids.end(), id);
    return it == touch_ids.end() ? -1 : int(it - touch_ids.begin());
  }
  int GetTouchIdAt(int index) const override {
    return index >= 0 && index < int(touch_ids.size()) ? touch_ids[index] : -1;
  }
  AnimationManager* GetAnimationManager() override { return animation; }
  void UseVirtualWindows() override { virtual_windows = true; }
  HWND GetPaintWindow() const override { return window; }

  // ---- Layout builder set-up: each call is recorded as a line of text, in order.
  void SetInitSize(int cx, int cy) override { Record("size", cx, cy); }
  void SetSizeBox(const RECT& r) override { Record("sizebox", r.left, r.top, r.right, r.bottom); }
  void SetCaptionRect(const RECT& r) override {
    Record("caption", r.left, r.top, r.right, r.bottom);
  }
  void SetRoundCorner(int cx, int cy) override { Record("roundcorner", cx, cy); }
  void SetMinInfo(int cx, int cy) override { Record("mininfo", cx, cy); }
  void SetMaxInfo(int cx, int cy) override { Record("maxinfo", cx, cy); }
  // Switches are recorded as 0 or 1, so turning this one on adds the line "showdirty 1".
  void SetShowDirty(bool show) override { Record("showdirty", show); }
  void SetOpacity(int opacity) override { Record("alpha", opacity); }
  void SetBackgroundTransparent(bool on) override { Record("bktrans", on); }
  void SetDefaultDisabledColor(const ThemeColorValue& c) override {
    RecordColor("disabledfontcolor", c);
  }
  void SetDefaultFontColor(const ThemeColorValue& c) override {
    RecordColor("defaultfontcolor", c);
  }
  void SetDefaultLinkFontColor(const ThemeColorValue& c) override {
    RecordColor("linkfontcolor", c);
  }
  void SetDefaultLinkHoverFontColor(const ThemeColorValue& c) override {
    RecordColor("linkhoverfontcolor", c);
  }
  void SetDefaultSelectedBkColor(const ThemeColorValue& c) override {
    RecordColor("selectedcolor", c);
  }
  void SetCenterWindow(bool on) override { Record("centerwindow", on); }
  void SetPaintLayerEnabled(bool on) override { Record("enablepaintlayer", on); }
  void SetRenderOffscreenOnly(bool on) override { Record("onlyrenderoffscreen", on); }
  void SetActivatable(bool on) override { Record("activatable", on); }
  void SetDarkTheme(bool on) override { Record("dark", on); }
  // The handle is made from the number of set-up lines after this one is added. It is therefore
  // never null, and it differs between calls while setup only grows. It is no GDI object and must
  // not be selected or deleted as one.
  HFONT AddFont(const char16_t* face, int size, bool bold, bool underline, bool italic) override {
    RecordFont("addfont", face, size, bold, underline, italic);
    return reinterpret_cast<HFONT>(static_cast<intptr_t>(setup.size()));
  }
  void SetDefaultFont(const char16_t* face, int size, bool bold, bool underline,
                      bool italic) override {
    RecordFont("defaultfont", face, size, bold, underline, italic);
  }
  const GdiImageRecord* AddImage(const char16_t* name, const char16_t* type,
                                 uint32_t mask) override {
    // Eight hex digits and the terminator fit in the 16 characters. A missing type is written as
    // "-" so the line keeps its four fields.
    char mask_text[16];
    snprintf(mask_text, sizeof mask_text, "%08X", mask);
    setup.push_back("image " + Utf8(name) + " " + (type == nullptr ? "-" : Utf8(type)) + " " +
                    mask_text);
    return nullptr;
  }
  // The first list for a tag stays: emplace does nothing when the tag is already there. A test
  // that wants to replace one assigns to default_attributes directly.
  void AddDefaultAttributeList(const char16_t* tag, const char16_t* list) override {
    default_attributes.emplace(tag, list);
  }

  static std::string Utf8(const char16_t* text) { return CUiString(text).ToUtf8(); }
  // Takes any number of values and casts each to int, so flags and LONG coordinates print alike:
  // Record("size", 300, 200) gives "size 300 200".
  template <typename... Values>
  void Record(const char* what, Values... values) {
    std::string line = what;
    ((line += " " + std::to_string(static_cast<int>(values))), ...);
    setup.push_back(line);
  }
  // A colour named by a theme key is recorded as "@" and the key, without being resolved, so the
  // text does not depend on a loaded theme. A plain colour is written as eight hex digits.
  void RecordColor(const char* what, const ThemeColorValue& c) {
    char argb[16];
    snprintf(argb, sizeof argb, "%08X", c.HasKey() ? 0u : c.Resolve());
    setup.push_back(std::string(what) + " " + (c.HasKey() ? "@" + c.GetKey().ToUtf8() : argb));
  }
  void RecordFont(const char* what, const char16_t* face, int size, bool bold, bool underline,
                  bool italic) {
    // The joined text is a temporary that lives until Record returns, and Record copies it. A 12
    // high bold Arial gives "addfont Arial 12 1 0 0".
    Record((std::string(what) + " " + Utf8(face)).c_str(), size, bold, underline, italic);
  }

  CControlUI* GetRoot() const override { return root; }
  CControlUI* FindControl(POINT pt) const override {
    if (root == nullptr) return nullptr;
    // Accepts every control offered, so the flags and the point alone decide which one is found.
    auto any = [](CControlUI* c, void*) -> CControlUI* { return c; };
    return root->FindControl(any, &pt, kFindVisible | kFindHitTest | kFindTopFirst);
  }
  // Searches depth first, the starting control included, and returns the first match without
  // regard to case. A null parent means the search starts at root.
  CControlUI* FindSubControlByName(CControlUI* parent, const char16_t* name) const override {
    CControlUI* from = parent != nullptr ? parent : root;
    if (from == nullptr || name == nullptr) return nullptr;
    if (lstrcmpiW(from->GetName().GetData(), name) == 0) return from;
    for (int i = 0; i < from->GetChildCount(); ++i) {
      if (CControlUI* found = FindSubControlByName(from->GetChildAt(i), name)) return found;
    }
    return nullptr;
  }
  // The client is made on the first request, and from then on IsAxActive is true; merely asking
  // IsAxActive does not create it.
  AxNode* GetAxRootNode() override {
    if (!ax_client) ax_client = std::make_unique<AxClient>(this);
    return ax_client->GetNode();
  }
  bool IsAxActive() const override { return ax_client != nullptr; }
  // A later control under the same id takes the place of the earlier one.
  void AddAxNode(int id, AxControl* control) override { ax_nodes[id] = control; }
  void RemoveAxNode(int id) override { ax_nodes.erase(id); }
  AxControl* FindAxNode(int id) const override {
    auto it = ax_nodes.find(id);
    return it == ax_nodes.end() ? nullptr : it->second;
  }

  std::vector<RECT> invalidated;
  int update_requests = 0;
  bool paint_layer = false;
  bool layer_dirty = false;
  HDC layer_dc = nullptr;
  std::vector<CControlUI*> post_paint;
  bool keyboard_focus = false;
  CControlUI* focus = nullptr;
  std::vector<CControlUI*> next_focus_targets;
  // True for a forward move, false for a backward one.
  std::vector<bool> tab_moves;
  std::vector<CControlUI*> focus_needed;
  int captures_released = 0;
  std::vector<bool> ime_calls;
  std::map<std::u16string, CanvasImage> images;
  // Name, mode, width and height of each request.
  std::vector<std::tuple<std::u16string, int, int, int>> image_requests;
  std::vector<bool> scope_calls;
  std::map<std::u16string, std::u16string> default_attributes;
  int font_height = 12;
  uint32_t font_color = 0xFF000000;
  uint32_t disabled_color = 0xFFA7A6AA;
  GdiPaintHost* gdi_host = nullptr;
  HDC paint_dc = nullptr;
  std::map<std::u16string, CUiPtrArray> option_groups;
  std::vector<std::tuple<CControlUI*, std::u16string, WPARAM>> notifications;
  std::vector<CControlUI*> reaped;
  // Owned here until ProcessCleanup deletes them.
  std::vector<CControlUI*> pending_cleanup;
  std::map<std::pair<CControlUI*, UINT>, UINT> timers;
  AnimationManager* animation = nullptr;  // the test's, with its clock
  int clicks_cancelled = 0;
  std::vector<int> touch_ids;
  bool virtual_windows = false;
  HWND window = nullptr;
  // One line per set-up call; AddFont also derives its handles from the length of this list.
  std::vector<std::string> setup;
  // Set by the test and not deleted here; while null, point searches find nothing.
  CControlUI* root = nullptr;
  std::unique_ptr<AxClient> ax_client;
  std::map<int, AxControl*> ax_nodes;
};

}  // namespace UiLib::testing
