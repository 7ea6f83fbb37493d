// Natively the tree comes from expat (the Debian TinyXML reads past the end of some inputs).
#include <expat.h>

#include <vector>

#include "reporter/common/xml_tree.h"

namespace pavoke::reporter {
namespace {

// An element whose end tag has not come yet. Its node is moved to the parent, or to the root, only
// when End pops it.
struct Frame {
  XmlNode node;
  bool had_child = false;
  bool kept = true;     // false beyond the depth limit
  std::string pending;  // character data before the first child
};

struct Builder {
  std::vector<Frame> stack;
  std::optional<XmlNode> root;
  bool in_cdata = false;
  // Set by StartCdata and cleared at each start and end tag, so it speaks for the pending text of
  // the innermost open element only.
  bool cdata_seen = false;
};

bool AllSpace(const std::string& text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

// Character data before any other child is the element's text; white space alone is not,
// unless it came in a CDATA section.
void SettleText(Builder& b) {
  // The stack must not be empty; Start, End and Comment each check that first.
  Frame& top = b.stack.back();
  if (top.had_child) return;
  if (!top.pending.empty() && (b.cdata_seen || !AllSpace(top.pending))) {
    top.node.text = top.pending;
    top.had_child = true;
  }
  top.pending.clear();
}

void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& b = *static_cast<Builder*>(data);
  // The root is set once the outermost element has closed, so a later element is not built.
  if (b.root.has_value()) return;
  if (!b.stack.empty()) {
    SettleText(b);
    b.stack.back().had_child = true;
  }
  b.cdata_seen = false;
  Frame frame;
  // The size is taken before the push: at 63 open elements the 64th level is still kept, at 64 the
  // next one is not. Elements below a dropped one inherit false.
  frame.kept =
      b.stack.empty() || (b.stack.back().kept && static_cast<int>(b.stack.size()) < kXmlMaxDepth);
  frame.node.name = name;
  // Expat passes names and values alternately and ends the array with a null pointer.
  for (int i = 0; attributes[i] != nullptr; i += 2) {
    frame.node.attributes.emplace_back(attributes[i], attributes[i + 1]);
  }
  // Dropped elements are pushed as well, so that every End pops the frame of its own Start.
  b.stack.push_back(std::move(frame));
}

void XMLCALL End(void* data, const XML_Char*) {
  auto& b = *static_cast<Builder*>(data);
  if (b.stack.empty()) return;
  SettleText(b);
  b.cdata_seen = false;
  Frame frame = std::move(b.stack.back());
  b.stack.pop_back();
  if (b.stack.empty()) {
    b.root = std::move(frame.node);
  } else if (frame.kept) {
    b.stack.back().node.children.push_back(std::move(frame.node));
  }
}

void XMLCALL Characters(void* data, const XML_Char* text, int length) {
  auto& b = *static_cast<Builder*>(data);
  if (b.stack.empty() || b.stack.back().had_child) return;
  // Expat may deliver one run of text in several calls, so the pieces are joined here and judged
  // later by SettleText.
  b.stack.back().pending.append(text, static_cast<size_t>(length));
}

void XMLCALL StartCdata(void* data) {
  auto& b = *static_cast<Builder*>(data);
  b.cdata_seen = true;
}
void XMLCALL EndCdata(void*) {}

void XMLCALL Comment(void* data, const XML_Char*) {
  auto& b = *static_cast<Builder*>(data);
  if (b.stack.empty()) return;
  SettleText(b);
  // A comment counts as the first child although it is not in the tree: in <a><!--x-->y</a> the
  // element gets no text.
  b.stack.back().had_child = true;
}

}  // namespace

std::optional<XmlNode> ParseXml(std::string_view utf8) {
  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (parser == nullptr) return std::nullopt;
  Builder builder;
  XML_SetUserData(parser, &builder);
  XML_SetElementHandler(parser, Start, End);
  XML_SetCharacterDataHandler(parser, Characters);
  XML_SetCdataSectionHandler(parser, StartCdata, EndCdata);
  XML_SetCommentHandler(parser, Comment);
  // XML_Parse takes the length as an int. The final 1 marks this as the whole input, which makes
  // an element still open at the end an error.
  const bool ok = utf8.size() <= 0x7FFFFFFF &&
                  XML_Parse(parser, utf8.data(), static_cast<int>(utf8.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  if (!ok) return std::nullopt;
  return builder.root;
}

}  // namespace pavoke::reporter
