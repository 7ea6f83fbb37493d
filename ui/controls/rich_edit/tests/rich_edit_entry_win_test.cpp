#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/controls/rich_edit/tests/rich_edit_test_support.h"
#include "ui/controls/testing/clipboard_text.h"

namespace UiLib {
namespace {

using testing::OneFontHost;
using testing::RichEditWindow;
using testing::SetKeys;
using testing::Surface;

std::vector<std::string>* g_lines = nullptr;
void CaptureLog(int, const char*, int, const char*, const char* tag, const char* message) {
  if (g_lines != nullptr && std::string(tag) == "richedit") g_lines->push_back(message);
}

// The engine's log lines of the richedit tag while it lives.
class LogLines {
 public:
  LogLines() {
    g_lines = &lines;
    EngineLogSink::Get()->SetCallback(&CaptureLog);
  }
  ~LogLines() {
    EngineLogSink::Get()->SetCallback(nullptr);
    g_lines = nullptr;
  }
  std::vector<std::string> lines;
};

std::u16string Marks(int n) {
  std::u16string out;
  for (int i = 0; i < n; ++i) out += char16_t(0x0300 + i % 0x70);
  return out;
}

std::string Utf8(const std::u16string& text) { return CUiString(text.c_str()).ToUtf8(); }

void SetClipboardText(HWND owner, const std::u16string& text) {
  ASSERT_TRUE(testing::PlaceClipboardText(owner, text));
}

std::u16string Text(const CRichEditUI* edit) { return edit->GetText().GetData(); }

DWORD CALLBACK ReadBytes(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
  auto* rest = reinterpret_cast<std::string*>(cookie);
  const size_t n = std::min(rest->size(), static_cast<size_t>(wanted));
  std::copy_n(rest->data(), n, buffer);
  rest->erase(0, n);
  *given = static_cast<LONG>(n);
  return 0;
}

double ThreadCpuMs() {
  FILETIME create, exit, kernel, user;
  GetThreadTimes(GetCurrentThread(), &create, &exit, &kernel, &user);
  auto ms = [](const FILETIME& t) {
    return static_cast<double>((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4;
  };
  return ms(kernel) + ms(user);
}

// Every way text enters a rich edit goes through the one cut: offered more letters than the
// limit leaves room for, or a letter with far more marks than one character keeps, each way
// keeps the limit's room and kMaxMarksPerCluster marks, logs one line and reports the cut (the
// report, its count and the "textcut" notification). Typed text is cut key by key, a run of
// refused keys logging one line.
TEST(RichEditEntry, EveryWayTextEntersGoesThroughTheOneCut) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  OneFontHost fonts;
  constexpr int kLimit = 100;
  using Enter = std::function<void(RichEditWindow&, const std::u16string&)>;
  auto send = [](UINT msg, WPARAM wparam, LPARAM lparam) {
    return [=](RichEditWindow& w, const std::u16string&) {
      w.control->SendTextMessage(msg, wparam, lparam, nullptr);
    };
  };
  auto paste = [](UINT msg, WPARAM wparam, int key) {
    return [=](RichEditWindow& w, const std::u16string& text) {
      SetClipboardText(w.window(), text);
      BYTE keys[256] = {};
      if (key != 0) keys[key] = 0x80;
      SetKeyboardState(keys);
      w.control->SendTextMessage(msg, wparam, 0, nullptr);
      SetKeys({});
    };
  };
  const struct Way {
    const char* name;
    const char* logged;
    bool typed;
    Enter enter;
  } ways[] = {
      {"set", "set", false,
       [](RichEditWindow& w, const std::u16string& t) { w.control->SetText(t.c_str()); }},
      {"replace", "replace", false,
       [](RichEditWindow& w, const std::u16string& t) { w.control->ReplaceSel(t.c_str()); }},
      {"type", "type", true,
       [](RichEditWindow& w, const std::u16string& t) {
         for (char16_t c : t) w.control->SendTextMessage(WM_CHAR, c, 1, nullptr);
       }},
      {"type WM_UNICHAR", "type", true,
       [](RichEditWindow& w, const std::u16string& t) {
         for (char16_t c : t) w.control->SendTextMessage(WM_UNICHAR, c, 1, nullptr);
       }},
      {"Ctrl+V", "paste", false, paste(WM_KEYDOWN, 'V', VK_CONTROL)},
      {"Shift+Insert", "paste", false, paste(WM_KEYDOWN, VK_INSERT, VK_SHIFT)},
      {"WM_PASTE", "paste", false, paste(WM_PASTE, 0, 0)},
      {"EM_PASTESPECIAL", "paste", false, paste(EM_PASTESPECIAL, CF_UNICODETEXT, 0)},
      {"EM_REPLACESEL", "message", false,
       [](RichEditWindow& w, const std::u16string& t) {
         w.control->SendTextMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(t.c_str()),
                                    nullptr);
       }},
      {"WM_SETTEXT", "message", false,
       [](RichEditWindow& w, const std::u16string& t) {
         w.control->SendTextMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()), nullptr);
       }},
      {"EM_SETTEXTEX", "message", false,
       [](RichEditWindow& w, const std::u16string& t) {
         SETTEXTEX settings{ST_DEFAULT, 1200};
         w.control->SendTextMessage(EM_SETTEXTEX, reinterpret_cast<WPARAM>(&settings),
                                    reinterpret_cast<LPARAM>(t.c_str()), nullptr);
       }},
      {"EM_SETTEXTEX in UTF-8", "message", false,
       [](RichEditWindow& w, const std::u16string& t) {
         SETTEXTEX settings{ST_SELECTION, CP_UTF8};
         const std::string bytes = Utf8(t);
         w.control->SendTextMessage(EM_SETTEXTEX, reinterpret_cast<WPARAM>(&settings),
                                    reinterpret_cast<LPARAM>(bytes.c_str()), nullptr);
       }},
      {"EM_STREAMIN", "stream", false,
       [](RichEditWindow& w, const std::u16string& t) {
         std::string bytes(reinterpret_cast<const char*>(t.data()), t.size() * 2);
         EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&bytes), 0, &ReadBytes};
         w.control->SendTextMessage(EM_STREAMIN, SF_TEXT | SF_UNICODE,
                                    reinterpret_cast<LPARAM>(&stream), nullptr);
       }},
      {"EM_STREAMIN in UTF-8", "stream", false,
       [](RichEditWindow& w, const std::u16string& t) {
         std::string bytes = Utf8(t);
         EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&bytes), 0, &ReadBytes};
         w.control->SendTextMessage(EM_STREAMIN,
                                    SF_TEXT | SFF_SELECTION | SF_USECODEPAGE | (CP_UTF8 << 16),
                                    reinterpret_cast<LPARAM>(&stream), nullptr);
       }},
  };
  const std::u16string letters(kLimit + 50, u'x');
  const std::u16string marks = u"a" + Marks(200);
  const struct Offer {
    const std::u16string& text;
    std::u16string kept;
  } offers[] = {{letters, letters.substr(0, kLimit)},
                {marks, marks.substr(0, 1 + kMaxMarksPerCluster)}};
  for (const Way& way : ways) {
    for (const Offer& offer : offers) {
      SCOPED_TRACE(std::string(way.name) + (&offer.text == &marks ? ", marks" : ", letters"));
      RichEditWindow w(&fonts);
      CRichEditUI* edit = w.Make({{u"limittext", u"100"}});
      ASSERT_NE(edit->GetTextHost(), nullptr);
      LogLines log;
      way.enter(w, offer.text);
      EXPECT_EQ(Text(edit), offer.kept);
      ASSERT_EQ(log.lines.size(), 1u);
      EXPECT_NE(log.lines[0].find(std::string("text ") + way.logged), std::string::npos)
          << log.lines[0];
      const int refused = static_cast<int>(offer.text.size() - offer.kept.size());
      EXPECT_EQ(edit->GetTextCutCount(), way.typed ? refused : 1);
      EXPECT_EQ(w.Notifications(u"textcut"), edit->GetTextCutCount());
      EXPECT_STREQ(edit->GetLastTextCut().way, way.logged);
      if (!way.typed) {
        EXPECT_EQ(edit->GetLastTextCut().offered_units, static_cast<int32_t>(offer.text.size()));
        EXPECT_EQ(edit->GetLastTextCut().kept_units, static_cast<int32_t>(offer.kept.size()));
      }
      // What fits enters whole and reports nothing.
      edit->SetText(u"");
      way.enter(w, u"fits");
      EXPECT_EQ(Text(edit), u"fits");
      EXPECT_EQ(log.lines.size(), 1u);
    }
  }
}

// The initial text of a layout goes through the cut too, and rich text the room cannot hold is
// refused whole, with the refusal reported; rich text that fits enters as rich text.
TEST(RichEditEntry, InitialTextAndRichText) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  OneFontHost fonts;
  RichEditWindow w(&fonts);
  w.control = new CRichEditUI();
  w.control->SetManager(&w.manager, nullptr, false);
  w.control->SetAttribute(u"limittext", u"100");
  const std::u16string marks = u"a" + Marks(5000);
  w.control->CControlUI::SetText(marks.c_str());
  LogLines log;
  w.control->Init();
  CRichEditUI* edit = w.control;
  ASSERT_NE(edit->GetTextHost(), nullptr);
  EXPECT_EQ(Text(edit), marks.substr(0, 1 + kMaxMarksPerCluster));
  EXPECT_EQ(edit->GetTextCutCount(), 1);
  EXPECT_EQ(log.lines.size(), 1u);

  // Rich text comes as bytes of a code page.
  auto set_rich = [edit](const std::string& source) {
    SETTEXTEX settings{ST_DEFAULT, CP_ACP};
    edit->SendTextMessage(EM_SETTEXTEX, reinterpret_cast<WPARAM>(&settings),
                          reinterpret_cast<LPARAM>(source.c_str()), nullptr);
  };
  set_rich("{\\rtf1 abc}");
  EXPECT_EQ(Text(edit), u"abc");
  set_rich("{\\rtf1 " + std::string(200, 'x') + "}");
  EXPECT_EQ(Text(edit), u"abc");
  EXPECT_TRUE(edit->GetLastTextCut().rich_text_refused);
  EXPECT_EQ(edit->GetTextCutCount(), 2);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_NE(log.lines[1].find("rich text refused"), std::string::npos) << log.lines[1];
}

// The cases that took seconds: a paste of 50,000 combining marks (72 s and 25 s a paint) is
// cut and painted within the budget of the UI thread's time; 8,192 units of letters each with
// all the marks the cut keeps cost Wine's engine one wrap of the text when they enter, and the
// paints after nothing more (each paint asked for the natural size, which wraps all the text
// again, twice); and 10,000 units set keep 8,192 with the cut logged and reported.
TEST(RichEditEntry, HostilePastesAreCutAndPaintedWithinTheBudget) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  OneFontHost fonts;
  constexpr int32_t kCap = CRichEditUI::kMaxTextUnits;
  const RECT area{0, 0, 300, 180};
  {
    RichEditWindow w(&fonts);
    CRichEditUI* edit = w.Make();
    ASSERT_NE(edit->GetTextHost(), nullptr);
    edit->SetPos(area);
    SetClipboardText(w.window(), u"a" + Marks(50000));
    Surface surface(320, 200);
    const double start = ThreadCpuMs();
    edit->SendTextMessage(WM_PASTE, 0, 0, nullptr);
    edit->DoPaint(surface.dc(), area);
    // The thread's own time, which a loaded machine does not stretch.
    EXPECT_LT(ThreadCpuMs() - start, 250.0);
    EXPECT_EQ(edit->GetTextLength(), 1 + kMaxMarksPerCluster);
    EXPECT_GT(surface.Count(0x000000, area), 0);
  }
  {
    std::u16string clusters;
    for (int i = 0; i < kCap; ++i) {
      clusters += i % (kMaxMarksPerCluster + 1) == 0 ? u'a' : char16_t(0x0300 + i % 0x70);
    }
    RichEditWindow w(&fonts);
    CRichEditUI* edit = w.Make();
    edit->SetPos(area);
    SetClipboardText(w.window(), clusters);
    edit->SendTextMessage(WM_PASTE, 0, 0, nullptr);
    EXPECT_EQ(edit->GetTextLength(), kCap);
    Surface surface(320, 200);
    const double start = ThreadCpuMs();
    for (int paint = 0; paint < 5; ++paint) edit->DoPaint(surface.dc(), area);
    EXPECT_LT(ThreadCpuMs() - start, 250.0);
    EXPECT_GT(surface.Count(0x000000, area), 0);
  }
  RichEditWindow w(&fonts);
  CRichEditUI* edit = w.Make();
  LogLines log;
  edit->SetText(std::u16string(10000, u'x').c_str());
  EXPECT_EQ(edit->GetTextLength(), kCap);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("10000 units offered, 8192 kept"), std::string::npos) << log.lines[0];
  EXPECT_EQ(edit->GetLastTextCut().units_past_room, 10000 - kCap);
  EXPECT_EQ(w.Notifications(u"textcut"), 1);
}

}  // namespace
}  // namespace UiLib
