/*
 * Checks the markup scanner, the parsers for tag arguments and the colouring of text coverage on
 * plain data, with no window or device context. Tokens walks a text by giving the end of each
 * token to NextHtmlToken as the next start, and turns the tokens into short strings that a table
 * can compare. The colouring test sends the same pixels down the vector and the plain path and
 * expects equal results.
 */
#include "ui/qvRender/gdi/html_text_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/qvRender/gdi/text_colorize.h"

namespace UiLib {
namespace {

// Tokens as "kind:text", reading raw mode from the "r" tags as the drawing does.
std::vector<std::string> Tokens(const char16_t* text, bool blanksSeparate = true) {
  std::vector<std::string> out;
  bool raw = false;
  for (const char16_t* p = text; *p != u'\0';) {
    // The caller keeps raw mode and passes it in, so it must be updated on each r tag before the
    // next call.
    const HtmlToken t = NextHtmlToken(p, raw, blanksSeparate);
    // A token only points into the text and has no terminator of its own, so its length comes from
    // the two pointers.
    const std::string body = CUiString(t.begin, static_cast<int>(t.end - t.begin)).ToUtf8();
    switch (t.kind) {
      case HtmlTokenKind::kText:
        out.push_back("T:" + body);
        break;
      case HtmlTokenKind::kBlank:
        out.push_back("_");
        break;
      case HtmlTokenKind::kNewLine:
        out.push_back("NL");
        break;
      case HtmlTokenKind::kOpenTag:
        out.push_back(std::string("<") + char(t.tag) + ":" +
                      HtmlTagText(t.args, t.argsEnd).ToUtf8());
        if (t.tag == u'r') raw = true;
        break;
      case HtmlTokenKind::kCloseTag:
        out.push_back(std::string("/") + char(t.tag));
        if (t.tag == u'r') raw = false;
        break;
      case HtmlTokenKind::kEscape:
        out.push_back(std::string("E") + char(t.escaped));
        break;
      case HtmlTokenKind::kEnd:
        return out;
    }
    p = t.end;
  }
  return out;
}

TEST(HtmlTextScanner, TagsEscapesRawTextAndRuns) {
  // Either bracket style may open or close a tag, even mixed: both "</r}" and "{/r>" end raw mode.
  // At the end of the text "<b" is still text, but "<b x" is a tag because a blank follows the
  // letter.
  const struct {
    const char16_t* text;
    std::vector<std::string> tokens;
  } cases[] = {
      {u"Hello {b}World{/b}", {"T:Hello", "_", "<b:", "T:World", "/b"}},
      {u"a <{> b", {"T:a", "_", "E{", "_", "T:b"}},
      {u"{<}x{>}<}>", {"E<", "T:x", "E>", "E}"}},
      {u"<c #FF0000>red</c>", {"<c:#FF0000", "T:red", "/c"}},
      {u"<a  http://x>go</a>", {"<a:http://x", "T:go", "/a"}},
      // Not tags: no letter, no blank or '>' after the letter.
      {u"1<2 <ab> {", {"T:1", "T:<2", "_", "T:<ab>", "_", "T:{"}},
      {u"<r><b>{x}</r}<b>", {"<r:", "T:<b>{x}", "/r", "<b:"}},
      {u"<r>a{/r>b", {"<r:", "T:a", "/r", "T:b"}},
      {u"one\ntwo", {"T:one", "NL", "T:two"}},
      {u"<b", {"T:<b"}},
      {u"<b x", {"<b:x"}},
      {u"</", {"T:</"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << CUiString(c.text).ToUtf8();
  // Inside a round background blanks stay in the run.
  EXPECT_EQ(Tokens(u"a b", false), (std::vector<std::string>{"T:a b"}));
}

TEST(HtmlTextScanner, TagArguments) {
  EXPECT_EQ(HtmlTagColor(u"#FF0000"), 0xFF0000u);
  // The "#" is optional, and reading stops at the first character that is no hex digit.
  EXPECT_EQ(HtmlTagColor(u"00ff00>"), 0x00FF00u);
  EXPECT_EQ(HtmlTagColor(u"12345678"), 0x345678u);
  EXPECT_EQ(HtmlTagColor(u"#FFFFFFFF"), 0xFFFFFFu);  // 0x7FFFFFFF
  // Values above 0x7FFFFFFF stop there, and only the low 24 bits are kept, which gives 0xFFFFFF.
  EXPECT_EQ(HtmlTagColor(u"#80000000"), 0xFFFFFFu);
  EXPECT_EQ(HtmlTagNumber(u"10>"), 10);
  EXPECT_EQ(HtmlTagNumber(u"-3}"), -3);

  const char16_t* f = u"Arial 20 Bold italic>";
  // The range ends before the closing bracket. Style words match in any of the cases used here,
  // and a missing size, as in the second font, becomes 10.
  const HtmlFontArgs a = ParseHtmlFontArgs(f, f + 20);
  EXPECT_EQ(a.face.ToUtf8(), "Arial");
  EXPECT_EQ(a.size, 20);
  EXPECT_TRUE(a.bold);
  EXPECT_TRUE(a.italic);
  EXPECT_FALSE(a.underline);
  const char16_t* g = u"Sans UNDERLINE";
  const HtmlFontArgs b = ParseHtmlFontArgs(g, g + 14);
  EXPECT_EQ(b.size, 10);
  EXPECT_TRUE(b.underline);

  // A count of 0 becomes 1, and an index that is not below the count falls back to 0, as "3 3"
  // shows.
  const struct {
    const char16_t* args;
    const char* name;
    const char* type;
    int count, index;
  } images[] = {
      {u"icon.png 4 2", "icon.png", "", 4, 2},
      {u"icon.png", "icon.png", "", 1, 0},
      {u"icon.png 0 5", "icon.png", "", 1, 0},
      {u"icon.png 3 3", "icon.png", "", 3, 0},
      {u"file='a b.png' restype='PNG' 2 1", "a b.png", "PNG", 2, 1},
      {u"res='x.png'", "x.png", "", 1, 0},
  };
  for (const auto& c : images) {
    const HtmlImageArgs i = ParseHtmlImageArgs(c.args, c.args + CUiString(c.args).GetLength());
    EXPECT_EQ(i.name.ToUtf8(), c.name);
    EXPECT_EQ(i.resType.ToUtf8(), c.type);
    EXPECT_EQ(i.count, c.count);
    EXPECT_EQ(i.index, c.index);
  }
}

TEST(ColorizeTextCoverage, VectorAndPlainPathsGiveTheSamePixels) {
  // An odd length, so a path that takes pixels in even groups has some left over at the end.
  std::vector<uint32_t> coverage(37);
  for (size_t i = 0; i < coverage.size(); ++i) {
    // Spreads the coverage over the byte range: i = 5 gives 265 & 0xFF = 9. The first two pixels
    // are then set to full and zero coverage.
    const uint32_t c = (i * 53) & 0xFF;
    coverage[i] = 0xFF000000 | c << 16 | c << 8 | c;
  }
  coverage[0] = 0xFFFFFFFF;
  coverage[1] = 0xFF000000;
  for (uint32_t colour : {0x80FF0000u, 0xFF123456u, 0xFFFFFFFFu, 0x01000000u}) {
    std::vector<uint32_t> plain = coverage, vector = coverage;
    ColorizeTextCoverage(plain.data(), plain.size(), colour, false);
    ColorizeTextCoverage(vector.data(), vector.size(), colour, true);
    EXPECT_EQ(plain, vector) << std::hex << colour;
    if (colour == 0xFFFFFFFFu) {
      EXPECT_EQ(plain[0], 0xFFFEFEFEu);  // x 255 / 256
      EXPECT_EQ(plain[1], 0u);
    }
  }
  std::vector<uint32_t> one = {0xFF808080};
  ColorizeTextCoverage(one.data(), 1, 0x80FF4020, true);
  // Coverage 0x80 halves each colour channel and drops the fraction: FF becomes 7F, 40 becomes 20
  // and 20 becomes 10.
  EXPECT_EQ(one[0], 0x807F2010u);
}

}  // namespace
}  // namespace UiLib
