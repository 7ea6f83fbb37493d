#include "app/update/update_info.h"

#include <utility>

#include <rapidjson/document.h>

namespace pavoke::app {

namespace {

using Object = rapidjson::Value::ConstObject;

void TakeString(const Object& o, const char* name, std::string* out) {
  auto it = o.FindMember(name);
  if (it != o.MemberEnd() && it->value.IsString()) {
    *out = std::string(it->value.GetString(), it->value.GetStringLength());
  }
}

void TakeWord(const Object& o, const char* name, uint32_t* out) {
  auto it = o.FindMember(name);
  if (it != o.MemberEnd() && it->value.IsUint()) *out = it->value.GetUint();
}

void TakeBool(const Object& o, const char* name, bool* out) {
  auto it = o.FindMember(name);
  if (it != o.MemberEnd() && it->value.IsBool()) *out = it->value.GetBool();
}

}  // namespace

std::optional<UpdateInfo> ParseUpdateOffer(std::string_view features) {
  rapidjson::Document outer;
  // Length-bounded: the reply's text need not be terminated where it ends.
  outer.Parse(features.data(), features.size());
  if (outer.HasParseError() || !outer.IsObject()) return std::nullopt;
  auto config = outer.FindMember("win_config");
  if (config == outer.MemberEnd() || !config->value.IsString()) return std::nullopt;

  rapidjson::Document inner;
  inner.Parse(config->value.GetString(), config->value.GetStringLength());
  if (inner.HasParseError() || !inner.IsObject()) return std::nullopt;
  auto version = inner.FindMember("version_new");
  if (version == inner.MemberEnd() || !version->value.IsObject()) return std::nullopt;

  UpdateInfo info;
  const Object v = std::as_const(version->value).GetObject();
  TakeString(v, "version_desc", &info.version_desc);
  TakeString(v, "version_joint", &info.version_joint);
  TakeWord(v, "FileVersionMSHigh", &info.FileVersionMSHigh);
  TakeWord(v, "FileVersionMSLow", &info.FileVersionMSLow);
  TakeWord(v, "FileVersionLSHigh", &info.FileVersionLSHigh);
  TakeWord(v, "FileVersionLSLow", &info.FileVersionLSLow);
  const Object top = std::as_const(inner).GetObject();
  TakeString(top, "update_desc", &info.update_desc);
  TakeString(top, "md5", &info.md5);
  TakeString(top, "url", &info.url);
  TakeBool(top, "need_force_remind", &info.need_force_remind);
  TakeBool(top, "need_reboot", &info.need_reboot);
  return info;
}

bool IsNewerVersion(const std::array<uint32_t, 4>& offered,
                    const std::array<uint32_t, 4>& installed) {
  return offered > installed;
}

}  // namespace pavoke::app
