// The XML subset behind layout and theme files. The document is widened from UTF-8 into a
// buffer the parser owns and parsed in place: names and values are cut out of that buffer by
// writing zero units into it, and elements are kept in one flat array linked by indexes.
// Nodes point back into the parser and stay valid while it lives.
#pragma once

#include <cstddef>
#include <cstdint>

namespace UiLib {

class CLayoutMarkup;

class CLayoutMarkupNode {
 public:
  static constexpr int kMaxAttributes = 64;
  // The size of the caller's buffer of GetAttributeValue by name.
  static constexpr int kValueUnits = 500;

  CLayoutMarkupNode() = default;

  // Every query of an invalid node gives null, false, 0 or an invalid node.
  bool IsValid() const { return owner_ != nullptr; }
  const char16_t* GetName() const;
  // The text between the start tag and the first child or the end tag, entities decoded.
  const char16_t* GetValue() const;
  CLayoutMarkupNode GetChild() const;
  CLayoutMarkupNode GetSibling() const;
  bool HasChildren() const;

  // Attributes past the 64th are invisible to every query.
  int GetAttributeCount();
  bool HasAttributes();
  // An index outside 0..count-1 gives the empty text (null only on an invalid node).
  const char16_t* GetAttributeName(int index);
  const char16_t* GetAttributeValue(int index);
  // Copies the value of the first attribute named exactly `name` into `value`, at most 499
  // units, zero-filling the rest of those units; unit 499 is left as the caller set it.
  // False when no attribute has that name.
  bool GetAttributeValue(const char16_t* name, char16_t (&value)[kValueUnits]);

 private:
  friend class CLayoutMarkup;
  CLayoutMarkupNode(CLayoutMarkup* owner, int position) : owner_(owner), position_(position) {}
  void MapAttributes();

  CLayoutMarkup* owner_ = nullptr;
  int position_ = 0;
  int attribute_count_ = 0;
  // An element without attributes is walked once, not at every query.
  bool mapped_ = false;
  uint32_t attributes_[kMaxAttributes][2] = {};  // (name, value) offsets into the text
};

class CLayoutMarkup {
 public:
  // Nesting beyond this many levels fails the parse instead of exhausting the stack.
  static constexpr int kMaxDepth = 256;
  static constexpr int kErrorUnits = 100;
  static constexpr int kLocationUnits = 50;

  CLayoutMarkup() = default;
  CLayoutMarkup(const CLayoutMarkup&) = delete;
  CLayoutMarkup& operator=(const CLayoutMarkup&) = delete;
  ~CLayoutMarkup();

  // Widens and parses a UTF-8 document; a leading byte order mark is skipped. On failure
  // the text and the elements are freed and the error texts say what went wrong.
  bool LoadFromMem(const char* bytes, size_t length);
  // The first element; an invalid node when the document has none.
  CLayoutMarkupNode GetRoot();

  const char16_t* GetLastErrorMessage() const { return error_message_; }
  const char16_t* GetLastErrorLocation() const { return error_location_; }

 private:
  friend class CLayoutMarkupNode;
  struct Element {
    uint32_t start;   // offset of the name
    uint32_t child;   // first child, 0 for none
    uint32_t next;    // next sibling, 0 for none
    uint32_t parent;  // 0 for a top-level element
    uint32_t data;    // offset of the text content
  };

  void Release();
  bool Parse();
  bool ParseContent(char16_t*& p, uint32_t parent, int depth);
  bool ParseAttributes(char16_t*& p);
  // Null when the array cannot grow.
  Element* ReserveElement(uint32_t* index);
  bool Fail(const char16_t* message, const char16_t* location);
  uint32_t Offset(const char16_t* p) const { return static_cast<uint32_t>(p - text_); }

  char16_t* text_ = nullptr;
  Element* elements_ = nullptr;
  uint32_t element_count_ = 0;
  uint32_t element_capacity_ = 0;
  char16_t error_message_[kErrorUnits] = {};
  char16_t error_location_[kLocationUnits] = {};
};

}  // namespace UiLib
