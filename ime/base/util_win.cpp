/*
 * Implements Util with the Windows conversion calls, each made twice: first to learn the size,
 * then to convert. It defines the same members as util.cpp, so a program links only one of them.
 */
#include "ime/base/util.h"

#include <climits>
#include <vector>

#include "platform/win32.h"

namespace sorq {

int Util::WideToUtf8(const char16_t* text, std::string* out) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return 0;
  std::vector<char> buffer(size + 1);
  const int written =
      WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer.data(), size + 1, nullptr, nullptr);
  // With -1 as length the count includes the terminator, which is left out here: 7 written means 6
  // bytes of text.
  if (written > 0) out->assign(buffer.data(), written - 1);
  return written;
}

std::u16string Util::Utf8ToWide(std::string_view text) {
  // The system call takes an int length and rejects 0.
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (size <= 0) return {};
  std::u16string buffer(size + 1, u'\0');
  const int written = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, buffer.data(), size + 1);
  // Kept only when the count fits the buffer the first call asked for.
  if (written <= 0 || written > size + 1) return {};
  buffer.resize(written);
  return buffer;
}

}  // namespace sorq
