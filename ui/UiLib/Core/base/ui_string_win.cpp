/*
 * Fills a string from printf-style patterns and from the module's string table. Format measures
 * the text with the C run time, then writes it into a buffer of just that size; SmallFormat goes
 * through wvsprintfW with a fixed buffer and cuts the text to the inline storage. LoadString
 * searches the UI's resource language first and falls back to LoadStringW.
 */
#include <cstdint>
#include <vector>

#include "ui/UiLib/Core/base/detail/system_function_win.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/base/ui_string.h"

namespace UiLib {

namespace {

// The C run time's wide formatters work on 16-bit units and take the Windows va_list.
using MeasureFn = int(__cdecl*)(const char16_t*, __ms_va_list);
using FormatFn = int(__cdecl*)(char16_t*, size_t, const char16_t*, __ms_va_list);

struct WideFormatters {
  MeasureFn measure = detail::SystemFunction<MeasureFn>(u"msvcrt.dll", "_vscwprintf");
  FormatFn format = detail::SystemFunction<FormatFn>(u"msvcrt.dll", "_vsnwprintf");
};

// The two functions are looked up once, on the first call; a failed lookup stays null and makes
// Format return -1.
const WideFormatters& Formatters() {
  static const WideFormatters formatters;
  return formatters;
}

// wvsprintfW never writes more than 1,024 units and a terminator.
constexpr size_t kWvsprintfUnits = 1025;

}  // namespace

int __cdecl CUiString::Format(const char16_t* format, ...) {
  const WideFormatters& crt = Formatters();
  if (crt.measure == nullptr || crt.format == nullptr || format == nullptr) return -1;
  __ms_va_list args;
  __ms_va_start(args, format);
  __ms_va_list again;
  // Measuring consumes args, so the writing pass needs its own copy.
  __ms_va_copy(again, args);
  const int length = crt.measure(format, args);
  int written = -1;
  if (length >= 0) {
    std::vector<char16_t> buffer(static_cast<size_t>(length) + 1, u'\0');
    written = crt.format(buffer.data(), buffer.size(), format, again);
    // The string is replaced only after a successful write; on failure it keeps its old text.
    if (written >= 0) Assign(buffer.data(), written);
  }
  __ms_va_end(again);
  __ms_va_end(args);
  return written;
}

int __cdecl CUiString::SmallFormat(const char16_t* format, ...) {
  const CUiString pattern(format);
  std::vector<char16_t> buffer(kWvsprintfUnits, u'\0');
  __ms_va_list args;
  __ms_va_start(args, format);
  const int count = wvsprintfW(buffer.data(), pattern.GetData(), args);
  __ms_va_end(args);
  // The result lives in 64 units: at most 63 of text.
  Assign(buffer.data(), kInlineUnits - 1);
  return count;
}

bool CUiString::LoadString(uint32_t id) {
  HINSTANCE instance = CPaintManagerUI::GetInstance();
  // String tables come in blocks of 16 numbered from 1: id 35 is entry 3 of block 3.
  const auto block_number = static_cast<uint16_t>(id / 16 + 1);
  HRSRC found = FindResourceExW(instance, reinterpret_cast<LPCWSTR>(RT_STRING),
                                MAKEINTRESOURCEW(block_number),
                                static_cast<WORD>(CPaintManagerUI::GetResourceLanguage()));
  if (found != nullptr) {
    HGLOBAL loaded = LoadResource(instance, found);
    const auto* units = static_cast<const uint16_t*>(LockResource(loaded));
    const size_t total = SizeofResource(instance, found) / sizeof(uint16_t);
    if (units != nullptr) {
      size_t pos = 0;
      // An entry is a length followed by that many units, so lengths 2 and 0 move pos from 0 to 3
      // to 4.
      for (uint32_t skip = id % 16; skip > 0 && pos < total; --skip) pos += 1 + units[pos];
      if (pos < total) {
        const size_t length = units[pos];
        // An empty entry, or one running past the block, is left to the fallback.
        if (length != 0 && pos + 1 + length <= total) {
          Assign(reinterpret_cast<const char16_t*>(units + pos + 1), static_cast<int>(length));
          return true;
        }
      }
    }
  }
  // Zero as the buffer size hands back a pointer into the resource itself.
  const char16_t* text = nullptr;
  const int length = LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return false;
  // Resource strings carry no terminator of their own, so the length must be passed.
  Assign(text, length);
  return true;
}

}  // namespace UiLib
