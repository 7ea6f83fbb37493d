/*
 * Runs the core of one window's control tree: it owns the root, the name index, the option groups,
 * the default attribute lists and the controls waiting to be deleted. Init ties a manager to its
 * window, AttachDialog then puts a tree in place, and InitControls enters the names that later
 * look-ups use. ReapObjects clears the manager's cached pointers to a control so that the control
 * can be deleted. Default colours, fonts and attributes are found along a chain of resource
 * parents. Factories, the list of managers and the touch functions sit in one ProcessState that
 * the managers share.
 */
#include "ui/UiLib/Core/paint/paint_manager.h"

#include <algorithm>

#include "platform/system_function.h"
#include "ui/UiLib/Core/ax/ax_control.h"
#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/window/region_selection_manager.h"

namespace UiLib {

namespace {

// The lists hold bare pointers and own nothing, so a factory or manager has to be taken out before
// it is deleted.
struct ProcessState {
  CUiPtrArray managers;
  CUiPtrArray control_factories;
  CUiPtrArray fragment_factories;
  bool first_manager_done = false;
  HMODULE msimg32 = nullptr;
  int msimg32_loads = 0;
  // Null means that the functions looked up in user32 are used.
  const TouchInputApi* touch_override = nullptr;
};

// Created on first use and never destroyed, so a manager or factory that goes during static
// destruction can still take itself off the lists.
ProcessState& Process() {
  static auto* state = new ProcessState();
  return *state;
}

// System libraries by name come from the system folder only, never from beside the program.
HMODULE SystemModule(const char16_t* name) {
  // A module already in the process is used without taking a reference. One that has to be loaded
  // is not freed here, so function pointers taken from it stay valid.
  HMODULE module = GetModuleHandleW(name);
  return module != nullptr ? module : LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// Returns false for null and for an item already in the list, so a single RemoveItem undoes any
// number of adds.
bool AddUnique(CUiPtrArray& list, void* item) {
  if (item == nullptr || list.Find(item) >= 0) return false;
  return list.Add(item);
}

bool RemoveItem(CUiPtrArray& list, void* item) {
  const int index = list.Find(item);
  return index >= 0 && list.Remove(index);
}

CControlUI* TakeAnyControl(CControlUI* control, void*) { return control; }

struct NameSearch {
  const char16_t* name;
};

// Returning the control ends the FindControl walk with that result; null lets the walk go on.
CControlUI* MatchNameNoCase(CControlUI* control, void* data) {
  const auto* search = static_cast<const NameSearch*>(data);
  return detail::EqualsAsciiNoCase(control->GetName().GetData(), search->name) ? control : nullptr;
}

// A search callback that never matches, which makes FindControl visit the whole tree while the
// names are collected in data.
CControlUI* EnterName(CControlUI* control, void* data) {
  auto* names = static_cast<CUiStringPtrMap*>(data);
  const CUiString& name = control->GetName();
  // Insert keeps an existing entry, so the first control of a name keeps it.
  if (!name.IsEmpty()) names->Insert(name.GetData(), control);
  return nullptr;
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() : theme_(GetGlobalTheme()) {
  ProcessState& process = Process();
  if (!process.first_manager_done) {
    // Set before the load and whatever its result, so a failed load is not tried again and the
    // load count stays at one.
    process.first_manager_done = true;
    dirty_pen_ = CreatePen(PS_SOLID, 1, kDirtyRectColor);
    // Loaded once for the process and never freed: the GDI helpers keep function pointers
    // into it after the first window has gone.
    process.msimg32 = LoadLibraryExW(u"msimg32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    ++process.msimg32_loads;
  }
  InitDefaultFont();
}

CPaintManagerUI::~CPaintManagerUI() {
  ax_client_.reset();
  DeletePaintLayer();
  for (int i = 0; i < delayed_cleanup_.GetSize(); ++i) {
    // These controls are still waiting for their clean-up message, which would come too late for a
    // manager that is going.
    delete static_cast<CControlUI*>(delayed_cleanup_[i]);
  }
  delayed_cleanup_.Empty();
  for (int i = 0; i < async_notify_.GetSize(); ++i) {
    delete static_cast<UiNotification*>(async_notify_[i]);
  }
  async_notify_.Empty();
  // The index holds bare pointers into the tree, so it is emptied before the controls are deleted.
  names_.RemoveAll();
  CControlUI* root = root_;
  // Cleared before the delete, so code that runs while the tree comes down and asks for the root
  // finds none.
  root_ = nullptr;
  delete root;
  if (default_font_.font != nullptr) DeleteObject(default_font_.font);
  RemoveAllFonts();
  RemoveAllImages();
  RemoveAllDefaultAttributeList();
  RemoveAllOptionGroups();
  RemoveAllTimers();
  canvas_.reset();
  if (tooltip_window_ != nullptr) DestroyWindow(tooltip_window_);
  DeleteOffscreen();
  DeleteBackground();
  if (paint_dc_ != nullptr) ReleaseDC(paint_window_, paint_dc_);
  RemoveItem(Process().managers, this);
  // The tree's animations have gone with their controls.
  if (animation_ != nullptr) destroy_animation_(animation_);
}

// Needs a live window. The device context taken here is kept until the destructor, which also
// takes the manager off the process list.
void CPaintManagerUI::Init(HWND hwnd) {
  paint_window_ = hwnd;
  paint_dc_ = GetDC(hwnd);
  Process().managers.Add(this);
  // The entry can be null, and the window then goes without touch registration.
  if (auto fn = GetTouchInputApi().register_window) fn(hwnd, 0);
  // A new window holds the thread's input context, but the input method belongs only to
  // focused text: start from the state the manager records (off).
  ImmAssociateContextEx(hwnd, nullptr, IACE_IGNORENOCONTEXT);
}

CUiString CPaintManagerUI::GetInstancePath() {
  if (instance_ == nullptr) return CUiString();
  char16_t path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameW(instance_, path, MAX_PATH);
  int cut = static_cast<int>(std::min<DWORD>(length, MAX_PATH));
  while (cut > 0 && path[cut - 1] != u'\\') --cut;
  path[cut] = 0;
  return CUiString(path);
}

bool CPaintManagerUI::AddControlFactory(ControlRegister* factory) {
  return AddUnique(Process().control_factories, factory);
}
bool CPaintManagerUI::RemoveControlFactory(ControlRegister* factory) {
  return RemoveItem(Process().control_factories, factory);
}
const CUiPtrArray& CPaintManagerUI::GetControlFactories() { return Process().control_factories; }
bool CPaintManagerUI::AddFragmentFactory(FragmentRegister* factory) {
  return AddUnique(Process().fragment_factories, factory);
}
bool CPaintManagerUI::RemoveFragmentFactory(FragmentRegister* factory) {
  return RemoveItem(Process().fragment_factories, factory);
}
const CUiPtrArray& CPaintManagerUI::GetFragmentFactories() { return Process().fragment_factories; }
const CUiPtrArray& CPaintManagerUI::GetPaintManagers() { return Process().managers; }
HMODULE CPaintManagerUI::GetMsimg32Module() { return Process().msimg32; }
int CPaintManagerUI::GetMsimg32LoadCount() { return Process().msimg32_loads; }

const TouchInputApi& CPaintManagerUI::GetTouchInputApi() {
  // Checked on each call and before the cached table, so an override takes effect at once even
  // when user32 has already been looked up.
  if (const TouchInputApi* api = Process().touch_override) return *api;
  // Looked up once; the guard of the local static makes the first use thread-safe.
  static const TouchInputApi user32 = [] {
    using pavoke::platform::ModuleFunction;
    HMODULE module = SystemModule(u"user32.dll");
    TouchInputApi api;
    api.register_window =
        ModuleFunction<decltype(api.register_window)>(module, "RegisterTouchWindow");
    api.unregister_window =
        ModuleFunction<decltype(api.unregister_window)>(module, "UnregisterTouchWindow");
    api.get_input_info = ModuleFunction<decltype(api.get_input_info)>(module, "GetTouchInputInfo");
    api.close_input_handle =
        ModuleFunction<decltype(api.close_input_handle)>(module, "CloseTouchInputHandle");
    return api;
  }();
  return user32;
}

// Keeps the pointer, not a copy, so the table must stay alive until it is replaced. Null goes back
// to user32.
void CPaintManagerUI::SetTouchInputApi(const TouchInputApi* api) { Process().touch_override = api; }

// A client rectangle starts at 0,0, so right and bottom are the size. If the call fails, the
// zeroed rectangle gives 0 x 0.
SIZE CPaintManagerUI::GetClientSize() const {
  RECT rc{};
  GetClientRect(paint_window_, &rc);
  return {rc.right, rc.bottom};
}

// The larger side of the virtual screen, used for both directions. Two 1920 x 1080 screens side by
// side give 3840 x 1080 and so 3840. The lower bound of 1 covers a metric that comes back as 0.
int CPaintManagerUI::MaxWindowExtent() {
  constexpr int kDisplayServerLimit = 32767;
  const int screen =
      std::max(GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
  return std::clamp(screen, 1, kDisplayServerLimit);
}

// With an extent of 3840, a request for 5000 x -3 becomes 3840 x 0.
SIZE CPaintManagerUI::ClampWindowSize(int cx, int cy) {
  const int most = MaxWindowExtent();
  return {std::clamp(cx, 0, most), std::clamp(cy, 0, most)};
}

void CPaintManagerUI::SetRoundCorner(int cx, int cy) { round_corner_ = ClampWindowSize(cx, cy); }

void CPaintManagerUI::SetMinInfo(int cx, int cy) { min_track_ = ClampWindowSize(cx, cy); }

void CPaintManagerUI::SetMaxInfo(int cx, int cy) { max_track_ = ClampWindowSize(cx, cy); }

void CPaintManagerUI::SetInitSize(int cx, int cy) {
  init_size_ = ClampWindowSize(cx, cy);
  cx = init_size_.cx;
  cy = init_size_.cy;
  // The window is resized only while it has no tree. A zero side, which is also what a negative
  // one was clamped to, stores the size but leaves the window alone.
  if (root_ == nullptr && paint_window_ != nullptr && cx != 0 && cy != 0) {
    SetWindowPos(paint_window_, nullptr, 0, 0, cx, cy, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
  }
}

// A value from 0 to 255 makes the window layered with that alpha. A value outside the range takes
// the layered style off, while opacity_ keeps the clamped number: 300 is stored as 255.
void CPaintManagerUI::SetOpacity(int n) {
  opacity_ = std::clamp(n, 0, 255);
  if (paint_window_ == nullptr) return;
  using SetLayeredFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);
  auto set_layered = pavoke::platform::ModuleFunction<SetLayeredFn>(SystemModule(u"User32.dll"),
                                                                    "SetLayeredWindowAttributes");
  if (set_layered == nullptr) return;
  const LONG style = GetWindowLongW(paint_window_, GWL_EXSTYLE);
  const bool layered = n >= 0 && n <= 255;
  const LONG wanted = layered ? (style | WS_EX_LAYERED) : (style & ~WS_EX_LAYERED);
  // The style has to be in place before the alpha is set, because SetLayeredWindowAttributes works
  // only on a layered window.
  if (wanted != style) SetWindowLongW(paint_window_, GWL_EXSTYLE, wanted);
  if (layered) set_layered(paint_window_, 0, static_cast<BYTE>(n), LWA_ALPHA);
}

float CPaintManagerUI::InitScale() {
  scale_initialised_ = true;
  window_scale_ = initial_scale_ = CDPI::GetInstance()->GetScale();
  return window_scale_;
}

// Replaces the tree. The focus and the cached controls are let go first, while the old tree still
// exists, and the flags then make the next paint lay out the new tree and choose a focus. Returns
// false for a null root, which leaves the window without a tree.
bool CPaintManagerUI::AttachDialog(CControlUI* root) {
  SetFocus(nullptr, false);
  key_down_ = hover_ = click_ = nullptr;
  if (root_ != nullptr) {
    post_paint_.Empty();
    // The old tree is queued rather than deleted, so a caller running inside one of its event
    // handlers does not lose the control under it.
    AddDelayedCleanup(root_);
  }
  root_ = root;
  first_layout_ = true;
  update_needed_ = true;
  focus_needed_ = true;
  // An accessibility object made for the tree before it came here answers for another window.
  if (root != nullptr) root->ReleaseAxControl();
  return InitControls(root, nullptr);
}

// Ties a new subtree to this manager and enters its names. A control that is already initialised
// is left as it is and its names are not entered again.
bool CPaintManagerUI::InitControls(CControlUI* control, CControlUI* parent) {
  if (control == nullptr) return false;
  if (control->IsInitialized()) return true;
  control->SetManager(this, parent != nullptr ? parent : control->GetParent(), true);
  // Flags 0 ask for no visibility or hit test, so hidden controls can be found by name too.
  control->FindControl(EnterName, &names_, 0);
  return true;
}

// Has to run before a control is deleted: each pointer to it that is cleared here would otherwise
// dangle.
void CPaintManagerUI::ReapObjects(CControlUI* control) {
  if (control == nullptr) return;
  if (control == key_down_) key_down_ = nullptr;
  if (control == hover_) hover_ = nullptr;
  if (control == focus_) focus_ = nullptr;
  if (control == click_) {
    // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED at
    // once and its handler must not find the old control.
    click_ = nullptr;
    if (mouse_capture_) ReleaseCapture();
  }
  // The Ctrl+Tab receiver and the touch control are cached like the others; a removed one
  // must never receive an event.
  if (control == ctrl_tab_receiver_) ctrl_tab_receiver_ = nullptr;
  if (control == touch_) touch_ = nullptr;
  KillTimers(control);
  const CUiString& name = control->GetName();
  // With duplicate names the entry may belong to another control, and that one must keep it.
  if (!name.IsEmpty() && names_.Find(name.GetData(), false) == control) {
    names_.Remove(name.GetData());
  }
  for (int i = 0; i < async_notify_.GetSize(); ++i) {
    auto* msg = static_cast<UiNotification*>(async_notify_[i]);
    // The notification stays in the queue without a sender; removing it would shift the entries
    // that this loop is walking.
    if (msg->pSender == control) msg->pSender = nullptr;
  }
  next_focus_.erase(control);
  for (auto& entry : next_focus_) {
    // The other control keeps its entry, now without a target, and the map is not changed while it
    // is being walked.
    if (entry.second == control) entry.second = nullptr;
  }
}

// Takes the control out of its parent's hands and leaves the deletion to a later message, when the
// handlers running now have returned. What is still queued when the manager goes is deleted by the
// destructor.
void CPaintManagerUI::AddDelayedCleanup(CControlUI* control) {
  if (control == nullptr) return;
  control->SetManager(this, nullptr, false);
  delayed_cleanup_.Add(control);
  PostMessageW(paint_window_, kDelayedCleanupMessage, 0, 0);
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
  return FindSubControlByPoint(nullptr, pt);
}

// The callback accepts whatever it is given, so the flags alone decide: visible, under the point,
// topmost first. A null parent means the whole tree.
CControlUI* CPaintManagerUI::FindSubControlByPoint(CControlUI* parent, POINT pt) const {
  CControlUI* from = parent != nullptr ? parent : root_;
  if (from == nullptr) return nullptr;
  return from->FindControl(TakeAnyControl, &pt, kFindVisible | kFindHitTest | kFindTopFirst);
}

// Asks the index that InitControls fills instead of walking the tree. Of several controls with one
// name it returns the one entered first.
CControlUI* CPaintManagerUI::FindControl(const char16_t* name) {
  if (name == nullptr) return nullptr;
  return static_cast<CControlUI*>(names_.Find(name));
}

// Walks the subtree itself, ignoring ASCII case, and so also reaches a control whose name is held
// by another one in the index.
CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, const char16_t* name) const {
  CControlUI* from = parent != nullptr ? parent : root_;
  if (from == nullptr || name == nullptr) return nullptr;
  NameSearch search{name};
  return from->FindControl(MatchNameNoCase, &search, 0);
}

// Creates the group with its first member. The group holds bare pointers, so a control has to
// leave through RemoveOptionGroup before it is deleted. Returns false when the control is already
// a member.
bool CPaintManagerUI::AddOptionGroup(const CUiString& group, CControlUI* control) {
  auto* members = static_cast<CUiPtrArray*>(option_groups_.Find(group.GetData()));
  if (members != nullptr) {
    if (members->Find(control) >= 0) return false;
    return members->Add(control);
  }
  members = new CUiPtrArray(6);
  members->Add(control);
  // The map takes over the array only if the insert succeeds; otherwise it is still ours to
  // delete.
  if (!option_groups_.Insert(group.GetData(), members)) {
    delete members;
    return false;
  }
  return true;
}

// The array stays with the manager and is deleted when its last member leaves, so the pointer must
// not be kept. Null means that there is no such group.
const CUiPtrArray* CPaintManagerUI::GetOptionGroup(const CUiString& group) const {
  // A look-up that does not reorder its chain changes nothing the caller can see.
  auto& groups = const_cast<CUiStringPtrMap&>(option_groups_);
  return static_cast<const CUiPtrArray*>(groups.Find(group.GetData(), false));
}

void CPaintManagerUI::RemoveOptionGroup(const CUiString& group, CControlUI* control) {
  auto* members = static_cast<CUiPtrArray*>(option_groups_.Find(group.GetData()));
  if (members == nullptr) return;
  RemoveItem(*members, control);
  // An empty group is removed at once, so a group that is found has at least one member.
  if (members->IsEmpty()) {
    delete members;
    option_groups_.Remove(group.GetData());
  }
}

void CPaintManagerUI::RemoveAllOptionGroups() {
  for (int i = 0; i < option_groups_.GetSize(); ++i) {
    if (const char16_t* key = option_groups_.GetAt(i)) {
      // The keys are read by index, so the look-up must not reorder the chains during the loop, or
      // a group could be missed or met twice.
      delete static_cast<CUiPtrArray*>(option_groups_.Find(key, false));
    }
  }
  option_groups_.RemoveAll();
}

// The name is resolved now, not when the focus moves, so the target must already be in the index.
// An unknown name is stored as null.
void CPaintManagerUI::SetNextFocusTarget(CControlUI* control) {
  if (control == nullptr) return;
  next_focus_[control] = FindControl(control->GetNextFocus().GetData());
}

void CPaintManagerUI::EnableIME(bool enable) {
  // Relies on ime_enabled_ matching the window's real state, which Init sets up by turning the
  // input method off.
  if (enable == ime_enabled_) return;
  ime_enabled_ = enable;
  ImmAssociateContextEx(paint_window_, nullptr, enable ? IACE_DEFAULT : IACE_IGNORENOCONTEXT);
}

// Refuses a parent whose own chain leads back here: if B already has A as its parent, A cannot
// take B. The walks up the chain end only at a null parent, so a cycle would never end. Null
// detaches the manager.
bool CPaintManagerUI::SetResourceParent(CPaintManagerUI* parent) {
  for (const CPaintManagerUI* p = parent; p != nullptr; p = p->resource_parent_) {
    if (p == this) return false;
  }
  resource_parent_ = parent;
  return true;
}

// Colours and the default font come from the end of the chain alone; values set on managers below
// it have no effect while they have a parent.
const CPaintManagerUI* CPaintManagerUI::TopResourceParent() const {
  const CPaintManagerUI* top = this;
  while (top->resource_parent_ != nullptr) top = top->resource_parent_;
  return top;
}

ThemeColorValue CPaintManagerUI::GetDefaultFontColor() const {
  return TopResourceParent()->text_color_;
}

ThemeColorValue CPaintManagerUI::GetDefaultDisabledColor() const {
  return TopResourceParent()->disabled_color_;
}

HFONT CPaintManagerUI::GetDefaultFont() const { return TopResourceParent()->default_font_.font; }

// The metrics are measured once and cached in the top manager's font record, so managers that
// share a parent share the result.
int CPaintManagerUI::GetDefaultFontHeight() const {
  const FontRecord& font = TopResourceParent()->default_font_;
  if (!font.has_metrics && font.font != nullptr) {
    // Before the window exists the metrics come from the screen.
    HDC dc = paint_dc_ != nullptr ? paint_dc_ : GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font.font);
    // A failed measurement leaves the flag false, and the next call tries again.
    font.has_metrics = GetTextMetricsW(dc, &font.tm) != FALSE;
    SelectObject(dc, old);
    if (dc != paint_dc_) ReleaseDC(nullptr, dc);
  }
  return font.tm.tmHeight;
}

// The first list for a tag stays and later ones are ignored. The map owns the copy, which is freed
// here if the insert is refused.
void CPaintManagerUI::AddDefaultAttributeList(const char16_t* tag, const char16_t* list) {
  if (tag == nullptr || list == nullptr || default_attributes_.Find(tag, false) != nullptr) return;
  auto* copy = new CUiString(list);
  if (!default_attributes_.Insert(tag, copy)) delete copy;
}

// The nearest manager with a list for the tag wins, unlike the colours and fonts, which come from
// the top. The result points into the stored string and must not outlive it.
const char16_t* CPaintManagerUI::GetDefaultAttributeList(const char16_t* tag) const {
  if (tag == nullptr) return nullptr;
  const CPaintManagerUI* top = this;
  for (const CPaintManagerUI* p = this; p != nullptr; p = p->resource_parent_) {
    auto& lists = const_cast<CUiStringPtrMap&>(p->default_attributes_);
    if (auto* list = static_cast<const CUiString*>(lists.Find(tag, false))) return list->GetData();
    top = p;
  }
  // No manager in the chain had a list, so the theme of the last one visited decides.
  const CUiString* style = top->theme_.GetTagDefault(CUiString(tag));
  return style != nullptr ? style->GetData() : nullptr;
}

void CPaintManagerUI::RemoveAllDefaultAttributeList() {
  for (int i = 0; i < default_attributes_.GetSize(); ++i) {
    if (const char16_t* key = default_attributes_.GetAt(i)) {
      // As with the option groups, the look-up must leave the order alone while the keys are read
      // by index.
      delete static_cast<CUiString*>(default_attributes_.Find(key, false));
    }
  }
  default_attributes_.RemoveAll();
}

}  // namespace UiLib
