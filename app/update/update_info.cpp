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
};

// Reads the first value of each member of the root object, and of the first object given as
// the root's member `nested`, as a DOM lookup would find them. The DOM itself is not built:
// its stack, like the reader's own, does pointer arithmetic on null before its first
// allocation, and this reader never touches either (strings are decoded in place).
class MemberReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, MemberReader> {
 public:
  explicit MemberReader(const char* nested = "") : nested_(nested) {}

  bool root_is_object() const { return root_is_object_; }
  const Member* top(const char* name) const { return Find(top_, name); }
  const Member* nested(const char* name) const { return Find(nested_members_, name); }

  bool Null() { return Take({}); }
  bool Bool(bool b) { return Take({Member::kBool, {}, 0, b}); }
  bool Int(int i) { return i >= 0 ? Uint(static_cast<unsigned>(i)) : Take({}); }
  bool Uint(unsigned u) { return Take({Member::kUint, {}, u, false}); }
  bool String(const char* s, rapidjson::SizeType length, bool) {
    return Take({Member::kString, std::string(s, length), 0, false});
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
  std::string key_;
  int depth_ = 0;
  bool root_is_object_ = false;
  bool in_nested_ = false;
  std::map<std::string, Member> top_;
  std::map<std::string, Member> nested_members_;
};

// Standard JSON only; the text is parsed in a copy of its own (the decoding is in place).
bool Read(std::string_view text, MemberReader* handler) {
  std::string buffer(text);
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
  MemberReader outer;
  if (!Read(features, &outer)) return std::nullopt;
  const Member* config = outer.top("win_config");
  if (config == nullptr || config->kind != Member::kString) return std::nullopt;

  MemberReader inner("version_new");
  if (!Read(config->text, &inner)) return std::nullopt;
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
