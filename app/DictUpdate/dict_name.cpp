/*
 * Decides whether a dictionary name may become a folder name, and derives the key under which two
 * names count as one folder. The check reads the UTF-8 bytes, while the key is made of UTF-16
 * units that the platform's UpperCaseUnits converts.
 */
#include "app/DictUpdate/dict_name.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "app/DictUpdate/dict_name_p.h"
#include "ime/base/string_conv.h"

namespace pavoke::app {

namespace {

bool IsDeviceName(std::string base) {
  // Windows ignores blanks before the extension: "CON .txt" is the console too.
  while (!base.empty() && base.back() == ' ') base.pop_back();
  std::transform(base.begin(), base.end(), base.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (base == device) return true;
  }
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

}  // namespace

bool IsSafeDictName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Read as unsigned, so the bytes of a multi-byte character, 0x80 and up, are not negative and do
  // not count as control characters.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':') return false;
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  // Only the part before the first dot matters: "nul.tar.gz" is tested as "nul".
  return !IsDeviceName(name.substr(0, name.find('.')));
}

std::u16string DictNameKey(const std::string& name) {
  ime::ByteBuffer wide;
  const int32_t units = ime::Utf8ToWide(name.c_str(), &wide);
  if (units <= 0) return u"";
  std::u16string key(static_cast<const char16_t*>(wide.data()), static_cast<size_t>(units));
  detail::UpperCaseUnits(&key);
  return key;
}

}  // namespace pavoke::app
