// The text view's mouse and keyboard: cursors, link presses and clicks, and the selection.
#include <algorithm>
#include <cmath>

#include "ui/controls/text_view/text_view.h"
#include "ui/qvRender/log_print.h"

namespace UiLib {

namespace {

// Turns mouse and keyboard input into link clicks and a text selection. DoEvent hands each event
// to the selection controller first, then handles links and cursors, and passes on to the base
// class what it did not consume. The controller tracks the drag and calls back into OnSelect,
// which turns points into text positions, and SelectRange stores the range with its boxes for
// painting. Links are found in the regions resolved before painting, with the mouse position taken
// relative to the paragraph's origin.
constexpr uint32_t kLinkPressFlag = 0x40;

// GetKeyState reports a held key in the high bit of its result.
bool KeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

// Expects a point relative to the paragraph's origin and returns the index of the first link that
// contains it, or -1. A link whose region is not resolved yet cannot be hit.
int32_t CTextViewUI::HitTestLink(float x, float y) const {
  for (size_t i = 0; i < link_spots_.size(); ++i) {
    const qvr::Region::Ptr& region = link_spots_[i].region;
    if (region != nullptr && region->contains(static_cast<int>(x), static_cast<int>(y))) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

void CTextViewUI::DoEvent(UiEvent& event) {
  // Runs before the returns below, so the controller also sees a button release that a link
  // consumes, and its drag ends.
  if (selectable_ && single_selectable_ && selection_controller_ != nullptr) {
    selection_controller_->HandleEvent(event);
  }
  const float qx =
      static_cast<float>(event.ptMouse.x) - (static_cast<float>(item_.left) + origin_x_);
  const float qy =
      static_cast<float>(event.ptMouse.y) - (static_cast<float>(item_.top) + origin_y_);
  switch (event.Type) {
    case kEventSetCursor: {
      // While text is selected, links are not tracked and the hand cursor is not shown. Otherwise
      // a repaint is requested only when the hovered link changes, because that moves the
      // underline.
      if (!has_selection_) {
        const int32_t h = HitTestLink(qx, qy);
        if (h != hover_link_) Invalidate();
        hover_link_ = h;
        if (h >= 0) {
          SetCursor(hand_cursor_);
          return;
        }
      }
      // Before the boxes are resolved there is no region to ask, and the whole text counts as
      // selectable.
      if (selectable_ && (non_selectable_ == nullptr ||
                          !non_selectable_->contains(static_cast<int>(qx), static_cast<int>(qy)))) {
        SetCursor(ibeam_cursor_);
        return;
      }
      break;
    }
    case kEventMouseLeave:
      if (hover_link_ >= 0) Invalidate();
      // Leaving cancels the press, so a release after coming back is not taken for a click.
      state_flags_ &= ~kLinkPressFlag;
      hover_link_ = pressed_link_ = -1;
      press_x_ = press_y_ = -1;
      break;
    case kEventButtonDown:
      if (PtInRect(&item_, event.ptMouse) && IsEnabled()) {
        state_flags_ |= kLinkPressFlag;
        press_x_ = qx;
        press_y_ = qy;
        pressed_link_ = HitTestLink(press_x_, press_y_);
      }
      break;
    case kEventButtonUp:
      // A press that began on a link keeps its release from the base class.
      if (FinishLinkPress(event)) return;
      break;
    default:
      break;
  }
  CControlUI::DoEvent(event);
}

// Finishes a press and tells whether it began on a link. That result does not depend on the click
// itself: a release too far away sends nothing but is still consumed.
bool CTextViewUI::FinishLinkPress(const UiEvent& event) {
  if ((state_flags_ & kLinkPressFlag) == 0) return false;
  const bool consumed = pressed_link_ >= 0;
  if (consumed && static_cast<size_t>(pressed_link_) < link_spots_.size()) {
    const double dx = event.ptMouse.x - (static_cast<double>(item_.left) + origin_x_) - press_x_;
    const double dy = event.ptMouse.y - (static_cast<double>(item_.top) + origin_y_) - press_y_;
    // The distance between press and release must be below the tolerance. With a tolerance of 5, a
    // move of 3 by 4 is exactly 5 and no click, while 3 by 3 is about 4.2 and counts. The link is
    // the one under the press; the release is not tested again.
    if (static_cast<float>(std::sqrt(dx * dx + dy * dy)) < click_tolerance_) {
      const LinkSpot& spot = link_spots_[pressed_link_];
      std::u16string text;
      for (size_t i = 0; i < spot.piece_count; ++i) text += pieces_[spot.first_piece + i].text;
      const Piece& first = pieces_[spot.first_piece];
      // A link without a target of its own uses its text. Kind, text and target are local copies,
      // so they stay valid for the second call even if the notified code replaces the pieces.
      const std::u16string target = first.link_target ? *first.link_target : text;
      const int32_t kind = first.link_kind;
      // The address is good only for the length of the call.
      SendNotify(u"link", static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(target.c_str()),
                 false);
      OnLinkClicked(kind, text, target);
    }
  }
  state_flags_ &= ~kLinkPressFlag;
  press_x_ = press_y_ = -1;
  pressed_link_ = -1;
  return consumed;
}

void CTextViewUI::OnSelect(POINT start, POINT end, bool select_all) {
  if (!selectable_) return;
  // Needs a placed layout with resolved boxes; before that the request is dropped.
  if (layout_level_ <= 3 || !boxes_resolved_ || paragraph_ == nullptr) return;
  if (select_all) {
    SelectRange(0, position_count_);
    return;
  }
  const float ox = static_cast<float>(item_.left) + origin_x_;
  const float oy = static_cast<float>(item_.top) + origin_y_;
  select_start_x_ = static_cast<float>(start.x) - ox;
  select_start_y_ = static_cast<float>(start.y) - oy;
  select_end_x_ = static_cast<float>(end.x) - ox;
  select_end_y_ = static_cast<float>(end.y) - oy;
  const double dx = end.x - start.x, dy = end.y - start.y;
  // A movement this short is a click, so it clears the selection and does not pick a single
  // letter.
  if (std::sqrt(dx * dx + dy * dy) < click_tolerance_) {
    ClearSelection();
    return;
  }
  auto position_of = [this](float x, float y) -> uint64_t {
    // Without single selection, a point above the text stands for its start and one below for its
    // end, so a drag from outside takes in everything on that side.
    if (!single_selectable_) {
      if (paragraph_->getHeight() < y) return position_count_;
      if (y <= 0) return 0;
    }
    const int32_t p = paragraph_->getGlyphPositionAtCoordinate(x, y).position;
    return p < 0 ? 0 : static_cast<uint64_t>(p);
  };
  SelectRange(position_of(select_start_x_, select_start_y_),
              position_of(select_end_x_, select_end_y_));
  const char* function = "lumo::CTextViewUI::OnSelect";
  qvr::LogPrint(2, __FILE__, __LINE__, function, "CTextViewUI", "select_point_start_ :%d %d",
                static_cast<int>(start.x - item_.left), static_cast<int>(start.y - item_.top));
  qvr::LogPrint(2, __FILE__, __LINE__, function, "CTextViewUI", "select_end_start_ :%d %d",
                static_cast<int>(end.x - item_.left), static_cast<int>(end.y - item_.top));
  qvr::LogPrint(2, __FILE__, __LINE__, function, "CTextViewUI", "select_glyph_start_ :%d %d",
                static_cast<int>(select_start_), static_cast<int>(select_end_));
}

// Takes the two ends in either order, so dragging backwards works: 8 and 3 select 3 to 8, and with
// visible text ending at 6 that becomes 3 to 6. Equal ends or an end past the text clear the
// selection.
void CTextViewUI::SelectRange(uint64_t a, uint64_t b) {
  if (a != b) {
    const uint64_t s = std::min(a, b);
    uint64_t e = std::max(a, b);
    if (s < e && e <= position_count_) {
      select_start_ = static_cast<uint32_t>(s);
      // The hidden rest behind the ellipsis is neither highlighted nor copied.
      if (IsCutOff()) e = std::min<uint64_t>(e, static_cast<uint64_t>(visible_end_));
      select_end_ = static_cast<uint32_t>(e);
      selection_boxes_ = paragraph_ != nullptr
                             ? paragraph_->getRectsForRange(
                                   static_cast<unsigned>(s), static_cast<unsigned>(e),
                                   qvr::RectHeightStyle::kMax, qvr::RectWidthStyle::kTight)
                             : std::vector<qvr::TextBox>{};
      // The boxes decide whether something counts as selected, so a range that yields none shows
      // no highlight.
      has_selection_ = !selection_boxes_.empty();
      Invalidate();
      return;
    }
  }
  ClearSelection();
}

// Also asks for a repaint, which the layout reset does not do when it clears the same state.
void CTextViewUI::ClearSelection() {
  ClearSelectionState();
  Invalidate();
}

std::u16string CTextViewUI::SelectedText() const {
  // The start can lie after the end when a selection began in the hidden rest: a start of 8 with
  // the visible end at 6 is stored as 8 and 6, and the result is empty.
  if (selectable_ && select_start_ < position_count_ && select_start_ <= select_end_ &&
      select_end_ <= position_count_) {
    return GetTextRange(select_start_, select_end_, true);
  }
  return {};
}

bool CTextViewUI::GetSelectedText(std::u16string* text) const {
  // On false the caller's string is left as it was.
  if (!selectable_ || selection_boxes_.empty()) return false;
  *text = SelectedText();
  return true;
}

void SelectionController::HandleEvent(const UiEvent& event) {
  const POINT zero{0, 0};
  switch (event.Type) {
    case kEventKeyDown: {
      // Ctrl alone, so that combinations with Shift or Alt remain free for other uses.
      const bool plain_ctrl = KeyDown(VK_CONTROL) && !KeyDown(VK_SHIFT) && !KeyDown(VK_MENU);
      if (!plain_ctrl) break;
      if (event.chKey == u'C' || event.chKey == VK_INSERT) {
        TextCopyFeatureProvider::GetInstance()->Copy(target_->SelectedText());
      } else if (event.chKey == u'A') {
        target_->OnSelect(zero, zero, true);
      }
      break;
    }
    case kEventDblClick:
      target_->OnSelect(zero, zero, true);
      break;
    case kEventButtonDown: {
      target_->ClearSelection();
      dragging_ = true;
      const POINT at = target_->GetPosition();
      // The anchor is kept relative to the control, and its current position is added back on each
      // move. A press at 120 in a control at 100 stores 20; if the control has moved to 90, the
      // selection starts at 110 and so at the same text.
      anchor_x_ = static_cast<float>(event.ptMouse.x - at.x);
      anchor_y_ = static_cast<float>(event.ptMouse.y - at.y);
      break;
    }
    case kEventMouseMove:
      if (dragging_) {
        const POINT at = target_->GetPosition();
        // Every move selects again from the anchor, so the range can shrink and change direction
        // during the drag.
        target_->OnSelect(
            {static_cast<LONG>(anchor_x_ + at.x), static_cast<LONG>(anchor_y_ + at.y)},
            event.ptMouse, false);
      }
      break;
    case kEventRButtonDown: {
      const RECT& b = target_->GetBounds();
      const POINT p = event.ptMouse;
      if (p.x < b.left || p.x >= b.right || p.y < b.top || p.y >= b.bottom) {
        target_->OnSelect(zero, zero, true);
      }
      break;
    }
    case kEventKillFocus:
      // Losing the focus drops the selection as well as the drag.
      target_->ClearSelection();
      dragging_ = false;
      break;
    // Ends the drag but keeps the selection; after leaving, a new press is needed to select
    // further.
    case kEventMouseLeave:
    case kEventButtonUp:
      dragging_ = false;
      break;
    default:
      break;
  }
}

}  // namespace UiLib
