/*
 * Checks the layout parser by loading small documents from memory and walking the resulting tree
 * through node handles. A failed load is judged by its message, by the input text at the point
 * where parsing stopped and by the absence of a root; a good one by names, values, attributes and
 * links. Further tests fix the limits: 64 visible attributes, values cut to 499 units when copied
 * out, and 256 nesting levels. They also record which truncated documents still load.
 */
#include "ui/UiLib/Core/base/layout_markup.h"

#include <gtest/gtest.h>

#include <string>

namespace UiLib {
namespace {

// Null becomes a visible marker, because building a string from a null pointer is undefined, and
// because the tests must tell a missing text from an empty one.
std::u16string Str(const char16_t* text) { return text ? std::u16string(text) : u"<null>"; }

// The size passed leaves out the terminating NUL, so the parser has to find the end of the
// document from the length.
bool Load(CLayoutMarkup& m, const std::string& doc) {
  return m.LoadFromMem(doc.data(), doc.size());
}

TEST(CLayoutMarkup, EachErrorMessageHasItsFixture) {
  struct Case {
    const char* doc;
    const char16_t* message;
    const char16_t* location;
  } cases[] = {
      {"<a><b/>tail</a>", u"Expected start tag", u"tail</a>"},
      {"<a><b><c/>", u"Expected start tag", u""},  // ends two levels below the root
      {"x", u"Expected start tag", u"x"},
      {"<a", u"Error parsing element name", u""},
      {"<a x=\"1\" / >", u"Expected start-tag closing", u"/ >"},
      {"<a><b><c>text", u"Expected end-tag start", u""},
      {"<a></b>", u"Unmatched closing tag", u"b>"},
      {"<ab></abc>", u"Unmatched closing tag", u">"},  // a prefix is no match
      {"<a></a x>", u"Unmatched closing tag", u">"},   // the location starts after the unit
      {"<a><b></b", u"Unmatched closing tag", u""},
      {"<a x>", u"Error while parsing attributes", u">"},
      {"<a x \"1\"/>", u"Error while parsing attributes", u"\"1\"/>"},
      {"<a x='1'/>", u"Expected attribute value", u"'1'/>"},
      {"<a x=\"1", u"Error while parsing attribute string", u""},
  };
  for (const Case& c : cases) {
    CLayoutMarkup m;
    EXPECT_FALSE(Load(m, c.doc)) << c.doc;
    EXPECT_EQ(Str(m.GetLastErrorMessage()), c.message) << c.doc;
    EXPECT_EQ(Str(m.GetLastErrorLocation()), c.location) << c.doc;
    // A failed load exposes no partial tree, even when elements were read before the error.
    EXPECT_FALSE(m.GetRoot().IsValid()) << c.doc;
  }
  // The location is cut to 49 units.
  CLayoutMarkup m;
  EXPECT_FALSE(Load(m, "<a x='" + std::string(80, 'z') + "'/>"));
  // The location begins at the opening quote, which takes one of the 49 units and leaves 48 for
  // the z's.
  EXPECT_EQ(Str(m.GetLastErrorLocation()), u"'" + std::u16string(48, u'z'));
}

TEST(CLayoutMarkup, BuildsTheTreeWithValuesAndLinks) {
  CLayoutMarkup m;
  ASSERT_TRUE(Load(m,
                   "<?xml version=\"1.0\"?>\n<!-- head -->\n"
                   "<Window size=\"10,20\" caption = \"0,0,0,30\">  lead "
                   "<!-- inside --><Label text=\"a\"/>\n"
                   "<VerticalLayout><Button/></VerticalLayout  >\n<?pi?></Window>"));
  CLayoutMarkupNode root = m.GetRoot();
  ASSERT_TRUE(root.IsValid());
  EXPECT_EQ(Str(root.GetName()), u"Window");
  // The comment ends the value, which keeps both leading spaces and the one after the word.
  EXPECT_EQ(Str(root.GetValue()), u"  lead ");  // text before the first child, spaces kept
  EXPECT_FALSE(root.GetSibling().IsValid());
  ASSERT_EQ(root.GetAttributeCount(), 2);
  EXPECT_EQ(Str(root.GetAttributeName(1)), u"caption");
  EXPECT_EQ(Str(root.GetAttributeValue(1)), u"0,0,0,30");

  CLayoutMarkupNode label = root.GetChild();
  EXPECT_EQ(Str(label.GetName()), u"Label");
  EXPECT_EQ(Str(label.GetValue()), u"");  // self-closing
  EXPECT_FALSE(label.HasChildren());
  CLayoutMarkupNode layout = label.GetSibling();
  EXPECT_EQ(Str(layout.GetName()), u"VerticalLayout");
  EXPECT_FALSE(layout.HasAttributes());
  EXPECT_EQ(Str(layout.GetChild().GetName()), u"Button");
  EXPECT_FALSE(layout.GetSibling().IsValid());
  EXPECT_FALSE(layout.GetChild().GetChild().IsValid());
}

TEST(CLayoutMarkup, DecodesTheFiveEntitiesOnly) {
  CLayoutMarkup m;
  ASSERT_TRUE(Load(m,
                   "<a v=\"&amp;&lt;&gt;&quot;&apos;|&#65;&foo;&amp\" w=\"2\">"
                   "x &amp; y&lt;&&gt;</a>"));
  CLayoutMarkupNode a = m.GetRoot();
  ASSERT_EQ(a.GetAttributeCount(), 2);
  // The numeric reference, the unknown name and the &amp without its semicolon stay exactly as
  // written.
  EXPECT_EQ(Str(a.GetAttributeValue(0)), u"&<>\"'|&#65;&foo;&amp");
  // The units the decoding freed do not shift the next attribute.
  EXPECT_EQ(Str(a.GetAttributeName(1)), u"w");
  EXPECT_EQ(Str(a.GetAttributeValue(1)), u"2");
  // In "&&gt;" the first ampersand starts no known entity and is kept, and the entity after it is
  // still decoded.
  EXPECT_EQ(Str(a.GetValue()), u"x & y<&>");
}

TEST(CLayoutMarkup, SeesSixtyFourAttributesOfSeventy) {
  for (int total : {64, 70}) {
    std::string doc = "<a";
    for (int i = 0; i < total; ++i)
      doc += " n" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    doc += "/>";
    CLayoutMarkup m;
    ASSERT_TRUE(Load(m, doc));
    CLayoutMarkupNode a = m.GetRoot();
    // With 70 attributes the document still loads, but the count stops at 64.
    EXPECT_EQ(a.GetAttributeCount(), 64) << total;
    EXPECT_EQ(Str(a.GetAttributeName(63)), u"n63");
    EXPECT_EQ(Str(a.GetAttributeValue(63)), u"63");
    // An index out of range on a valid node gives an empty string, while an invalid node gives
    // null, as checked at the end of this test.
    EXPECT_EQ(Str(a.GetAttributeValue(64)), u"");  // index equal to the count
    EXPECT_EQ(Str(a.GetAttributeName(-1)), u"");
    char16_t value[CLayoutMarkupNode::kValueUnits] = {};
    EXPECT_TRUE(a.GetAttributeValue(u"n63", value));
    EXPECT_EQ(Str(value), u"63");
    EXPECT_FALSE(a.GetAttributeValue(u"n64", value));  // beyond the 64th: not found by name
    // Fails only if looking up n6 succeeds with a value other than 6, as it would if a longer name
    // such as n63 were taken for it.
    EXPECT_FALSE(a.GetAttributeValue(u"n6", value) && Str(value) != u"6");
  }
  CLayoutMarkupNode invalid;
  EXPECT_EQ(invalid.GetAttributeValue(0), nullptr);
  EXPECT_EQ(invalid.GetName(), nullptr);
  EXPECT_EQ(invalid.GetAttributeCount(), 0);
}

TEST(CLayoutMarkup, LongValuesArriveCutTo499Units) {
  CLayoutMarkup m;
  ASSERT_TRUE(Load(m, "<a long=\"" + std::string(600, 'q') + "\" short=\"s\"/>"));
  CLayoutMarkupNode a = m.GetRoot();
  // Reading by index returns the full 600 units; only the copy into a caller's buffer is cut.
  EXPECT_EQ(Str(a.GetAttributeValue(0)), std::u16string(600, u'q'));
  char16_t value[CLayoutMarkupNode::kValueUnits];
  // The filler shows which units the call writes. The last one is set to NUL by hand, so the
  // string is bounded even if the call touches just the first 499 units.
  std::fill(std::begin(value), std::end(value), u'#');
  value[499] = u'\0';
  ASSERT_TRUE(a.GetAttributeValue(u"long", value));
  EXPECT_EQ(Str(value), std::u16string(499, u'q'));
  // A short value zero-fills the rest of the 499 units.
  ASSERT_TRUE(a.GetAttributeValue(u"short", value));
  EXPECT_EQ(Str(value), u"s");
  EXPECT_EQ(value[1], u'\0');
  EXPECT_EQ(value[498], u'\0');
  EXPECT_FALSE(a.GetAttributeValue(u"Short", value));  // names compare case-sensitively
}

TEST(CLayoutMarkup, ByteOrderMarkAndUnicodeText) {
  CLayoutMarkup m;
  ASSERT_TRUE(Load(m, "\xEF\xBB\xBF<窗口 标题=\"设置😀\">é\xFF</窗口>"));
  CLayoutMarkupNode root = m.GetRoot();
  EXPECT_EQ(Str(root.GetName()), u"窗口");
  EXPECT_EQ(Str(root.GetAttributeName(0)), u"标题");
  EXPECT_EQ(Str(root.GetAttributeValue(0)), u"设置😀");
  EXPECT_EQ(Str(root.GetValue()), u"é\uFFFD");  // a broken byte becomes U+FFFD
  // Without the whole mark the bytes are converted as they stand.
  for (const std::string doc : {"\xEF", "\xEF\xBB"}) {
    CLayoutMarkup short_doc;
    EXPECT_FALSE(Load(short_doc, doc));
    EXPECT_EQ(Str(short_doc.GetLastErrorMessage()), u"Expected start tag");
  }
}

TEST(CLayoutMarkup, DocumentsCutShortInsideTheRootOrItsChildrenLoad) {
  struct Case {
    const char* doc;
    bool loads;
  } cases[] = {
      {"", true},
      {" \r\n\t ", true},
      {"<!-- only a comment -->", true},
      {"<!-- never closed <a/>", true},  // swallows the rest
      {"<root", false},
      {"<root>", true},
      {"<root>text", true},
      {"<root><child>text", true},
      {"<root><child><grand>text", false},
      {"<root><child/>", true},
      {"<root></root></stray>", true},  // a stray end tag ends the document
      {"<a/><b/>", true},
  };
  // The table shows the rule: text may end inside the root or one of its children, but not one
  // level deeper, and a start tag that is itself cut off always fails here.
  for (const Case& c : cases) {
    CLayoutMarkup m;
    EXPECT_EQ(Load(m, c.doc), c.loads) << c.doc;
  }
  CLayoutMarkup m;
  ASSERT_TRUE(Load(m, "<root><child k=\"v\">te&amp;xt"));
  CLayoutMarkupNode root = m.GetRoot();
  EXPECT_EQ(Str(root.GetName()), u"root");  // names end where the start tag did
  EXPECT_EQ(Str(root.GetChild().GetName()), u"child");
  EXPECT_EQ(Str(root.GetChild().GetAttributeValue(0)), u"v");
  // The decoded text te&xt is five units long. This text has no end tag after it, so just those
  // units are compared.
  EXPECT_EQ(Str(root.GetChild().GetValue()).substr(0, 5), u"te&xt");

  CLayoutMarkup empty;
  ASSERT_TRUE(Load(empty, ""));
  EXPECT_FALSE(empty.GetRoot().IsValid());
  CLayoutMarkup siblings;
  ASSERT_TRUE(Load(siblings, "<a/><b/>"));
  // Two top-level elements are linked as siblings, and the root handle refers to the first of
  // them.
  EXPECT_EQ(Str(siblings.GetRoot().GetSibling().GetName()), u"b");
}

std::string Nested(int depth) {
  std::string doc;
  for (int i = 0; i < depth; ++i) doc += "<e>";
  for (int i = 0; i < depth; ++i) doc += "</e>";
  return doc;
}

TEST(CLayoutMarkup, NestingIsCappedAt256Levels) {
  CLayoutMarkup m;
  ASSERT_TRUE(Load(m, Nested(CLayoutMarkup::kMaxDepth)));
  int levels = 0;
  // Each element holds at most one child here, so following first children counts the levels.
  for (CLayoutMarkupNode n = m.GetRoot(); n.IsValid(); n = n.GetChild()) ++levels;
  EXPECT_EQ(levels, 256);
  EXPECT_FALSE(Load(m, Nested(CLayoutMarkup::kMaxDepth + 1)));
  EXPECT_EQ(Str(m.GetLastErrorMessage()), u"Elements nested too deeply");
  // A million levels fail as cleanly, without running the stack out.
  EXPECT_FALSE(Load(m, Nested(1000000)));
  EXPECT_EQ(Str(m.GetLastErrorMessage()), u"Elements nested too deeply");
  // The parser stays usable after a failure.
  ASSERT_TRUE(Load(m, "<ok/>"));
  EXPECT_EQ(Str(m.GetRoot().GetName()), u"ok");
  // A successful load also clears the message left by the failure before it.
  EXPECT_EQ(Str(m.GetLastErrorMessage()), u"");
}

TEST(CLayoutMarkup, GrowsTheElementArrayPastItsFirstBlock) {
  std::string doc = "<list>";
  for (int i = 0; i < 2000; ++i) doc += "<i n=\"" + std::to_string(i) + "\"/>";
  doc += "</list>";
  CLayoutMarkup m;
  ASSERT_TRUE(Load(m, doc));
  int count = 0;
  CLayoutMarkupNode last;
  // Siblings come in document order, so the last handle must carry 1999. A wrong link after the
  // array had grown would change the count or this value.
  for (CLayoutMarkupNode n = m.GetRoot().GetChild(); n.IsValid(); n = n.GetSibling()) {
    ++count;
    last = n;
  }
  EXPECT_EQ(count, 2000);
  EXPECT_EQ(Str(last.GetAttributeValue(0)), u"1999");
}

}  // namespace
}  // namespace UiLib
