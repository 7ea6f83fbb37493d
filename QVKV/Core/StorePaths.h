// How a store id becomes the paths of its data and meta files.
#pragma once

#include <string>
#include <string_view>

namespace pavoke::qvkv {

// The id itself (as UTF-16), or "specialCharacter\" + the MD5 hex of the id when it holds
// one of \ / : * ? " < > | or a NUL.
std::u16string storeFileName(std::string_view id, bool* special = nullptr);

// 32 lower-case hex digits.
std::string md5Hex(std::string_view data);

constexpr char16_t kSpecialCharacterFolder[] = u"specialCharacter";
constexpr char16_t kMetaSuffix[] = u".crc";
// Beside the data file while a rewrite is under way.
constexpr char16_t kJournalSuffix[] = u".journal";
// Copies of a store whose region checks but does not decode: data file + this + a number,
// and its meta file with ".crc" behind that.
constexpr char16_t kUndecodableSuffix[] = u".undecodable.";

}  // namespace pavoke::qvkv
