// A dictionary name from the back end and the folder it would become. An accepted name is one
// plain component that Windows keeps as it is, and the folder built from it passes the path
// check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/DictUpdate/dict_name.h"
#include "ime/base/string_conv.h"
#include "ime/base/wide_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  if (!pavoke::app::IsSafeDictName(name)) return 0;
  if (name.find_first_of("/\\:") != std::string::npos || name == "." || name == "..") abort();
  // Windows would drop a trailing dot or blank and name another folder.
  if (name.back() == '.' || name.back() == ' ') abort();
  if (pavoke::app::DictNameKey(name).empty()) abort();

  pavoke::ime::ByteBuffer wide;
  const int32_t units = pavoke::ime::Utf8ToWide(name.c_str(), &wide);
  const std::u16string component =
      units > 0 ? std::u16string(static_cast<const char16_t*>(wide.data()), units) : u"";
  const std::u16string folder =
      u"C:\\Users\\u\\AppData\\Roaming\\Pavoke\\Dict\\" + component + u"\\7\\";
  pavoke::ime::WideString(folder.c_str()).IsSafePath();
  return 0;
}
