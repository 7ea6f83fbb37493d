#include "app/update/update_info.h"

#include <map>

#include <rapidjson/reader.h>

namespace pavoke::app {

namespace {

// The offer sits two levels deep; nothing the back end sends legitimately comes near this.
// Deeper text is refused before the parser's recursion gets there.
constexpr int kMaxDepth = 64;

struct Member {
  enum Kind { kString, kUint, kBool, kObject, kOther } kind = kOther;
  std::string text;
  uint32_t number = 0;
  bool flag = false;
  size_t sent_bytes = 0;  // of a string, before any cut
};

// How much of a string member is kept: at most `max` bytes, cut at a character boundary when
// `cut`, else the member counts as of another type.
struct TextRule {
  size_t max;
  bool cut;
};
using TextRules = std::map<std::string, TextRule, std::less<>>;

// The longest prefix of at most `max` bytes that does not end inside a UTF-8 sequence (so
// its UTF-16 form does not end inside a surrogate pair either).
size_t CutPoint(const char* s, size_t length, size_t max) {
  if (length <= max) return length;
  size_t at = max;
  while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
  return at;
}

// Reads the first value of each member of the root object, and of the first object given as
// the root's member `nested`, as a DOM lookup would find them. The DOM itself is not built:
// its stack, like the reader's own, does pointer arithmetic on null before its first
// allocation, and this reader never touches either (strings are decoded in place).
class MemberReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, MemberReader> {
 public:
  // String members keep their text only where a rule names them.
  MemberReader(TextRules top_rules, const char* nested = "", TextRules nested_rules = {})
      : nested_(nested), top_rules_(std::move(top_rules)), nested_rules_(std::move(nested_rules)) {}

  bool root_is_object() const { return root_is_object_; }
  const Member* top(const char* name) const { return Find(top_, name); }
  const Member* nested(const char* name) const { return Find(nested_members_, name); }
  // Moves a top-level member's text out.
  std::string TakeTopText(const char* name) {
    auto it = top_.find(name);
    return it == top_.end() ? std::string() : std::move(it->second.text);
  }

  bool Null() { return Take({}); }
  bool Bool(bool b) { return Take({Member::kBool, {}, 0, b}); }
  bool Int(int i) { return i >= 0 ? Uint(static_cast<unsigned>(i)) : Take({}); }
  bool Uint(unsigned u) { return Take({Member::kUint, {}, u, false}); }
  bool String(const char* s, rapidjson::SizeType length, bool) {
    const TextRule* rule = RuleHere();
    if (rule == nullptr) return Take({Member::kString, {}, 0, false, length});
    if (length > rule->max && !rule->cut) return Take({});
    return Take(
        {Member::kString, std::string(s, CutPoint(s, length, rule->max)), 0, false, length});
  }
  bool Key(const char* s, rapidjson::SizeType length, bool) {
    key_.assign(s, length);
    return true;
  }
  bool StartObject() {
    if (depth_ == 0) root_is_object_ = true;
    const bool first = Put({Member::kObject, {}, 0, false});
    if (first && depth_ == 1 && !nested_.empty() && key_ == nested_) in_nested_ = true;
    return Enter();
  }
  bool EndObject(rapidjson::SizeType) { return Leave(); }
  bool StartArray() { return Take({}) && Enter(); }
  bool EndArray(rapidjson::SizeType) { return Leave(); }
  // Other numbers (negative beyond 32 bits, above 32 bits, fractions) are of another type.
  bool Default() { return Take({}); }

 private:
  static const Member* Find(const std::map<std::string, Member>& members, const char* name) {
    auto it = members.find(name);
    return it == members.end() ? nullptr : &it->second;
  }

  const TextRule* RuleHere() const {
    const TextRules* rules = nullptr;
    if (depth_ == 1 && root_is_object_) rules = &top_rules_;
    if (depth_ == 2 && in_nested_) rules = &nested_rules_;
    if (rules == nullptr) return nullptr;
    auto it = rules->find(key_);
    return it == rules->end() ? nullptr : &it->second;
  }

  // Records a value where it belongs; true when it was the member's first value.
  bool Put(Member value) {
    if (depth_ == 1 && root_is_object_) return top_.emplace(key_, std::move(value)).second;
    if (depth_ == 2 && in_nested_) return nested_members_.emplace(key_, std::move(value)).second;
    return false;
  }
  // A value goes on the parse either way.
  bool Take(Member value) {
    Put(std::move(value));
    return true;
  }
  bool Enter() { return ++depth_ <= kMaxDepth; }
  bool Leave() {
    if (--depth_ == 1) in_nested_ = false;
    return true;
  }

  const std::string nested_;
  const TextRules top_rules_;
  const TextRules nested_rules_;
  std::string key_;
  int depth_ = 0;
  bool root_is_object_ = false;
  bool in_nested_ = false;
  std::map<std::string, Member> top_;
  std::map<std::string, Member> nested_members_;
};

// Standard JSON only, decoded in place in `buffer`.
bool Read(std::string& buffer, MemberReader* handler) {
  rapidjson::InsituStringStream stream(buffer.data());
  rapidjson::Reader reader;
  return !reader.Parse<rapidjson::kParseInsituFlag>(stream, *handler).IsError() &&
         handler->root_is_object();
}

void TakeString(const Member* m, std::string* out) {
  if (m != nullptr && m->kind == Member::kString) *out = m->text;
}

void TakeWord(const Member* m, uint32_t* out) {
  if (m != nullptr && m->kind == Member::kUint) *out = m->number;
}

void TakeBool(const Member* m, bool* out) {
  if (m != nullptr && m->kind == Member::kBool) *out = m->flag;
}

}  // namespace

std::optional<UpdateInfo> ParseUpdateOffer(std::string_view features) {
  return ParseUpdateOffer(std::string(features));
}

std::optional<UpdateInfo> ParseUpdateOffer(std::string&& features, size_t* desc_bytes) {
  // The offer's own text is kept whole: it is parsed next and then dropped.
  MemberReader outer({{"win_config", {features.size(), false}}});
  if (!Read(features, &outer)) return std::nullopt;
  const Member* config = outer.top("win_config");
  if (config == nullptr || config->kind != Member::kString) return std::nullopt;

  MemberReader inner({{"update_desc", {kMaxUpdateDescBytes, true}},
                      {"md5", {kMaxUpdateMd5Bytes, false}},
                      {"url", {kMaxUpdateUrlBytes, false}}},
                     "version_new",
                     {{"version_desc", {kMaxVersionTextBytes, true}},
                      {"version_joint", {kMaxVersionTextBytes, true}}});
  std::string config_text = outer.TakeTopText("win_config");
  std::string().swap(features);  // only the inner text is needed from here on
  if (!Read(config_text, &inner)) return std::nullopt;
  const Member* version = inner.top("version_new");
  if (version == nullptr || version->kind != Member::kObject) return std::nullopt;

  UpdateInfo info;
  TakeString(inner.nested("version_desc"), &info.version_desc);
  TakeString(inner.nested("version_joint"), &info.version_joint);
  TakeWord(inner.nested("FileVersionMSHigh"), &info.FileVersionMSHigh);
  TakeWord(inner.nested("FileVersionMSLow"), &info.FileVersionMSLow);
  TakeWord(inner.nested("FileVersionLSHigh"), &info.FileVersionLSHigh);
  TakeWord(inner.nested("FileVersionLSLow"), &info.FileVersionLSLow);
  TakeString(inner.top("update_desc"), &info.update_desc);
  if (desc_bytes != nullptr) {
    const Member* desc = inner.top("update_desc");
    *desc_bytes = desc != nullptr && desc->kind == Member::kString ? desc->sent_bytes : 0;
  }
  TakeString(inner.top("md5"), &info.md5);
  TakeString(inner.top("url"), &info.url);
  TakeBool(inner.top("need_force_remind"), &info.need_force_remind);
  TakeBool(inner.top("need_reboot"), &info.need_reboot);
  return info;
}

bool IsNewerVersion(const std::array<uint32_t, 4>& offered,
                    const std::array<uint32_t, 4>& installed) {
  return offered > installed;
}

}  // namespace pavoke::app
