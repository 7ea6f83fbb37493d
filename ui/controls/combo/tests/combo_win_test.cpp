// The combo's selection, element list and attributes, and the combo box's arrow cut from its
// five-state strip.
#include <gtest/gtest.h>

#include <string>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/controls/combo/combo.h"
#include "ui/controls/combo/combo_box.h"
#include "ui/controls/list/list_element.h"

namespace UiLib {
namespace {

// Returned as a raw pointer: nothing here frees the element, so the caller has to hand it to a
// combo.
CListLabelElementUI* Element(const char16_t* text) {
  auto* element = new CListLabelElementUI;
  element->SetText(text);
  element->SetFixedHeight(20);
  return element;
}

// `count` must stay within the six texts, because the table is indexed without a check. Each
// element's text tells where it started, so a later GetText() shows which one is selected after
// the indexes have shifted.
void Fill(CComboUI* combo, int count) {
  static const char16_t* const kTexts[] = {u"a", u"b", u"c", u"d", u"e", u"f"};
  for (int i = 0; i < count; ++i) combo->Add(Element(kTexts[i]));
}

// With five elements, index 99 is clamped to 4, so the text becomes "e". Minus one is not clamped:
// it clears the selection and text and returns false. An empty combo has no last element to fall
// back on, so even index 0 fails.
TEST(Combo, AnIndexPastTheEndSelectsTheLastElement) {
  CComboUI combo;
  Fill(&combo, 5);
  EXPECT_TRUE(combo.SelectItem(99, false));
  EXPECT_EQ(combo.GetCurSel(), 4);
  EXPECT_EQ(combo.GetText(), u"e");
  // GetInterface() returns an untyped pointer, so it is cast to exactly the interface that was
  // asked for. The check makes sure the element itself was marked, not just the combo's index.
  EXPECT_TRUE(
      static_cast<IListItemUI*>(combo.GetItemAt(4)->GetInterface(u"ListItem"))->IsSelected());
  EXPECT_FALSE(combo.SelectItem(-1, false));
  EXPECT_EQ(combo.GetCurSel(), -1);
  EXPECT_EQ(combo.GetText(), u"");
  CComboUI empty;
  EXPECT_FALSE(empty.SelectItem(0, false));
}

// The list starts as a, b, c, d with c selected at 2. Inserting x at 1 gives a, x, b, c, d, so the
// index must move to 3 while the selected element stays the same.
TEST(Combo, ElementsAreNumberedAndTheSelectionFollowsInsertsAndRemovals) {
  CComboUI combo;
  Fill(&combo, 4);
  ASSERT_TRUE(combo.SelectItem(2, false));
  ASSERT_TRUE(combo.AddAt(Element(u"x"), 1));
  EXPECT_EQ(combo.GetCurSel(), 3);
  // The insert shifted b, c and d, so the numbers stored in the elements must be renewed, and x
  // must have been given its owner too.
  for (int i = 0; i < combo.GetCount(); ++i) {
    auto* item = static_cast<IListItemUI*>(combo.GetItemAt(i)->GetInterface(u"ListItem"));
    EXPECT_EQ(item->GetIndex(), i);
    EXPECT_EQ(item->GetOwner(), static_cast<IListOwnerUI*>(&combo));
  }
  // Removing a, which lies before the selection, leaves x, b, c, d: the index drops from 3 to 2
  // and the text stays "c".
  ASSERT_TRUE(combo.RemoveAt(0));
  EXPECT_EQ(combo.GetCurSel(), 2);
  EXPECT_EQ(combo.GetText(), u"c");
  // The selected element goes: the search backward from its index finds the one that took
  // its place.
  ASSERT_TRUE(combo.RemoveAt(2));
  EXPECT_EQ(combo.GetCurSel(), 2);
  EXPECT_EQ(combo.GetText(), u"d");
  // The list is now x, b, d. With d disabled and b removed from 1, d moves into b's place but
  // cannot be selected, so the backward search goes on to x at 0.
  combo.GetItemAt(2)->SetEnabled(false);
  ASSERT_TRUE(combo.SelectItem(1, false));
  ASSERT_TRUE(combo.RemoveAt(1));
  EXPECT_EQ(combo.GetCurSel(), 0);
  EXPECT_EQ(combo.GetText(), u"x");
  // An index past the end is refused here, whereas SelectItem() clamps it.
  EXPECT_FALSE(combo.RemoveAt(7));
  combo.RemoveAll();
  EXPECT_EQ(combo.GetCurSel(), -1);
  EXPECT_EQ(combo.GetCount(), 0);
}

// Element 1 is disabled, so both directions have to step over it: down from 0 lands on 2, and back
// from 2 lands on 0.
TEST(Combo, KeysAndTheWheelMoveTheSelection) {
  CComboUI combo;
  Fill(&combo, 5);
  combo.GetItemAt(1)->SetEnabled(false);
  ASSERT_TRUE(combo.SelectItem(0, false));
  UiEvent key;
  key.Type = kEventKeyDown;
  key.chKey = VK_DOWN;
  combo.DoEvent(key);
  EXPECT_EQ(combo.GetCurSel(), 2);  // the disabled element is passed over
  key.chKey = VK_END;
  combo.DoEvent(key);
  EXPECT_EQ(combo.GetCurSel(), 4);
  key.chKey = VK_HOME;
  combo.DoEvent(key);
  EXPECT_EQ(combo.GetCurSel(), 0);
  UiEvent wheel;
  wheel.Type = kEventScrollWheel;
  // For the wheel event a wParam of 1 moves the selection towards the end and 0 moves it towards
  // the start.
  wheel.wParam = 1;
  combo.DoEvent(wheel);
  EXPECT_EQ(combo.GetCurSel(), 2);
  wheel.wParam = 0;
  combo.DoEvent(wheel);
  EXPECT_EQ(combo.GetCurSel(), 0);
}

TEST(Combo, ItemColoursAreRawHexadecimalAndTheDropBoxSizeIsRead) {
  // The DPI object is shared by the process, so it is set to 96, Windows' unscaled value, before
  // sizes are compared as plain pixels.
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  CComboUI combo;
  combo.SetAttribute(u"itemtextcolor", u"#FF0000FF");
  EXPECT_EQ(combo.GetListInfo()->text_color.Resolve(), 0xFF0000FFu);
  // A colour key is not looked up for this attribute: no key is stored and the colour set before
  // it stays.
  combo.SetAttribute(u"itemtextcolor", u"@color:Brand");
  EXPECT_FALSE(combo.GetListInfo()->text_color.HasKey());
  EXPECT_EQ(combo.GetListInfo()->text_color.Resolve(), 0xFF0000FFu);
  // The leading # is optional, and the eight digits are read as one number, alpha first.
  combo.SetAttribute(u"itemselectedbkcolor", u"FF102030");
  EXPECT_EQ(combo.GetListInfo()->selected_bk_color, 0xFF102030u);
  // Before the attribute is set, the width is 0 and the height 150.
  EXPECT_EQ(combo.GetDropBoxSize().cx, 0);
  EXPECT_EQ(combo.GetDropBoxSize().cy, 150);
  combo.SetAttribute(u"dropboxsize", u"200,120");
  EXPECT_EQ(combo.GetDropBoxSize().cx, 200);
  EXPECT_EQ(combo.GetDropBoxSize().cy, 120);
  combo.SetAttribute(u"itemfont", u"2");
  EXPECT_EQ(combo.GetListInfo()->font.GetIndex(), 2);
  EXPECT_EQ(std::u16string(combo.GetClass()), u"ComboUI");
  EXPECT_EQ(combo.GetInterface(u"Combo"), &combo);
  // The interface may lie at another address than the combo object, so the expected pointer is
  // cast before the untyped result is compared with it.
  EXPECT_EQ(combo.GetInterface(u"IListOwner"), static_cast<IListOwnerUI*>(&combo));
  EXPECT_EQ(combo.GetControlFlags(), 1u);
}

// Each state's picture of a 50 x 10 strip, and a width that is not a multiple of five.
TEST(ComboBox, TheArrowTakesItsStatesPictureFromTheStrip) {
  // The destination is the same in every case and must come out unchanged, directly after the
  // source in the modified string.
  const RECT dest{39, 1, 49, 27};
  const struct {
    const char16_t* image;
    // The picture's place in the strip, 0 to 4: its left edge is the source's left plus index
    // times the picture width.
    int index;
    // A fifth of the source width, rounded down: 52 / 5 gives 10, so state 3 covers 30 to 40 and
    // the last two columns belong to no picture.
    int width;
    const char16_t* modified;
  } cases[] = {
      {u"file='arrow.png' source='0,0,50,10'", 0, 10,
       u"file='arrow.png' source='0,0,10,10' dest='39,1,49,27'"},
      {u"file='arrow.png' source='0,0,50,10'", 1, 10,
       u"file='arrow.png' source='10,0,20,10' dest='39,1,49,27'"},
      {u"file='arrow.png' source='0,0,50,10'", 2, 10,
       u"file='arrow.png' source='20,0,30,10' dest='39,1,49,27'"},
      {u"file='arrow.png' source='0,0,50,10'", 3, 10,
       u"file='arrow.png' source='30,0,40,10' dest='39,1,49,27'"},
      {u"file='arrow.png' source='0,0,50,10' fade='200'", 4, 10,
       u"file='arrow.png' source='40,0,50,10' dest='39,1,49,27' fade='200'"},
      {u"file='arrow.png' source='0,5,52,15'", 3, 10,
       u"file='arrow.png' source='30,5,40,15' dest='39,1,49,27'"},
  };
  for (const auto& c : cases) {
    int width = 0;
    EXPECT_EQ(ArrowModifier(CUiString(c.image), c.index, dest, &width), c.modified)
        << CUiString(c.image).ToUtf8() << " state " << c.index;
    EXPECT_EQ(width, c.width);
  }
  // Without a source, or with its closing quote missing, there is no strip to divide: the result
  // is empty and the width is still 0.
  int width = 0;
  EXPECT_TRUE(ArrowModifier(CUiString(u"file='arrow.png'"), 0, dest, &width).IsEmpty());
  EXPECT_TRUE(
      ArrowModifier(CUiString(u"file='arrow.png' source='0,0,50,10"), 0, dest, &width).IsEmpty());
  EXPECT_EQ(width, 0);
}

TEST(ComboBox, TheStateIndexFollowsDisabledPushedHotFocused) {
  CComboBoxUI box;
  EXPECT_EQ(std::u16string(box.GetClass()), u"ComboBoxUI");
  EXPECT_EQ(box.GetInterface(u"Combo"), static_cast<CComboUI*>(&box));
  box.SetAttribute(u"arrowimage", u"file='arrow.png' source='0,0,50,10'");
  EXPECT_EQ(box.GetArrowImage(), u"file='arrow.png' source='0,0,50,10'");
  EXPECT_EQ(box.StateIndex(), 0);
  UiEvent enter;
  enter.Type = kEventMouseEnter;
  // The box needs a rectangle that contains the pointer's position before the enter event is sent.
  box.SetPos({0, 0, 50, 28});
  enter.ptMouse = {5, 5};
  box.DoEvent(enter);
  EXPECT_EQ(box.StateIndex(), 1);
  // Disabling must also drop the hot state left by the enter event, since no leave event is sent
  // here.
  box.SetEnabled(false);
  EXPECT_EQ(box.GetButtonState(), 0);
}

}  // namespace
}  // namespace UiLib
