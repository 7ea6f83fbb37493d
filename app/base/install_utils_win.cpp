/*
 * Reads the system clock, converts UTF-8, builds the installed DLL's version text and copies text
 * to the clipboard. The copy hands a global memory block over to the clipboard, and a failure
 * before that handover frees the block here.
 */
#include <cstring>
#include <vector>

#include "app/base/install_utils.h"
#include "app/base/log.h"
#include "app/base/qv_singleton.h"
#include "ime/base/product_paths.h"
#include "platform/win32.h"
#include "platform/utf.h"

namespace pavoke::app {

namespace {
// 1601-01-01 to 1970-01-01 in 100 ns units.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;
}  // namespace

uint64_t UnixTimeNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // Ticks are 100 ns, so 10,000,000 make one second and the division drops the fraction:
  // 116444736010000000 ticks give 1.
  return (ticks - kUnixEpochAsFileTime) / 10000000ull;
}

std::u16string Utf8ToWString(const std::string& text) {
  // Up to the first NUL, as a C string.
  return platform::Utf8ToUtf16(text.c_str());
}

ime::WideString GetInstalledVersion() {
  ime::WideString result;
  const ime::WideString path(ime::GetTipDllPath().c_str());
  if (path.IsBlank() || PathFileExistsW(path.c_str()) != 1) return result;
  const ime::FileVersion v = ime::GetFileVersion(path);
  result.Format(u"%d", static_cast<int>(v.major));
  result.AppendFormat(u".%d", static_cast<int>(v.minor));
  result.AppendFormat(u".%d", static_cast<int>(v.build));
  result.AppendFormat(u".%d", static_cast<int>(v.revision));
  return result;
}

TextViewTextCopyFeatureImpl* TextViewTextCopyFeatureImpl::getInstance() {
  return qvSingleton<TextViewTextCopyFeatureImpl>::getInstance();
}

void TextViewTextCopyFeatureImpl::OnCopy(std::u16string_view text) {
  // The block is filled before the clipboard opens, so it is held open only briefly.
  const size_t bytes = text.size() * sizeof(char16_t);
  // The extra unit holds the terminator that CF_UNICODETEXT needs and a string_view need not have;
  // "ab" takes 6 bytes. SetClipboardData requires movable memory.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes + sizeof(char16_t));
  void* locked = memory != nullptr ? GlobalLock(memory) : nullptr;
  if (locked == nullptr) {
    PV_LOG(kLogInfo, "ClipboardTools", "TextViewTextCopyFeatureImpl::OnCopy",
           "GlobalAlloc Failed!");
    if (memory != nullptr) GlobalFree(memory);
    return;
  }
  std::memset(locked, 0, bytes + sizeof(char16_t));
  if (bytes > 0) std::memcpy(locked, text.data(), bytes);
  GlobalUnlock(memory);
  if (!OpenClipboard(nullptr)) {
    GlobalFree(memory);
    return;
  }
  // The clipboard owns the block only once SetClipboardData accepted it.
  if (!EmptyClipboard() || SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
    GlobalFree(memory);
  }
  // Runs after success and failure alike, because other windows cannot open the clipboard while it
  // is held here.
  CloseClipboard();
}

}  // namespace pavoke::app
