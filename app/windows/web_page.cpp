/*
 * Judges an address by its text alone: the scheme first, then forbidden characters, then whether a
 * host begins right after the scheme.
 */
#include "app/windows/web_page.h"

namespace pavoke::app {

namespace {

// Only the text is folded, and only A to Z, so the prefix must be given in lower case.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsWebPageAddress(std::u16string_view address) {
  size_t scheme = 0;
  if (StartsWithNoCase(address, u"https://")) {
    scheme = 8;
  } else if (StartsWithNoCase(address, u"http://")) {
    scheme = 7;
  } else {
    return false;
  }
  for (char16_t c : address) {
    if (c <= u' ' || c == 0x7F) return false;
  }
  // A host: something before any path, query or fragment.
  return address.size() > scheme && address[scheme] != u'/' && address[scheme] != u'?' &&
         address[scheme] != u'#';
}

}  // namespace pavoke::app
