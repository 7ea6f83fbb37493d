/*
 * Maps a store id to a relative file name; an id with characters a Windows file name cannot hold
 * is hashed and moved into a subfolder.
 */
#include "QVKV/Core/StorePaths.h"

#include <openssl/evp.h>

#include "platform/utf.h"

namespace pavoke::qvkv {

std::string md5Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0xF]);
  }
  return out;
}

std::u16string storeFileName(std::string_view id, bool* special) {
  // The explicit length 10 takes in the trailing NUL; built from the literal alone, the view would
  // end after the nine visible characters.
  constexpr std::string_view kReserved("\\/:*?\"<>|\0", 10);
  const bool needsDigest = id.find_first_of(kReserved) != std::string_view::npos;
  if (special) *special = needsDigest;
  if (!needsDigest) return platform::Utf8ToUtf16(id);
  std::u16string name = kSpecialCharacterFolder;
  name += u'\\';
  name += platform::Utf8ToUtf16(md5Hex(id));
  return name;
}

}  // namespace pavoke::qvkv
