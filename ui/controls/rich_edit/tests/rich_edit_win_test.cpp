/*
 * Runs the rich edit control through its attributes, text, Enter handling, layout, painting,
 * accessibility data and OLE callback. The tests that need live text make a RichEditWindow over a
 * OneFontHost, take the control from it and require a text host before going on, since text
 * operations pass through that host. They then act on the control directly or through typed keys,
 * and read back its text, its rectangles, its pixels or the notifications the window has counted.
 * The font host is declared before the window that points to it, so it is destroyed after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/layout/control_tags.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/controls/register_controls.h"
#include "ui/controls/rich_edit/tests/rich_edit_test_support.h"

namespace UiLib {
namespace {

using testing::OneFontHost;
using testing::RichEditWindow;
using testing::Surface;

// Copies the text into a string object, so that EXPECT_EQ compares characters and not pointers.
std::u16string Text(const CRichEditUI* edit) { return edit->GetText().GetData(); }

TEST(RichEditAttributes, SetTheHostStyleBits) {
  struct Case {
    RichEditWindow::Attributes attrs;
    DWORD style;
  } const cases[] = {
      {{}, ES_MULTILINE},
      {{{u"multiline", u"false"}}, 0},
      // Only "false" clears it.
      {{{u"multiline", u"false"}, {u"multiline", u"no"}}, ES_MULTILINE},
      {{{u"autovscroll", u"true"}, {u"autohscroll", u"true"}},
       ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL},
      {{{u"autovscroll", u"yes"}}, ES_MULTILINE},
      {{{u"readonly", u"true"}, {u"readonly", u"false"}}, ES_MULTILINE | ES_READONLY},
      {{{u"password", u"true"}, {u"numberonly", u"true"}}, ES_MULTILINE | ES_PASSWORD | 0x2000},
      {{{u"align", u"center"}}, ES_MULTILINE | ES_CENTER},
      {{{u"align", u"center"}, {u"align", u"right"}}, ES_MULTILINE | ES_RIGHT},
      {{{u"align", u"right"}, {u"align", u"left"}}, ES_MULTILINE},
      // "left" first, then "right" wins over "center".
      {{{u"align", u"left center right"}}, ES_MULTILINE | ES_RIGHT},
  };
  for (const Case& c : cases) {
    CRichEditUI edit;
    // Attributes are applied in list order, so a repeated name tests what a later value does. A
    // second align replaces the first, while the expected style keeps ES_READONLY after readonly
    // is set back to false.
    for (const auto& [name, value] : c.attrs) edit.SetAttribute(name, value);
    EXPECT_EQ(edit.GetHostStyle(), c.style) << c.attrs.size();
  }
  // At 96 DPI a logical unit is one pixel, so the padding set below reads back with the same
  // numbers, with or without "px". The order is left, top, right, bottom: the second value, 2, is
  // the top and the fourth, 4, the bottom.
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  CRichEditUI edit;
  edit.SetAttribute(u"readonly", u"true");
  edit.SetAttribute(u"limittext", u"12");
  edit.SetAttribute(u"wantreturn", u"false");
  edit.SetAttribute(u"hintdisplaymode", u"inputempty");
  edit.SetAttribute(u"hintdisplaymode", u"other");
  edit.SetAttribute(u"textpadding", u"1,2px,3,4");
  EXPECT_TRUE(edit.IsReadOnly());
  EXPECT_EQ(edit.GetLimitText(), 12);
  EXPECT_FALSE(edit.IsWantReturn());
  EXPECT_EQ(edit.GetHintDisplayMode(), 1);
  EXPECT_EQ(edit.GetTextPadding().top, 2);
  EXPECT_EQ(edit.GetTextPadding().bottom, 4);
  EXPECT_STREQ(reinterpret_cast<const char*>(edit.GetClass()),
               reinterpret_cast<const char*>(u"RichEditUI"));
  EXPECT_EQ(edit.GetInterface(u"RichEdit"), &edit);
  // Layouts name it by its tag.
  RegisterStandardControls();
  // The tag resolves only after the registration above. The caller owns the new control, so the
  // test deletes it.
  CControlUI* made = CreateBuiltInControl(u"RichEdit");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made->GetInterface(u"RichEdit"), nullptr);
  delete made;
}

TEST(RichEditText, TypingSendsOneChangePerActualChange) {
  OneFontHost fonts;
  RichEditWindow w(&fonts);
  CRichEditUI* edit = w.Make();
  ASSERT_NE(edit->GetTextHost(), nullptr);
  // Once when the host is made.
  EXPECT_EQ(w.Notifications(u"textchanged"), 1);
  w.Type(u"ab");
  EXPECT_EQ(Text(edit), u"ab");
  EXPECT_EQ(w.Notifications(u"textchanged"), 3);
  // Setting the text already held sends nothing, so the count stays at 3. The next call replaces
  // the whole text and adds one notification, not one per character.
  edit->SetText(u"ab");
  EXPECT_EQ(w.Notifications(u"textchanged"), 3);
  edit->SetText(u"xyz");
  EXPECT_EQ(Text(edit), u"xyz");
  EXPECT_EQ(w.Notifications(u"textchanged"), 4);
  EXPECT_EQ(edit->GetTextLength(), 3);
}

// A rich edit takes at most its limit, and never more than kMaxTextUnits, whatever the text:
// 100,000 combining marks after one letter (which Text Services would lay out for tens of
// seconds; the letter keeps kMaxMarksPerCluster of them), 1 MB of lone surrogates, a pair that
// would be split at the cap; set, replaced or typed.
TEST(RichEditText, TakesAtMostItsLimitAtOnce) {
  OneFontHost fonts;
  RichEditWindow w(&fonts);
  CRichEditUI* edit = w.Make();
  ASSERT_NE(edit->GetTextHost(), nullptr);
  constexpr int32_t kCap = CRichEditUI::kMaxTextUnits;
  std::u16string marks = u"a", malformed;
  // The remainder runs from U+0300 to U+036F and starts again, so each unit after the letter joins
  // that letter's cluster.
  for (int i = 0; i < 100000; ++i) marks += char16_t(0x0300 + i % 0x70);
  // Every third unit is a low surrogate and the two after it are high ones; the remainder by 0x400
  // keeps those between 0xD800 and 0xDBFF.
  for (int i = 0; i < 500000; ++i) malformed += char16_t(i % 3 == 0 ? 0xDC00 : 0xD800 + i % 0x400);
  // The emoji takes units kCap - 1 and kCap, counted from zero. Filling the cap exactly would keep
  // only its first half, so the whole pair goes and kCap - 1 units stay.
  const std::u16string pair = std::u16string(kCap - 1, u'x') + u"\U0001F600tail";
  const struct {
    const char* what;
    // A reference, so the large strings above are not copied and must outlive the table.
    const std::u16string& text;
    int32_t kept;
  } cases[] = {{"marks", marks, 1 + kMaxMarksPerCluster},
               {"malformed", malformed, kCap},
               {"pair", pair, kCap - 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    edit->SetText(c.text.c_str());
    EXPECT_EQ(edit->GetTextLength(), c.kept);
    // Marks are dropped from the end of the run: the letter and the first kMaxMarksPerCluster
    // marks stay in their order.
    if (c.text == marks) EXPECT_EQ(Text(edit), marks.substr(0, size_t(c.kept)));
    edit->SetText(u"abc");
    edit->SetSel(0, 0);
    edit->ReplaceSel(c.text.c_str());
    // "abc" already takes 3 units, so the entry has room for kCap - 3. The marks case fits whole
    // beside it; the other two fill the control to kCap.
    EXPECT_EQ(edit->GetTextLength(), std::min(kCap, c.kept + 3));
    // The new text gives way to the limit, not the text that was there.
    EXPECT_EQ(Text(edit).substr(Text(edit).size() - 3), u"abc");
  }
  // This relies on the last case leaving the control full at kCap, so the typed letter finds no
  // room.
  w.Type(u"z");
  EXPECT_EQ(edit->GetTextLength(), kCap);
  // A smaller limit holds for what is set.
  edit->SetAttribute(u"limittext", u"12");
  edit->SetText(marks.c_str());
  // The limit counts units, not letters: the 12 are the "a" and its first 11 marks.
  EXPECT_EQ(Text(edit), marks.substr(0, 12));
}

TEST(RichEditText, InitialTextSelectionAndSoftBreaks) {
  OneFontHost fonts;
  RichEditWindow w(&fonts);
  w.control = new CRichEditUI();
  w.control->SetManager(&w.manager, nullptr, false);
  // The control is built by hand here because the text must be in place before Init. The qualified
  // call uses the base control's SetText, and the check below shows that Init passes that text on
  // to the host.
  w.control->CControlUI::SetText(u"start");
  w.control->Init();
  CRichEditUI* edit = w.control;
  ASSERT_NE(edit->GetTextHost(), nullptr);
  EXPECT_EQ(Text(edit), u"start");
  edit->SetSel(0, 3);
  EXPECT_EQ(std::u16string(edit->GetSelText().GetData()), u"sta");
  // Replaces the selected "sta" and leaves the "rt" after it, which gives "rert".
  edit->ReplaceSel(u"re");
  EXPECT_EQ(Text(edit), u"rert");
  // A soft line break (Shift+Enter) is stored as U+000B and read back as U+000D.
  edit->SetText(u"one\vtwo");
  EXPECT_EQ(Text(edit), u"one\rtwo");
}

TEST(RichEditText, EnterBecomesReturnUnlessTheControlTakesIt) {
  // In each row Enter either puts a "\r" in the text or sends one "return", not both.
  // wantctrlreturn matters only with Ctrl down, and alwaysacceptreturn outweighs wantreturn set to
  // false.
  struct Case {
    RichEditWindow::Attributes attrs;
    bool ctrl;
    int returns;
    std::u16string text;
  } const cases[] = {
      {{}, false, 0, u"a\r"},
      {{{u"wantreturn", u"false"}}, false, 1, u"a"},
      {{{u"wantctrlreturn", u"false"}}, true, 1, u"a"},
      {{{u"wantctrlreturn", u"false"}}, false, 0, u"a\r"},
      {{{u"wantreturn", u"false"}, {u"alwaysacceptreturn", u"true"}}, false, 0, u"a\r"},
  };
  OneFontHost fonts;
  for (const Case& c : cases) {
    RichEditWindow w(&fonts);
    CRichEditUI* edit = w.Make(c.attrs);
    ASSERT_NE(edit->GetTextHost(), nullptr);
    w.Type(u"a");
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // Bit 0x80 marks a key as down. A sent WM_KEYDOWN does not carry the state of Ctrl, so the
    // thread's key table has to say it.
    keys[VK_CONTROL] = c.ctrl ? 0x80 : 0;
    SetKeyboardState(keys);
    EXPECT_EQ(edit->SendTextMessage(WM_KEYDOWN, VK_RETURN, 1, nullptr), S_OK);
    // The key table belongs to the thread and not to the window, so Ctrl must be released before
    // the next case types.
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(w.Notifications(u"return"), c.returns) << c.attrs.size() << c.ctrl;
    EXPECT_EQ(Text(edit), c.text) << c.attrs.size() << c.ctrl;
  }
}

TEST(RichEditLayout, WrapContentHeightFollowsTheTextUpToTheAvailableHeight) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  OneFontHost fonts;
  RichEditWindow w(&fonts);
  CRichEditUI* edit = w.Make();
  ASSERT_NE(edit->GetTextHost(), nullptr);
  edit->SetFixedHeight(kSizeWrapContent);
  edit->SetText(u"one");
  const LONG one = edit->EstimateSize({200, 400}).cy;
  edit->SetText(u"one\rtwo\rthree");
  const LONG three = edit->EstimateSize({200, 400}).cy;
  EXPECT_GT(one, 0);
  EXPECT_GT(three, 2 * one);
  // With 5 pixels less than the three lines need, the estimate is the available height itself.
  EXPECT_EQ(edit->EstimateSize({200, three - 5}).cy, three - 5);
  // Placed: the text takes the rectangle less the padding.
  edit->SetTextPadding({4, 2, 4, 2});
  // The padding comes off each side: 10 + 4 = 14, 10 + 2 = 12, 210 - 4 = 206 and 110 - 2 = 108.
  edit->SetPos({10, 10, 210, 110});
  RECT text{};
  edit->GetTextHost()->GetTextRect(&text);
  EXPECT_EQ(text.left, 14);
  EXPECT_EQ(text.top, 12);
  EXPECT_EQ(text.right, 206);
  EXPECT_EQ(text.bottom, 108);
}

TEST(RichEditPaint, TheHintFollowsItsModeAndTheTextIsDrawn) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  struct Case {
    const char16_t* mode;
    bool focused;
    const char16_t* text;
    bool hint;
  } const cases[] = {
      {u"inactive", false, u"", true},
      {u"inactive", true, u"", false},
      {u"inputempty", true, u"", true},
      {u"inputempty", true, u"a", false},
  };
  OneFontHost fonts;
  const RECT area{0, 0, 300, 180};
  for (const Case& c : cases) {
    // A new window for each case, so focus and text do not carry over.
    RichEditWindow w(&fonts);
    CRichEditUI* edit = w.Make({{u"hinttext", u"Type here"},
                                {u"hinttextcolor", u"#FF0000FF"},
                                {u"hintdisplaymode", c.mode}});
    ASSERT_NE(edit->GetTextHost(), nullptr);
    edit->SetPos(area);
    if (c.focused) {
      UiEvent focus{kEventSetFocus};
      edit->Event(focus);
      // Without this check a focus event that did nothing would make the focused cases test the
      // unfocused state.
      ASSERT_TRUE(edit->IsEditFocused());
    }
    edit->SetText(c.text);
    Surface surface(320, 200);
    edit->DoPaint(surface.dc(), area);
    // The hint is blue and the text black, so one surface can tell them apart. Only presence is
    // compared, because the number of pixels depends on the font.
    EXPECT_EQ(surface.Count(0x0000FF, area) > 0, c.hint) << CUiString(c.mode).ToUtf8() << c.focused;
    // The typed text is drawn by the Text Services, in black.
    EXPECT_EQ(surface.Count(0x000000, area) > 0, c.text[0] != 0)
        << CUiString(c.mode).ToUtf8() << c.focused;
  }
}

TEST(RichEditAccessibility, ATextFieldWithItsSelectionAndLineStarts) {
  OneFontHost fonts;
  RichEditWindow w(&fonts);
  CRichEditUI* edit = w.Make();
  ASSERT_NE(edit->GetTextHost(), nullptr);
  edit->SetText(u"one\rtwo");
  edit->SetSel(0, 3);
  AxNodeData node;
  edit->GetAxNodeData(&node);
  EXPECT_EQ(node.role, kAxRoleTextField);
  EXPECT_TRUE(node.HasState(kAxStateEditable));
  EXPECT_TRUE(node.HasState(kAxStateMultiLine));
  EXPECT_TRUE(node.GetBoolAttribute(kAxBoolTextField));
  EXPECT_EQ(std::u16string(node.GetStringAttribute(kAxStrValue).GetData()), u"one\rtwo");
  EXPECT_EQ(node.GetIntAttribute(kAxIntSelectionStart), 0);
  EXPECT_EQ(node.GetIntAttribute(kAxIntSelectionEnd), 3);
  // With 0 to 3 selected, the caret is reported at the start of the selection.
  EXPECT_EQ(node.GetIntAttribute(kAxIntCaret), 0);
  // "one" and its "\r" take units 0 to 3, so the second line starts at 4.
  EXPECT_EQ(node.GetIntListAttribute(kAxListLineStarts), (std::vector<int32_t>{0, 4}));

  RichEditWindow plain(&fonts);
  CRichEditUI* read_only = plain.Make({{u"readonly", u"true"}, {u"multiline", u"false"}});
  AxNodeData empty;
  read_only->GetAxNodeData(&empty);
  EXPECT_EQ(empty.role, kAxRoleTextField);
  EXPECT_FALSE(empty.HasState(kAxStateEditable));
  EXPECT_FALSE(empty.HasState(kAxStateMultiLine));
  CUiString value;
  // An empty control leaves the value attribute out altogether; this overload returns whether it
  // is present.
  EXPECT_FALSE(empty.GetStringAttribute(kAxStrValue, &value));
}

TEST(RichEditOleCallback, RefusesEmbeddedObjects) {
  // The count starts at zero, so the first AddRef gives 1. The successful QueryInterface adds a
  // second reference, the refused one adds none, and the two Release calls at the end bring the
  // count to 1 and then 0.
  auto* callback = new CRichEditUI::IRichEditOleExCallback();
  EXPECT_EQ(callback->AddRef(), 1u);
  void* out = nullptr;
  EXPECT_EQ(callback->QueryInterface(IID_IRichEditOleCallback, &out), S_OK);
  EXPECT_EQ(out, static_cast<IRichEditOleCallback*>(callback));
  // out still holds the pointer from the call above, so the null below shows that a refusal clears
  // it.
  EXPECT_EQ(callback->QueryInterface(IID_IRichEditOle, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // Any non-null value will do here: it is never used as a storage, only checked to have been
  // cleared.
  LPSTORAGE storage = reinterpret_cast<LPSTORAGE>(callback);
  EXPECT_EQ(callback->GetNewStorage(&storage), E_NOTIMPL);
  EXPECT_EQ(storage, nullptr);
  EXPECT_EQ(callback->StorageRequests(), 1);
  // Data as such is accepted; the refusal comes when storage for an object is requested.
  EXPECT_EQ(callback->QueryAcceptData(nullptr, nullptr, 0, FALSE, nullptr), S_OK);
  EXPECT_EQ(callback->Release(), 1u);
  EXPECT_EQ(callback->Release(), 0u);
}

}  // namespace
}  // namespace UiLib
