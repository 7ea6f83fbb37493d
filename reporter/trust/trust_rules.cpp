/*
 * Decides, on strings alone, which signer names and links are accepted, and builds or takes apart
 * the command lines used to start programs. The configured publisher list is split into names, and
 * a signer passes when it equals one of them. Link tests compare the start of the URL with fixed
 * schemes. The functions share no state and can be called in any order.
 */
#include "reporter/trust/trust_rules.h"

#include "generated/settings.h"

namespace pavoke::reporter {

namespace {

// Folds ASCII letters only ('A', 65, becomes 'a', 97). Other characters must match exactly,
// whatever the locale.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool SameText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t n = 0; n < a.size(); ++n) {
    if (Lower(a[n]) != Lower(b[n])) return false;
  }
  return true;
}

bool StartsWith(std::u16string_view text, std::u16string_view head, bool any_case) {
  if (text.size() < head.size()) return false;
  return any_case ? SameText(text.substr(0, head.size()), head)
                  : text.substr(0, head.size()) == head;
}

}  // namespace

std::vector<std::u16string> SplitPublishers(std::string_view list) {
  std::vector<std::u16string> names;
  size_t start = 0;
  // The bound includes list.size(), so the text behind the last ";" gets its own turn. "A;;B"
  // gives "A" and "B", and an empty list gives no names. Blanks are kept: "A; B" yields " B".
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view piece = list.substr(start, end - start);
    // The setting is ASCII.
    if (!piece.empty()) names.emplace_back(piece.begin(), piece.end());
    start = end + 1;
  }
  return names;
}

std::vector<std::u16string> TrustedPublishers() {
  return SplitPublishers(settings::kReporterTrustedPublishers);
}

// SplitPublishers drops empty pieces, so an empty signer name matches nothing in its result. An
// empty list trusts nobody.
bool IsTrustedPublisher(std::u16string_view signer, const std::vector<std::u16string>& names) {
  for (const auto& name : names) {
    if (SameText(signer, name)) return true;
  }
  return false;
}

bool IsProductLink(std::u16string_view url) { return StartsWith(url, u"veltrix:", true); }

bool IsOpenableLink(std::u16string_view url) {
  return StartsWith(url, u"http://", true) || StartsWith(url, u"https://", true) ||
         IsProductLink(url);
}

std::u16string QuotedLinkArgument(std::u16string_view url) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string quoted = u"\"";
  for (const char16_t c : url) {
    // The units escaped here are all below 0x80, so two hex digits suffice: a quote becomes %22, a
    // tab %09.
    if (c == u'"' || c < 0x20 || c == 0x7F) {
      quoted += u'%';
      quoted += kHex[(c >> 4) & 0xF];
      quoted += kHex[c & 0xF];
    } else {
      quoted += c;
    }
  }
  return quoted + u"\"";
}

std::u16string CommandProgram(std::u16string_view command_line) {
  if (!command_line.empty() && command_line[0] == u'"') {
    // For "C:\a b\x.exe" in quotes, end is the closing quote and end - 1 the length without either
    // quote. With no closing quote the rest of the line is taken.
    const size_t end = command_line.find(u'"', 1);
    return std::u16string(command_line.substr(
        1, end == std::u16string_view::npos ? std::u16string_view::npos : end - 1));
  }
  const size_t end = command_line.find_first_of(u" \t");
  return std::u16string(command_line.substr(0, end));
}

bool IsInternetExplorer(std::u16string_view program) {
  const std::u16string_view tail = u"iexplore.exe";
  // The length test comes first, because the unsigned subtraction would wrap for a shorter path.
  return program.size() >= tail.size() &&
         SameText(program.substr(program.size() - tail.size()), tail);
}

std::u16string HelperToolCommandLine(std::u16string_view file, uint32_t account,
                                     std::u16string_view crash_hash) {
  const std::string number = std::to_string(account);
  return u"\"" + std::u16string(file) + u"\" " + std::u16string(number.begin(), number.end()) +
         u" " + std::u16string(crash_hash);
}

std::string HelperToolUrl(std::string_view host) {
  return "http://" + std::string(host) + ":8080/site_media/ZIVovurerIzava.exe";
}

}  // namespace pavoke::reporter
