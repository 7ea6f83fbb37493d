#include "ui/UiLib/Core/base/layout_markup.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/UiLib/Core/base/ui_memory.h"
#include "platform/utf.h"

namespace UiLib {

namespace {

bool IsSpace(char16_t u) { return u >= 1 && u <= 32; }

void SkipSpace(char16_t*& p) {
  while (IsSpace(*p)) p = detail::CharNext(p);
}

bool IsNameChar(char16_t u) { return detail::IsAlnum(u) || u == u'_' || u == u':'; }

void SkipName(char16_t*& p) {
  while (IsNameChar(*p)) p = detail::CharNext(p);
}

// Copies up to `size - 1` units of `text` and terminates; null text copies nothing.
void CopyBounded(char16_t* out, size_t size, const char16_t* text) {
  size_t n = 0;
  if (text != nullptr) {
    for (; n + 1 < size && text[n] != u'\0'; ++n) out[n] = text[n];
  }
  out[n] = u'\0';
}

// `literal` must stand at p, the zero unit of the text counting as a mismatch.
bool StartsWith(const char16_t* p, const char16_t* literal) {
  for (; *literal != u'\0'; ++p, ++literal) {
    if (*p != *literal) return false;
  }
  return true;
}

bool SameText(const char16_t* a, const char16_t* b) {
  while (*a != u'\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// The cursor stands after '&'. A known entity is decoded and consumed; anything else gives
// a literal '&' and consumes nothing.
void DecodeEntity(char16_t*& p, char16_t*& dest) {
  static constexpr struct {
    const char16_t* name;
    char16_t unit;
  } kEntities[] = {
      {u"amp;", u'&'}, {u"lt;", u'<'}, {u"gt;", u'>'}, {u"quot;", u'"'}, {u"apos;", u'\''}};
  for (const auto& e : kEntities) {
    if (StartsWith(p, e.name)) {
      *dest++ = e.unit;
      p += std::char_traits<char16_t>::length(e.name);
      return;
    }
  }
  *dest++ = u'&';
}

// Copies characters from p down to dest until `end` or the end of the text, decoding
// entities, then blanks the units the decoding freed so that the attribute map can walk
// over them. The destination never passes the cursor.
void ParseData(char16_t*& p, char16_t*& dest, char16_t end) {
  while (*p != u'\0' && *p != end) {
    while (*p == u'&') {
      ++p;
      DecodeEntity(p, dest);
    }
    if (*p == end || *p == u'\0') break;
    const char16_t* next = detail::CharNext(p);
    while (p < next) *dest++ = *p++;
  }
  for (char16_t* q = dest; q < p; ++q) *q = u' ';
}

}  // namespace

CLayoutMarkup::~CLayoutMarkup() { Release(); }

void CLayoutMarkup::Release() {
  std::free(text_);
  std::free(elements_);
  text_ = nullptr;
  elements_ = nullptr;
  element_count_ = 0;
  element_capacity_ = 0;
}

bool CLayoutMarkup::LoadFromMem(const char* bytes, size_t length) {
  if (bytes == nullptr) length = 0;
  if (length >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
    bytes += 3;
    length -= 3;
  }
  // Offsets into the text are 32-bit, and the platform's converter takes an int length.
  if (length > static_cast<size_t>(INT32_MAX)) {
    Release();
    return false;
  }
  const std::u16string wide = pavoke::platform::Utf8ToUtf16(std::string_view(bytes, length));
  const size_t units = wide.size();
  void* block = ReallocOrAlloc(text_, (units + 1) * sizeof(char16_t));
  if (block == nullptr) {
    Release();
    return false;
  }
  text_ = static_cast<char16_t*>(block);
  std::memcpy(text_, wide.data(), units * sizeof(char16_t));
  text_[units] = u'\0';
  if (!Parse()) {
    Release();
    return false;
  }
  return true;
}

CLayoutMarkupNode CLayoutMarkup::GetRoot() {
  if (element_count_ < 2) return CLayoutMarkupNode();
  return CLayoutMarkupNode(this, 1);
}

bool CLayoutMarkup::Fail(const char16_t* message, const char16_t* location) {
  CopyBounded(error_message_, kErrorUnits, message);
  CopyBounded(error_location_, kLocationUnits, location);
  return false;
}

CLayoutMarkup::Element* CLayoutMarkup::ReserveElement(uint32_t* index) {
  if (element_count_ == element_capacity_) {
    const uint64_t capacity =
        static_cast<uint64_t>(element_capacity_) + element_capacity_ / 2 + 500;
    if (capacity > UINT32_MAX) return nullptr;
    void* block = ReallocOrAlloc(elements_, static_cast<size_t>(capacity) * sizeof(Element));
    if (block == nullptr) return nullptr;
    elements_ = static_cast<Element*>(block);
    element_capacity_ = static_cast<uint32_t>(capacity);
  }
  *index = element_count_++;
  Element* e = &elements_[*index];
  *e = Element{0, 0, 0, 0, 0};
  return e;
}

bool CLayoutMarkup::Parse() {
  element_count_ = 0;
  std::memset(error_message_, 0, sizeof(error_message_));
  std::memset(error_location_, 0, sizeof(error_location_));
  uint32_t none;
  if (ReserveElement(&none) == nullptr) return Fail(u"Out of memory", nullptr);
  char16_t* p = text_;
  return ParseContent(p, 0, 1);
}

// One level of elements under `parent`; `depth` is the nesting level of those elements.
bool CLayoutMarkup::ParseContent(char16_t*& p, uint32_t parent, int depth) {
  if (depth > kMaxDepth) return Fail(u"Elements nested too deeply", p);
  uint32_t previous = 0;
  SkipSpace(p);
  for (;;) {
    // A document may end inside the root or one of its children.
    if (*p == u'\0' && parent <= 1) return true;
    SkipSpace(p);
    if (*p != u'<') return Fail(u"Expected start tag", p);
    // The end tag belongs to the caller; at the top a stray one ends the document.
    if (p[1] == u'/') return true;
    *p++ = u'\0';
    SkipSpace(p);
    if (*p == u'!' || *p == u'?') {
      // Comments, declarations and processing instructions leave no element.
      const char16_t close = *p == u'!' ? u'-' : u'?';
      while (*p != u'\0' && !(p[0] == close && p[1] == u'>')) ++p;
      if (*p != u'\0') {
        p += 2;
        SkipSpace(p);
      }
      continue;
    }
    SkipSpace(p);
    uint32_t index;
    Element* e = ReserveElement(&index);
    if (e == nullptr) return Fail(u"Out of memory", p);
    e->start = Offset(p);
    e->parent = parent;
    if (previous != 0) {
      elements_[previous].next = index;
    } else if (parent != 0) {
      elements_[parent].child = index;
    }
    previous = index;

    char16_t* const name = p;
    SkipName(p);
    char16_t* const name_end = p;
    if (*p == u'\0') return Fail(u"Error parsing element name", p);
    if (!ParseAttributes(p)) return false;
    SkipSpace(p);
    if (p[0] == u'/' && p[1] == u'>') {
      elements_[index].data = Offset(p);
      *p = u'\0';
      p += 2;
      // The name ends here at the latest, also when the document is cut short below.
      *name_end = u'\0';
    } else {
      if (*p != u'>') return Fail(u"Expected start-tag closing", p);
      ++p;
      *name_end = u'\0';
      elements_[index].data = Offset(p);
      char16_t* dest = p;
      ParseData(p, dest, u'<');
      if (*p == u'\0' && parent <= 1) return true;
      if (*p != u'<') return Fail(u"Expected end-tag start", p);
      if (p[1] != u'/' && !ParseContent(p, index, depth + 1)) return false;
      if (p[0] == u'<' && p[1] == u'/') {
        *dest = u'\0';
        *p = u'\0';
        p += 2;
        SkipSpace(p);
        // Stops at the first difference, so the text's end is never passed.
        const size_t length = static_cast<size_t>(name_end - name);
        for (size_t i = 0; i < length; ++i) {
          if (p[i] != name[i]) return Fail(u"Unmatched closing tag", p);
        }
        p += length;
        SkipSpace(p);
        if (*p != u'>') return Fail(u"Unmatched closing tag", *p == u'\0' ? p : p + 1);
        ++p;
      }
    }
    SkipSpace(p);
  }
}

bool CLayoutMarkup::ParseAttributes(char16_t*& p) {
  if ((p[0] == u'/' && p[1] == u'>') || p[0] == u'>') return true;
  *p++ = u'\0';
  SkipSpace(p);
  while (*p != u'\0' && *p != u'/' && *p != u'>') {
    SkipName(p);
    char16_t* const name_end = p;
    SkipSpace(p);
    if (*p != u'=') return Fail(u"Error while parsing attributes", p);
    *p = u' ';
    *name_end = u'\0';
    ++p;
    SkipSpace(p);
    // Apostrophes do not delimit values.
    if (*p != u'"') return Fail(u"Expected attribute value", p);
    ++p;
    char16_t* dest = p;
    ParseData(p, dest, u'"');
    if (*p == u'\0') return Fail(u"Error while parsing attribute string", p);
    *dest = u'\0';
    if (dest != p) *p = u' ';
    ++p;
    SkipSpace(p);
  }
  return true;
}

const char16_t* CLayoutMarkupNode::GetName() const {
  if (!IsValid()) return nullptr;
  return owner_->text_ + owner_->elements_[position_].start;
}

const char16_t* CLayoutMarkupNode::GetValue() const {
  if (!IsValid()) return nullptr;
  return owner_->text_ + owner_->elements_[position_].data;
}

CLayoutMarkupNode CLayoutMarkupNode::GetChild() const {
  if (!IsValid()) return CLayoutMarkupNode();
  const uint32_t child = owner_->elements_[position_].child;
  return child == 0 ? CLayoutMarkupNode() : CLayoutMarkupNode(owner_, static_cast<int>(child));
}

CLayoutMarkupNode CLayoutMarkupNode::GetSibling() const {
  if (!IsValid()) return CLayoutMarkupNode();
  const uint32_t next = owner_->elements_[position_].next;
  return next == 0 ? CLayoutMarkupNode() : CLayoutMarkupNode(owner_, static_cast<int>(next));
}

bool CLayoutMarkupNode::HasChildren() const {
  return IsValid() && owner_->elements_[position_].child != 0;
}

// Walks the start tag as the parse left it: name\0, then per attribute name\0, blanks, a
// quote and value\0. Every step stays before the element's data.
void CLayoutMarkupNode::MapAttributes() {
  const char16_t* text = owner_->text_;
  const CLayoutMarkup::Element& e = owner_->elements_[position_];
  const uint32_t end = e.data;
  uint32_t p = e.start;
  while (p < end && text[p] != u'\0') ++p;
  ++p;
  attribute_count_ = 0;
  mapped_ = true;
  while (p < end) {
    while (p < end && IsSpace(text[p])) ++p;
    if (p >= end) break;
    const uint32_t name = p;
    while (p < end && text[p] != u'\0') ++p;
    ++p;
    while (p < end && IsSpace(text[p])) ++p;
    if (p >= end || text[p] != u'"') break;
    attributes_[attribute_count_][0] = name;
    attributes_[attribute_count_][1] = p + 1;
    if (++attribute_count_ == kMaxAttributes) break;
    ++p;
    while (p < end && text[p] != u'\0') ++p;
    ++p;
  }
}

int CLayoutMarkupNode::GetAttributeCount() {
  if (!IsValid()) return 0;
  if (!mapped_) MapAttributes();
  return attribute_count_;
}

bool CLayoutMarkupNode::HasAttributes() { return GetAttributeCount() > 0; }

const char16_t* CLayoutMarkupNode::GetAttributeName(int index) {
  if (!IsValid()) return nullptr;
  if (index < 0 || index >= GetAttributeCount()) return u"";
  return owner_->text_ + attributes_[index][0];
}

const char16_t* CLayoutMarkupNode::GetAttributeValue(int index) {
  if (!IsValid()) return nullptr;
  if (index < 0 || index >= GetAttributeCount()) return u"";
  return owner_->text_ + attributes_[index][1];
}

bool CLayoutMarkupNode::GetAttributeValue(const char16_t* name, char16_t (&value)[kValueUnits]) {
  if (!IsValid() || name == nullptr) return false;
  const int count = GetAttributeCount();
  for (int i = 0; i < count; ++i) {
    if (!SameText(name, owner_->text_ + attributes_[i][0])) continue;
    const char16_t* v = owner_->text_ + attributes_[i][1];
    int n = 0;
    for (; n < kValueUnits - 1 && v[n] != u'\0'; ++n) value[n] = v[n];
    for (; n < kValueUnits - 1; ++n) value[n] = u'\0';
    return true;
  }
  return false;
}

}  // namespace UiLib
