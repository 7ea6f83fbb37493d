/*
 * Lays out content with a badge over it and turns the markup attributes into the badge's look,
 * text and place. Attributes change the badge label or the stored position and padding; SetPos
 * later reads these to give the content the whole inner area and the badge its corner or edge. The
 * badge has to stay the last child, which Add ensures for later content. The counting variant
 * turns its number into badge text and passes its other attributes on.
 */
#include <algorithm>
#include <string>
#include <string_view>

#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/controls/label/label.h"
#include "ui/LumoComponents/src/reddot.h"

namespace lumo {

using UiLib::CControlUI;
using UiLib::CDPI;
using UiLib::CLabelUI;
using UiLib::CUiString;

namespace {

int ScaleX(int v) { return CDPI::GetInstance()->ScaleX(v); }
int ScaleY(int v) { return CDPI::GetInstance()->ScaleY(v); }

// The order must match Reddot::Position and the corners table in SetPos, because the index found
// here is used for both.
constexpr std::u16string_view kPositions[] = {
    u"topright",   u"bottomright", u"bottomleft",  u"topleft",
    u"leftcenter", u"topcenter",   u"rightcenter", u"bottomcenter",
};

}  // namespace

// The badge starts hidden and appears once "dotvisible" is "true". The style is applied directly
// because SetSmallDot(false) would return at once: small_ is already false.
Reddot::Reddot() : badge_(new CLabelUI) {
  SetFixedWidth(UiLib::kSizeWrapContent);
  SetFixedHeight(UiLib::kSizeWrapContent);
  badge_->SetVisible(false);
  badge_->SetTextColor(UiLib::ThemeColorValue(CUiString(u"Text_3")));
  ApplyBadgeStyle(false);
  // Not through Add: the badge is the one child that goes last by itself.
  CContainerUI::AddAt(badge_, 0);
}

Reddot::~Reddot() = default;

// Only restyles the label; SetSmallDot keeps small_ in step with it.
void Reddot::ApplyBadgeStyle(bool small) {
  if (small) {
    badge_->SetMinWidth(ScaleX(8));
    badge_->SetMinHeight(ScaleY(8));
    badge_->SetFixedWidth(ScaleX(8));
    badge_->SetFixedHeight(ScaleY(8));
    badge_->SetBkImage(u"@image:small_reddot_image");
    badge_->SetTextPadding({0, 0, 0, 0});
    return;
  }
  // The minimum width keeps a badge with a single digit as wide as it is high, while longer text
  // widens it beyond 16.
  badge_->SetMinWidth(ScaleX(16));
  badge_->SetMinHeight(ScaleY(16));
  badge_->SetFixedWidth(UiLib::kSizeWrapContent);
  badge_->SetFixedHeight(ScaleY(16));
  badge_->SetBkImage(u"@image:normal_reddot_image");
  badge_->SetTextPadding({ScaleX(5), ScaleY(0), ScaleX(5), ScaleY(1)});
  badge_->SetFont(UiLib::ThemeFontValue(CUiString(u"msyh_10")));
}

// Returning early when the mode stays the same keeps a text padding that was changed after the
// style was applied.
void Reddot::SetSmallDot(bool small) {
  if (small == small_) return;
  ApplyBadgeStyle(small);
  small_ = small;
}

bool Reddot::Add(CControlUI* control) {
  if (control == nullptr) return false;
  if (control == badge_) return CContainerUI::Add(control);
  // The index of the badge is the last one, so inserting there pushes it back by one. With one
  // content child and the badge, the count is 2 and the new child goes to index 1, between them.
  return AddAt(control, GetCount() - 1);
}

void Reddot::SetPos(RECT rect) {
  // Calls the plain control's version and not the container's, since the loop below places the
  // children itself.
  CControlUI::SetPos(rect);
  if (GetCount() == 0) return;
  const RECT r = InnerRect();
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* child = GetItemAt(i);
    if (child == badge_ || !child->IsVisible()) continue;
    if (child->IsFloat()) {
      SetFloatPos(i);
    } else {
      child->SetPos(r);
    }
  }
  const SIZE room{r.right - r.left, r.bottom - r.top};
  SIZE size = badge_->EstimateItemSize(room);
  // The text badge is as wide as its text: its estimate gives the wrap_content marker (-1)
  // for that, which would place it with a negative width.
  if (badge_->GetWidthMode() == UiLib::kSizeWrapContent) size.cx = badge_->Measure(room).cx;
  // The centred positions use only the left or top padding, as a shift. With an inner area from 0
  // to 100, a left padding of 4 and a badge 16 wide, centre_x is (8 + 100 - 16) / 2 = 46, which is
  // 4 to the right of the true centre.
  const RECT& p = dot_padding_;
  const int right_x = r.right - p.right - size.cx;
  const int left_x = r.left + p.left;
  const int centre_x = (2 * p.left + r.right + r.left - size.cx) / 2;
  const int top_y = r.top + p.top;
  const int bottom_y = r.bottom - p.bottom - size.cy;
  const int centre_y = (2 * p.top + r.bottom + r.top - size.cy) / 2;
  struct Corner {
    int x, y;
  };
  const Corner corners[] = {
      {right_x, top_y},   {right_x, bottom_y}, {left_x, bottom_y},  {left_x, top_y},
      {left_x, centre_y}, {centre_x, top_y},   {right_x, centre_y}, {centre_x, bottom_y},
  };
  // Needs no range check: position_ starts as kTopRight and is only ever set to an index from 0 to
  // 7.
  const Corner at = corners[position_];
  badge_->SetPos({at.x, at.y, at.x + size.cx, at.y + size.cy});
}

SIZE Reddot::EstimateSize(SIZE available) {
  SIZE size = CContainerUI::EstimateSize(available);
  // Left to the badge alone, a red dot that wraps its content is as high as the badge, and
  // content that fills it (a label) is cut to the dot's 8 pixels.
  for (int i = 0; i < GetCount(); ++i) {
    const CControlUI* child = GetItemAt(i);
    if (child == badge_ || !child->IsVisible() || child->IsFloat()) continue;
    // A fixed size of 0 or less means the child has no size of its own. With 40 pixels of height
    // on offer and a base estimate of 8, a label like this raises the result to 40. The maximum
    // ensures the estimate never shrinks.
    if (child->GetWidthMode() == UiLib::kSizeFixed && child->GetFixedWidth() <= 0) {
      size.cx = std::max<LONG>(size.cx, available.cx);
    }
    if (child->GetHeightMode() == UiLib::kSizeFixed && child->GetFixedHeight() <= 0) {
      size.cy = std::max<LONG>(size.cy, available.cy);
    }
  }
  return size;
}

void Reddot::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  const std::u16string_view key(name);
  if (key == u"dotvisible") {
    badge_->SetVisible(std::u16string_view(value) == u"true");
  } else if (key == u"dotposition") {
    // Resets first, so a name that is not in the table gives the top right corner.
    position_ = kTopRight;
    for (int i = 0; i < 8; ++i) {
      if (kPositions[i] == value) position_ = i;
    }
    NeedUpdate();
  } else if (key == u"smalldot") {
    SetSmallDot(std::u16string_view(value) == u"true");
  } else if (key == u"dottext") {
    // Text needs the larger badge, so the small dot is given up before the text is set.
    SetSmallDot(false);
    badge_->SetText(value);
  } else if (key == u"dottextcolor") {
    UiLib::ThemeColorValue color;
    color.Parse(value);
    badge_->SetTextColor(color);
  } else if (key == u"dotpadding") {
    // Four values, each followed by one separator character.
    const char16_t* p = value;
    // Starts from zeros, so sides that are not given stay 0. For "4,2" the first pass reads the
    // left side and steps over the comma, the second reads the top and stops at the end of the
    // string, leaving right and bottom at 0. Left and right scale with the horizontal DPI, top and
    // bottom with the vertical one.
    RECT pad{};
    LONG* sides[] = {&pad.left, &pad.top, &pad.right, &pad.bottom};
    for (int i = 0; i < 4; ++i) {
      const char16_t* end = p;
      *sides[i] = i % 2 == 0 ? UiLib::ParseScaledValueX(p, &end, UiLib::kUnitDp)
                             : UiLib::ParseScaledValueY(p, &end, UiLib::kUnitDp);
      if (end == nullptr || *end == u'\0') break;
      p = end + 1;
    }
    dot_padding_ = pad;
    badge_->SetPadding(pad);
  } else {
    CContainerUI::SetAttribute(name, value);
  }
}

ReddotNumber::~ReddotNumber() = default;

void ReddotNumber::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (std::u16string_view(name) != u"number") {
    Reddot::SetAttribute(name, value);
    return;
  }
  // The number is kept in full even when the text is capped: 99 shows "99", while 250 shows "..."
  // and GetNumber still returns 250. Visibility is not touched, so a count of 0 is written as "0"
  // and "dotvisible" alone decides whether it shows.
  number_ = UiLib::detail::ParseDecimal(value);
  const bool capped = number_ >= 100;
  const std::string digits = std::to_string(number_);
  const std::u16string text = capped ? u"..." : std::u16string(digits.begin(), digits.end());
  RECT padding = badge_->GetTextPadding();
  padding.bottom = ScaleY(capped ? 6 : 0);
  badge_->SetTextPadding(padding);
  SetSmallDot(false);
  badge_->SetText(text.c_str());
}

}  // namespace lumo
