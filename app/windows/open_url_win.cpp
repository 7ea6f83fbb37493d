/*
 * Opens a web address in a browser, after checking that it is one. OpenUrl tries the program
 * registered for "http", then the shell's handler, then Internet Explorer.
 */
#include "app/windows/open_url.h"

#include "platform/win32.h"

#include <shlwapi.h>

namespace pavoke::app {

namespace {

// Folds ASCII capitals in the text but not in the prefix, so the prefix must be given in lower
// case.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// ShellExecuteW reports success with a value above 32; lower values are error codes.
bool Started(HINSTANCE result) { return reinterpret_cast<INT_PTR>(result) > 32; }

void OpenWithExplorer(const std::u16string& address) {
  ShellExecuteW(nullptr, u"open", u"iexplore.exe", address.c_str(), nullptr, SW_SHOWNORMAL);
}

}  // namespace

bool IsWebAddress(std::u16string_view address) {
  for (std::u16string_view scheme :
       {std::u16string_view(u"http://"), std::u16string_view(u"https://")}) {
    if (StartsWithNoCase(address, scheme) && address.size() > scheme.size()) return true;
  }
  return false;
}

bool OpenUrl(const std::u16string& address) {
  // Anything else handed to the shell could start a program or open a local file.
  if (!IsWebAddress(address)) return false;
  WCHAR browser[MAX_PATH] = {};
  DWORD length = MAX_PATH;
  if (FAILED(AssocQueryStringW(0, ASSOCSTR_EXECUTABLE, u"http", u"open", browser, &length))) {
    OpenWithExplorer(address);
    return true;
  }
  if (Started(ShellExecuteW(nullptr, u"open", browser, address.c_str(), nullptr, SW_SHOWNORMAL))) {
    return true;
  }
  if (Started(ShellExecuteW(nullptr, u"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL))) {
    return true;
  }
  OpenWithExplorer(address);
  return true;
}

}  // namespace pavoke::app
