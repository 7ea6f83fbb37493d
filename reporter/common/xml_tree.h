// The reporter's one XML reader: the document's first element as a small tree, from expat
// natively and from the system's XmlLite in the Windows builds. Names, attributes and texts
// are UTF-8 as the document has them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pavoke::reporter {

struct XmlNode {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  // The element's first child when that is text (or CDATA), as TinyXML's GetText gives it.
  std::optional<std::string> text;
  std::vector<XmlNode> children;

  const std::string* Attribute(std::string_view attribute) const {
    for (const auto& [key, value] : attributes) {
      if (key == attribute) return &value;
    }
    return nullptr;
  }
};

// Elements nested deeper than this are left out of the tree.
inline constexpr int kXmlMaxDepth = 64;

// The first element of the document; nothing when the text holds no element or a malformed
// one. (Wine's XmlLite takes a document cut off inside its root as closed there.)
std::optional<XmlNode> ParseXml(std::string_view utf8);

}  // namespace pavoke::reporter
