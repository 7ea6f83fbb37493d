/*
 * Keeps the child list and carries layout, search, events and painting from the container to its
 * children. Adding binds a child to the manager and then stores it; removing uninitialises it and
 * then deletes it, at once or through the manager's clean-up. Layout gives each visible non-float
 * child the inner area and places floats on their own. Search and painting must agree on two
 * areas: non-float children count inside the content rectangle, floats inside the whole item
 * rectangle. Painting goes from the container to children, bars and focus frame, so later parts
 * cover earlier ones.
 */
#include <algorithm>
#include <string_view>

#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace UiLib {

namespace {

using attribute_text::Is;
using attribute_text::IsTrue;

// Rectangles that merely touch do not meet: 0..10 and 10..20 share no pixel, and an empty
// rectangle meets nothing.
bool Meets(const RECT& a, const RECT& b) {
  RECT tmp;
  return IntersectRect(&tmp, &a, &b) != FALSE;
}

// Relies on the order of the event constants: whatever lies between these two counts as a mouse
// event, touches included.
bool IsMouseEvent(int type) { return type >= kEventMouseMove && type <= kEventTouchUpMore; }

}  // namespace

CContainerUI::CContainerUI() {
  // A container draws its focus frame over its children.
  draws_own_focus_frame_ = false;
}

CContainerUI::~CContainerUI() {
  // Children go at once: the window may never process another clean-up message.
  delayed_destroy_ = false;
  // With auto-destroy off this just empties the list, and the children stay with whoever else
  // holds them.
  RemoveAll();
  delete v_bar_;
  delete h_bar_;
  // The manager would otherwise keep calling a filter that no longer exists.
  if (manager_ != nullptr) manager_->RemoveMessageFilter(this);
}

// The class has several bases and void* loses the type, so the cast to the child-list view must
// happen here. The caller must cast back to exactly that type.
void* CContainerUI::GetInterface(const char16_t* name) {
  if (Is(name, u"IContainer")) return static_cast<IContainerUI*>(this);
  if (Is(name, u"Container")) return this;
  return CControlUI::GetInterface(name);
}

uint32_t CContainerUI::GetControlFlags() const { return !tab_find_child_ || focus_group_ ? 1 : 0; }

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  for (int i = 0; i < items_.GetSize(); ++i) {
    static_cast<CControlUI*>(items_[i])->SetManager(manager, this, init);
  }
  if (v_bar_ != nullptr) v_bar_->SetManager(manager, this, init);
  if (h_bar_ != nullptr) h_bar_->SetManager(manager, this, init);
  // A filter left with the old manager would outlive this container there.
  if (manager_ != nullptr && manager_ != manager) manager_->RemoveMessageFilter(this);
  CControlUI::SetManager(manager, parent, init);
}

CControlUI* CContainerUI::GetItemAt(int index) const {
  return static_cast<CControlUI*>(items_.GetAt(index));
}

int CContainerUI::GetItemIndex(CControlUI* control) const { return items_.Find(control); }

// The index is the child's final position: moving A to 2 in A, B, C first leaves B, C and then
// gives B, C, A. The count itself is refused, since it would lie past the end of the shortened
// list.
bool CContainerUI::SetItemIndex(CControlUI* control, int index) {
  const int at = items_.Find(control);
  // Refused before the child is taken out, so it never leaves the list.
  if (at < 0 || index < 0 || index >= items_.GetSize()) return false;
  NeedUpdate();
  items_.Remove(at);
  return items_.InsertAt(index, control);
}

bool CContainerUI::Add(CControlUI* control) { return AddAt(control, items_.GetSize()); }

bool CContainerUI::AddAt(CControlUI* control, int index) {
  // Refused before binding, so a refused child keeps no tie to this window.
  if (control == nullptr || index < 0 || index > items_.GetSize()) return false;
  if (manager_ != nullptr) manager_->InitControls(control, this);
  if (IsVisible()) {
    NeedUpdate();
  } else {
    // A child added to a hidden container becomes hidden with it, and no layout is requested as
    // there is nothing to show.
    control->SetInternVisible(false);
  }
  return items_.InsertAt(index, control);
}

// Delayed clean-up keeps the child alive after this call, so one that is removed from inside its
// own event handler can still finish it.
void CContainerUI::DeleteChild(CControlUI* child) {
  if (delayed_destroy_ && manager_ != nullptr) {
    manager_->AddDelayedCleanup(child);
  } else {
    delete child;
  }
}

bool CContainerUI::Remove(CControlUI* control) {
  const int at = control != nullptr ? items_.Find(control) : -1;
  if (at < 0) return false;
  NeedUpdate();
  control->Uninit();
  if (auto_destroy_) DeleteChild(control);
  // The slot is dropped by index, so the pointer is not followed again after the child may have
  // been deleted. With auto-destroy off, the caller owns the child from here on.
  return items_.Remove(at);
}

bool CContainerUI::RemoveAt(int index) {
  CControlUI* child = GetItemAt(index);
  return child != nullptr && Remove(child);
}

void CContainerUI::RemoveAll() {
  // Without auto-destroy the children are neither uninitialised nor deleted here; they just leave
  // the list.
  if (auto_destroy_) {
    for (int i = 0; i < items_.GetSize(); ++i) {
      auto* child = static_cast<CControlUI*>(items_[i]);
      child->Uninit();
      DeleteChild(child);
    }
  }
  items_.Empty();
  NeedUpdate();
}

void CContainerUI::SetInset(RECT inset) {
  inset_ = inset;
  NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding) {
  child_padding_ = padding;
  NeedUpdate();
}

// Nothing is clamped: insets larger than the item give a right edge left of the left one, which
// PtInRect and IntersectRect treat as empty.
RECT CContainerUI::InnerRect() const {
  return {item_.left + inset_.left, item_.top + inset_.top, item_.right - inset_.right,
          item_.bottom - inset_.bottom};
}

void CContainerUI::SetPos(RECT rect) {
  CControlUI::SetPos(rect);
  if (items_.IsEmpty()) return;
  const RECT inner = InnerRect();
  for (int i = 0; i < items_.GetSize(); ++i) {
    auto* child = static_cast<CControlUI*>(items_[i]);
    // A hidden child keeps its old rectangle until a layout finds it visible.
    if (!child->IsVisible()) continue;
    if (child->IsFloat()) {
      SetFloatPos(i);
    } else {
      child->SetPos(inner);
    }
  }
}

// Takes the maximum of each axis, not a sum, because the children share one area. A 40x20 child
// with padding 5 on each side and a 30x50 child without padding give 50x50.
SIZE CContainerUI::EstimateSize(SIZE available) {
  const SIZE inner{available.cx - inset_.left - inset_.right,
                   available.cy - inset_.top - inset_.bottom};
  SIZE result{0, 0};
  for (int i = 0; i < items_.GetSize(); ++i) {
    auto* child = static_cast<CControlUI*>(items_[i]);
    if (child->IsFloat()) {
      // Floats are measured too, but their size does not add to the container's.
      child->Measure({9999, 9999});
      continue;
    }
    const SIZE s = child->Measure(inner);
    const RECT pad = child->GetPadding();
    result.cx = std::max<LONG>(result.cx, s.cx + pad.left + pad.right);
    result.cy = std::max<LONG>(result.cy, s.cy + pad.top + pad.bottom);
  }
  return result;
}

void CContainerUI::SetFloatPos(int index) {
  CControlUI* child = GetItemAt(index);
  if (child == nullptr || !child->IsVisible() || !child->IsFloat()) return;
  const SIZE xy = child->GetFixedXY();
  const int w = child->GetFixedWidth();
  const int h = child->GetFixedHeight();
  RECT rc;
  // A negative coordinate counts from the far edge: with the item's right edge at 300, a width of
  // 50 and x = -10, the child spans 240..290.
  rc.left = xy.cx >= 0 ? xy.cx + item_.left : xy.cx + item_.right - w;
  rc.top = xy.cy >= 0 ? xy.cy + item_.top : xy.cy + item_.bottom - h;
  rc.right = rc.left + w;
  rc.bottom = rc.top + h;
  const RelativePos relative = child->GetRelativePos();
  if (relative.relative) {
    const int width = item_.right - item_.left;
    const int height = item_.bottom - item_.top;
    // A parent width of zero means no size is recorded yet, so this pass leaves the child at its
    // fixed place and stores the size below.
    if (relative.parent_size.cx != 0) {
      const int dx = width - relative.parent_size.cx;
      const int dy = height - relative.parent_size.cy;
      // The factors are percentages of the container's growth since the recorded size. Growing
      // from 400 to 500 with move_x 50 shifts the left edge by 50, and zoom_x 20 makes the child
      // 20 wider.
      rc.left += dx * relative.move_x / 100;
      rc.top += dy * relative.move_y / 100;
      rc.right = rc.left + dx * relative.zoom_x / 100 + w;
      rc.bottom = rc.top + dy * relative.zoom_y / 100 + h;
    }
    child->SetRelativeParentSize({width, height});
  }
  child->SetPos(rc);
}

void CContainerUI::Move(int dx, int dy) {
  CControlUI::Move(dx, dy);
  for (int i = 0; i < items_.GetSize(); ++i) {
    auto* child = static_cast<CControlUI*>(items_[i]);
    if (!child->IsFloat()) child->Move(dx, dy);
  }
}

void CContainerUI::ReapplyStyle() {
  ApplyStyle();
  for (int i = 0; i < items_.GetSize(); ++i) static_cast<CControlUI*>(items_[i])->ReapplyStyle();
}

void CContainerUI::SetVisible(bool visible) {
  if (visible_ == visible) return;
  CControlUI::SetVisible(visible);
  for (int i = 0; i < items_.GetSize(); ++i) {
    // Children get what IsVisible reports after the change, not the argument, so anything else it
    // takes into account reaches them too.
    static_cast<CControlUI*>(items_[i])->SetInternVisible(IsVisible());
  }
}

void CContainerUI::SetInternVisible(bool visible) {
  CControlUI::SetInternVisible(visible);
  for (int i = 0; i < items_.GetSize(); ++i) {
    static_cast<CControlUI*>(items_[i])->SetInternVisible(IsVisible());
  }
}

void CContainerUI::SetMouseEnabled(bool enabled) {
  if (v_bar_ != nullptr) v_bar_->SetMouseEnabled(enabled);
  if (h_bar_ != nullptr) h_bar_->SetMouseEnabled(enabled);
  CControlUI::SetMouseEnabled(enabled);
}

// A focus group does not list itself here, though its children are still listed. With child search
// off, the walk ends at the container, and a hidden or disabled child drops out with its whole
// subtree.
void CContainerUI::CollectFocusable(CUiPtrArray* list) {
  if (!focus_group_) CControlUI::CollectFocusable(list);
  if (!tab_find_child_) return;
  for (int i = 0; i < items_.GetSize(); ++i) {
    auto* child = static_cast<CControlUI*>(items_[i]);
    if (child->IsVisible() && child->IsEnabled()) child->CollectFocusable(list);
  }
}

// Asks the bars first, then the children, then the container itself, unless the flags put it ahead
// of its children. The data is a POINT only for a hit test and is passed on untouched otherwise.
CControlUI* CContainerUI::FindControl(FindControlProc proc, void* data, uint32_t flags) {
  if ((flags & kFindVisible) && !IsVisible()) return nullptr;
  if ((flags & kFindEnabled) && !IsEnabled()) return nullptr;
  const bool hit_test = (flags & kFindHitTest) != 0;
  const POINT* pt = static_cast<const POINT*>(data);
  if (hit_test) {
    // A point outside the item ends the search for the whole subtree, including floats that reach
    // beyond it.
    if (pt == nullptr || !PtInRect(&item_, *pt)) return nullptr;
    // With mouse children off, the bars still answer; any other point belongs to the container.
    if (!mouse_child_) {
      CControlUI* found = nullptr;
      if (v_bar_ != nullptr) found = v_bar_->FindControl(proc, data, flags);
      if (found == nullptr && h_bar_ != nullptr) found = h_bar_->FindControl(proc, data, flags);
      return found != nullptr ? found : CControlUI::FindControl(proc, data, flags);
    }
  }
  if (v_bar_ != nullptr) {
    if (CControlUI* found = v_bar_->FindControl(proc, data, flags)) return found;
  }
  if (h_bar_ != nullptr) {
    if (CControlUI* found = h_bar_->FindControl(proc, data, flags)) return found;
  }
  const bool me_first = (flags & kFindMeFirst) != 0;
  if (me_first) {
    if (CControlUI* found = CControlUI::FindControl(proc, data, flags)) return found;
  }
  const RECT inner = ContentRect();
  // A tab search stays out of focus groups and of containers that keep tab navigation to
  // themselves.
  const bool keep_out = (flags & kFindTabSearch) && (!tab_find_child_ || focus_group_);
  if (!keep_out) {
    const int count = items_.GetSize();
    const bool top_first = (flags & kFindTopFirst) != 0;
    for (int n = 0; n < count; ++n) {
      // Later children are painted over earlier ones, so a search from the top runs backwards: 2,
      // 1, 0 for three children.
      auto* child = static_cast<CControlUI*>(items_[top_first ? count - 1 - n : n]);
      CControlUI* found = child->FindControl(proc, data, flags);
      if (found == nullptr) continue;
      // A scrolled child can reach under a bar or into the inset, where it is not painted; a hit
      // there is refused and the search goes on. Floats are exempt because they are not confined
      // to the content area.
      if (!hit_test || found->IsFloat() || (found->IsMouseEnabled() && PtInRect(&inner, *pt))) {
        return found;
      }
    }
  }
  // With the me-first flag the container has already been asked and declined.
  return me_first ? nullptr : CControlUI::FindControl(proc, data, flags);
}

int CContainerUI::FindSelectable(int index, bool forward) {
  const int count = items_.GetSize();
  if (count == 0) return -1;
  index = std::clamp(index, 0, count - 1);
  auto selectable = [this](int i) {
    auto* child = static_cast<CControlUI*>(items_[i]);
    return child->GetInterface(u"ListItem") != nullptr && child->IsVisible() && child->IsEnabled();
  };
  if (forward) {
    for (int i = index; i < count; ++i) {
      if (selectable(i)) return i;
    }
    return -1;
  }
  for (int i = index; i >= 0; --i) {
    if (selectable(i)) return i;
  }
  // If only item 3 of five qualifies, a backward search from 2 finds nothing down to 0, and this
  // forward pass returns 3. The forward branch does not recurse, so the search ends.
  return FindSelectable(0, true);
}

void CContainerUI::DoInit() {
  if (manager_ != nullptr && (v_bar_ != nullptr || h_bar_ != nullptr)) {
    manager_->AddMessageFilter(this);
  }
}

void CContainerUI::DoUninit() {
  for (int i = 0; i < items_.GetSize(); ++i) static_cast<CControlUI*>(items_[i])->Uninit();
  if (manager_ != nullptr) manager_->RemoveMessageFilter(this);
}

LRESULT CContainerUI::MessageHandler(UINT msg, WPARAM, LPARAM lparam, bool&) {
  if (msg != WM_MOUSEMOVE || (v_bar_ == nullptr && h_bar_ == nullptr)) return 0;
  // Client coordinates can be negative, as when the mouse is captured; the casts keep the sign, so
  // 0xFFF6 is -10 and not 65526.
  const POINT pt{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  const bool inside = PtInRect(&item_, pt) != FALSE;
  // Only crossing the edge repaints, not each move within the container.
  if (inside == mouse_inside_) return 0;
  mouse_inside_ = inside;
  Invalidate();
  return 0;
}

// The order decides who gets an event: a mouse-disabled container hands mouse events to its
// parent, and focus changes end here. A focus group sees keys before scrolling does, so its arrows
// move the focus instead of the content.
void CContainerUI::DoEvent(UiEvent& event) {
  if (!mouse_enabled_ && IsMouseEvent(event.Type)) {
    if (parent_ != nullptr) {
      parent_->DoEvent(event);
    } else {
      CControlUI::DoEvent(event);
    }
    return;
  }
  if (event.Type == kEventSetFocus || event.Type == kEventKillFocus) {
    focused_ = event.Type == kEventSetFocus;
    if (IsKeyboardFocusMode()) Invalidate();
    return;
  }
  if (FocusGroupKey(event)) return;
  if ((v_bar_ != nullptr || h_bar_ != nullptr) && ScrollEvent(event)) return;
  CControlUI::DoEvent(event);
}

void CContainerUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (Is(name, u"inset")) {
    SetInset(ParseRectAttribute(value));
  } else if (Is(name, u"mousechild")) {
    SetMouseChildEnabled(IsTrue(value));
  } else if (Is(name, u"invalidateonfocus")) {
    SetInvalidateOnFocus(IsTrue(value));
  } else if (Is(name, u"tabfindchild")) {
    SetTabFindChild(IsTrue(value));
  } else if (Is(name, u"groupchild") || Is(name, u"focusgroup")) {
    SetFocusGroup(IsTrue(value));
  } else if (Is(name, u"childpadding")) {
    // Pixels as written; "dp" scales the spacing with the screen like the sizes beside it.
    SetChildPadding(ParseScaledValueX(value, nullptr, kUnitPx));
  } else if (Is(name, u"focusgrouptabstop")) {
    focus_group_tab_stop_ = IsTrue(value);
  } else if (Is(name, u"scroll_auto_hidden")) {
    SetScrollAutoHidden(IsTrue(value));
  } else if (Is(name, u"vscrollbar")) {
    // EnableScrollBar sets both axes, so the other bar's present state is passed along; passing
    // false would delete it.
    EnableScrollBar(IsTrue(value), h_bar_ != nullptr);
  } else if (Is(name, u"vscrollbarstyle")) {
    EnableScrollBar(true, h_bar_ != nullptr);
    // The style creates the bar if needed, but there is still none when no factory is set or it
    // returns null.
    if (v_bar_ != nullptr) v_bar_->ApplyAttributeList(value);
  } else if (Is(name, u"hscrollbar")) {
    EnableScrollBar(v_bar_ != nullptr, IsTrue(value));
  } else if (Is(name, u"hscrollbarstyle")) {
    EnableScrollBar(v_bar_ != nullptr, true);
    if (h_bar_ != nullptr) h_bar_->ApplyAttributeList(value);
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

// A child that can draw on the canvas does so directly. Any other is painted through GDI, which
// needs both a DC and a canvas, and is skipped when either is null.
void CContainerUI::DrawChild(CControlUI* child, const ComptibleRenderContext& context) {
  if (child->SupportsCanvasDraw()) {
    child->Draw(context);
    return;
  }
  HDC dc = context.GetDC();
  qvr::Canvas* canvas = context.GetCanvas();
  if (dc == nullptr || canvas == nullptr) return;
  // The child draws through GDI into the same pixels, under the canvas's transform and clip.
  // Only those two are put back afterwards: RestoreDC would select the saved font again, and
  // under Wine every font selection looks the X resources up again (files read each time),
  // for every GDI child of every paint. The paint restores the rest of the DC once at its end.
  XFORM previous{};
  GetWorldTransform(dc, &previous);
  HRGN previous_clip = CreateRectRgn(0, 0, 0, 0);
  // A result of 1 means the DC had a clip region. Without one, null is selected at the end, which
  // removes the clip set here.
  const bool clipped = GetClipRgn(dc, previous_clip) == 1;
  float m[9];
  canvas->getTotalMatrix()->get9(m);
  // The canvas matrix runs row by row while XFORM runs column by column, hence m[3] before m[1].
  // The offsets sit in m[2] and m[5]: a shift by 30, 40 becomes eDx 30, eDy 40.
  const XFORM xf{m[0], m[3], m[1], m[4], m[2], m[5]};
  // Siblings mostly share the canvas's transform, which the DC then already has.
  const bool same_transform = xf.eM11 == previous.eM11 && xf.eM12 == previous.eM12 &&
                              xf.eM21 == previous.eM21 && xf.eM22 == previous.eM22 &&
                              xf.eDx == previous.eDx && xf.eDy == previous.eDy;
  // World transforms take effect only in the advanced graphics mode, which the DC must already be
  // in.
  if (!same_transform) SetWorldTransform(dc, &xf);
  const qvr::Rect clip = canvas->getLocalClipBounds();
  // One unit comes off each side, so a clip from 10 to 12 shrinks to 11..11 and the child is not
  // painted.
  const qvr::Rect shrunk{clip.left + 1, clip.top + 1, clip.right - 1, clip.bottom - 1};
  if (!shrunk.isEmpty()) {
    // Both the bounds and this call use local coordinates, so the transform must be set before it.
    IntersectClipRect(dc, int(shrunk.left), int(shrunk.top), int(shrunk.right), int(shrunk.bottom));
    child->DoPaint(dc, context.GetPaintRect());
  }
  SelectClipRgn(dc, clipped ? previous_clip : nullptr);
  DeleteObject(previous_clip);
  SetWorldTransform(dc, &previous);
}

void CContainerUI::Draw(const ComptibleRenderContext& context) {
  const RECT& paint = context.GetPaintRect();
  RECT r;
  if (!IntersectRect(&r, &item_, &paint)) return;
  qvr::Canvas* canvas = context.GetCanvas();
  // Undoes the clip set next on leaving the method; it must stand before ClipToShape.
  qvr::AutoCanvasRestore restore(canvas);
  ClipToShape(canvas, r);
  CControlUI::Draw(context);
  if (!items_.IsEmpty()) {
    const RECT inner = ContentRect();
    const bool meets_inner = Meets(paint, inner);
    for (int i = 0; i < items_.GetSize(); ++i) {
      auto* child = static_cast<CControlUI*>(items_[i]);
      if (!child->IsVisible() || !Meets(paint, child->GetPos())) continue;
      // A float needs to touch just the item rectangle, so it is painted even when the dirty area
      // lies wholly in the inset.
      const bool paint_it = child->IsFloat() ? Meets(item_, child->GetPos())
                                             : meets_inner && Meets(inner, child->GetPos());
      if (paint_it) DrawChild(child, context);
    }
  }
  if (ShouldPaintBar(v_bar_, paint)) DrawChild(v_bar_, context);
  if (ShouldPaintBar(h_bar_, paint)) DrawChild(h_bar_, context);
  PaintFocusFrame(canvas);
}

// The GDI counterpart of Draw, with the same order and the same tests. The clip objects hold the
// clipping until they go out of scope, and without the helpers the children are painted unclipped.
void CContainerUI::DoPaint(HDC dc, const RECT& paint) {
  RECT r;
  if (!IntersectRect(&r, &item_, &paint)) return;
  ControlGdiHelpers* gdi = GetControlGdiHelpers();
  std::unique_ptr<ScopedGdiClip> clip;
  if (gdi != nullptr) {
    clip = corner_rx_ > 0 || corner_ry_ > 0
               ? gdi->GenerateRoundClip(dc, r, item_, corner_rx_, corner_ry_)
               : gdi->GenerateClip(dc, r);
  }
  CControlUI::DoPaint(dc, paint);
  if (!items_.IsEmpty()) {
    const RECT inner = ContentRect();
    RECT rc_inner;
    if (IntersectRect(&rc_inner, &paint, &inner)) {
      std::unique_ptr<ScopedGdiClip> child_clip;
      if (gdi != nullptr) child_clip = gdi->GenerateClip(dc, rc_inner);
      for (int i = 0; i < items_.GetSize(); ++i) {
        auto* child = static_cast<CControlUI*>(items_[i]);
        if (!child->IsVisible() || !Meets(paint, child->GetPos())) continue;
        if (child->IsFloat()) {
          if (!Meets(item_, child->GetPos())) continue;
          // A float child may stand outside the inner area: only the container's clip holds.
          if (child_clip) child_clip->UseOldClipBegin(dc);
          child->DoPaint(dc, paint);
          if (child_clip) child_clip->UseOldClipEnd(dc);
        } else if (Meets(inner, child->GetPos())) {
          child->DoPaint(dc, paint);
        }
      }
    } else {
      // The dirty area misses the content rectangle, so only floats can show in it, under the
      // container's own clip.
      for (int i = 0; i < items_.GetSize(); ++i) {
        auto* child = static_cast<CControlUI*>(items_[i]);
        if (child->IsVisible() && child->IsFloat() && Meets(paint, child->GetPos()) &&
            Meets(item_, child->GetPos())) {
          child->DoPaint(dc, paint);
        }
      }
    }
  }
  if (ShouldPaintBar(v_bar_, paint)) v_bar_->DoPaint(dc, paint);
  if (ShouldPaintBar(h_bar_, paint)) h_bar_->DoPaint(dc, paint);
  PaintFocusFrameGdi(dc);
}

void CContainerUI::SetScale(float scale) {
  // Read before the base class stores the new scale. The inset is already scaled, so it is
  // converted by the ratio: 10 at scale 1 becomes 15 at 1.5 and then 20 at 2. Fractions are cut
  // off, so 5 at 1.5 gives 7.
  const float old = GetControlScale();
  CControlUI::SetScale(scale);
  if (inset_.left != 0 || inset_.top != 0 || inset_.right != 0 || inset_.bottom != 0) {
    SetInset({static_cast<LONG>(inset_.left * scale / old),
              static_cast<LONG>(inset_.top * scale / old),
              static_cast<LONG>(inset_.right * scale / old),
              static_cast<LONG>(inset_.bottom * scale / old)});
  }
  for (int i = 0; i < items_.GetSize(); ++i) static_cast<CControlUI*>(items_[i])->SetScale(scale);
}

}  // namespace UiLib
