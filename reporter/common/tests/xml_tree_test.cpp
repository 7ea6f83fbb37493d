/*
 * Checks the tree ParseXml builds from a document, the texts it refuses and how it treats deep
 * nesting. An absent result means there was no well-formed root element.
 */
#include "reporter/common/xml_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace pavoke::reporter {
namespace {

// The same cases for expat (native) and XmlLite (under Wine).
TEST(XmlTree, GivesTheFirstElementWithAttributesTextsAndChildren) {
  const auto root = ParseXml(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<config a=\"1\" b=\"&lt;x&gt;\">\n"
      "  <item id=\"BR_OK\">\xE7\xA1\xAE\xE5\xAE\x9A</item>\n"
      "  <empty/>\n"
      "  <cdata><![CDATA[a<b]]></cdata>\n"
      "  <nested><inner>t</inner>after</nested>\n"
      "</config>");
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->name, "config");
  ASSERT_EQ(root->attributes.size(), 2u);
  // The entities arrive decoded. The test for "c" below shows that an absent attribute gives a
  // null pointer, so callers must check before they read through it.
  EXPECT_EQ(*root->Attribute("b"), "<x>");
  EXPECT_EQ(root->Attribute("c"), nullptr);
  ASSERT_EQ(root->children.size(), 4u);
  EXPECT_EQ(*root->children[0].Attribute("id"), "BR_OK");
  EXPECT_EQ(root->children[0].text, "\xE7\xA1\xAE\xE5\xAE\x9A");
  EXPECT_EQ(root->children[1].name, "empty");
  // An element without text has no value at all, which is different from an empty string.
  EXPECT_FALSE(root->children[1].text.has_value());
  EXPECT_EQ(root->children[2].text, "a<b");
  // The "after" that follows the child is therefore not kept anywhere.
  EXPECT_FALSE(root->children[3].text.has_value());  // its first child is an element
  ASSERT_EQ(root->children[3].children.size(), 1u);
  EXPECT_EQ(root->children[3].children[0].text, "t");
}

TEST(XmlTree, RefusesTextsWithoutAWellFormedElement) {
  for (const char* text : {"", "   ", "just text", "<a><b></a>", "<a", "<!-- only -->"}) {
    EXPECT_FALSE(ParseXml(text).has_value()) << text;
  }
}

TEST(XmlTree, LeavesOutElementsBeyondTheDepthLimit) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "<e>";
  for (int i = 0; i < 200; ++i) text += "</e>";
  const auto root = ParseXml(text);
  // Nesting beyond the limit is not an error: the parse succeeds and the deeper elements are
  // missing.
  ASSERT_TRUE(root.has_value());
  // Counting starts at 1 because the root is a level itself. The walk can reach kXmlMaxDepth as
  // long as that is not above the 200 levels written.
  int depth = 1;
  for (const XmlNode* n = &*root; !n->children.empty(); n = &n->children[0]) ++depth;
  EXPECT_EQ(depth, kXmlMaxDepth);
}

}  // namespace
}  // namespace pavoke::reporter
