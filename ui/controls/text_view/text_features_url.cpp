// The web-address search. It finds what this expression finds with ECMAScript's
// backtracking rules, searched left to right without overlap:
//
//   ((((http|https|ftp)\://)|(mailto\:)|(www\.))?
//    ([a-zA-Z0-9\.\-]+(\:[a-zA-Z0-9\.&amp;%\$\-]+)*@)*
//    (<IPv4>|localhost|([a-zA-Z0-9\-]+\.)*[a-zA-Z0-9\-]+\.(com|edu|...|museum|[a-zA-Z]{2,9}))
//    (\:[0-9]+)*(/+[\*a-zA-Z0-9:\.\,\!\?\(\)\'\\\+&amp;@%\$#\=~_\-]+)*/?)
//   |(mp\://[0-9a-zA-Z]+)
//
// ("&amp;" stands as written: '&' and ';' are in those classes). A backtracking engine needs
// time quadratic in a long run of labels and recursion as deep as the text; here one pass
// from the right computes, for every position, where the deepest user-info chain and the
// deepest label chain that still end in a host end, so each start is decided in constant
// time. Why that is exact: every repetition above can only stop where its character class
// does (a label before '.', user info before ':' or '@'), so each greedy loop has one way
// per count, and the engine's first success is the largest count that leads to a host;
// after the host everything may match empty, so the port, path and '/' are plain greedy.
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/controls/text_view/text_features.h"

namespace UiLib {

namespace {

constexpr uint32_t kNone = UINT32_MAX;

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAlnum(char16_t c) { return IsLetter(c) || IsDigit(c); }
bool IsLabelChar(char16_t c) { return IsAlnum(c) || c == u'-'; }
bool IsUserChar(char16_t c) { return IsAlnum(c) || c == u'.' || c == u'-'; }
bool IsPasswordChar(char16_t c) {
  switch (c) {
    case u'.':
    case u'&':
    case u';':
    case u'%':
    case u'$':
    case u'-':
      return true;
    default:
      return IsAlnum(c);
  }
}
bool IsPathChar(char16_t c) {
  switch (c) {
    case u'*':
    case u':':
    case u'.':
    case u',':
    case u'!':
    case u'?':
    case u'(':
    case u')':
    case u'\'':
    case u'\\':
    case u'+':
    case u'&':
    case u';':
    case u'@':
    case u'%':
    case u'$':
    case u'#':
    case u'=':
    case u'~':
    case u'_':
    case u'-':
      return true;
    default:
      return IsAlnum(c);
  }
}

class UrlScanner {
 public:
  UrlScanner(const char16_t* text, uint32_t length)
      : t_(text),
        n_(length),
        // Every entry is written below before it is read; no zero fill of three arrays as
        // long as the text.
        colon_(std::make_unique_for_overwrite<uint32_t[]>(size_t{n_} + 1)),
        domain_(std::make_unique_for_overwrite<uint32_t[]>(size_t{n_} + 1)),
        user_(std::make_unique_for_overwrite<uint32_t[]>(size_t{n_} + 1)) {
    colon_[n_] = n_;
    domain_[n_] = kNone;
    user_[n_] = kNone;
    uint32_t label_end = kNone, user_end = kNone, password_end = kNone;  // runs from p + 1
    for (uint32_t p = n_; p-- > 0;) {
      const char16_t c = t_[p];
      // ":password" repeated from p, through the password run starting at p + 1.
      colon_[p] = (c == u':' && password_end != kNone) ? colon_[password_end] : p;
      label_end = IsLabelChar(c) ? (label_end != kNone ? label_end : p + 1) : kNone;
      user_end = IsUserChar(c) ? (user_end != kNone ? user_end : p + 1) : kNone;
      password_end = IsPasswordChar(c) ? (password_end != kNone ? password_end : p + 1) : kNone;

      domain_[p] = kNone;
      if (label_end != kNone && p + 1 < label_end) {
        domain_[p] = domain_[p + 1];  // the same label run ends the same way
      } else if (label_end != kNone && label_end < n_ && t_[label_end] == u'.') {
        const uint32_t next = label_end + 1;
        if (next < n_ && IsLabelChar(t_[next])) domain_[p] = domain_[next];
        if (domain_[p] == kNone) {
          const uint32_t tld = TldLength(next);
          if (tld > 0) domain_[p] = next + tld;
        }
      }

      uint32_t after_user = kNone;
      if (user_end != kNone) {
        const uint32_t y = colon_[user_end];
        if (y < n_ && t_[y] == u'@') after_user = y + 1;
      }
      user_[p] = after_user != kNone ? user_[after_user] : kNone;
      if (user_[p] == kNone) user_[p] = Host(p);
    }
  }

  // The end of the match that starts exactly at s, or kNone.
  uint32_t Match(uint32_t s) const {
    static constexpr std::u16string_view kPrefixes[] = {u"http://", u"https://", u"ftp://",
                                                        u"mailto:", u"www."};
    for (std::u16string_view prefix : kPrefixes) {
      if (t_[s] == prefix[0] && StartsWith(s, prefix) && user_[s + prefix.size()] != kNone) {
        return Tail(user_[s + prefix.size()]);
      }
    }
    if (user_[s] != kNone) return Tail(user_[s]);
    if (StartsWith(s, u"mp://") && s + 5 < n_ && IsAlnum(t_[s + 5])) {
      uint32_t e = s + 5;
      while (e < n_ && IsAlnum(t_[e])) ++e;
      return e;
    }
    return kNone;
  }

 private:
  bool StartsWith(uint32_t p, std::u16string_view word) const {
    return n_ - p >= word.size() && std::u16string_view(t_ + p, word.size()) == word;
  }

  // The first alternative of the top-level domain that matches at p: a listed word, else
  // two to nine letters (greedy); 0 when none does.
  uint32_t TldLength(uint32_t p) const {
    static constexpr std::u16string_view kWords[] = {
        u"com", u"edu",  u"cn",   u"us",  u"gov",  u"int", u"mil",  u"net",  u"org",
        u"biz", u"arpa", u"info", u"top", u"name", u"pro", u"aero", u"coop", u"museum"};
    if (p >= n_ || !IsLetter(t_[p])) return 0;
    for (std::u16string_view word : kWords) {
      if (StartsWith(p, word)) return static_cast<uint32_t>(word.size());
    }
    uint32_t k = 0;
    while (k < 9 && p + k < n_ && IsLetter(t_[p + k])) ++k;
    return k >= 2 ? k : 0;
  }

  char16_t At(uint32_t p) const { return p < n_ ? t_[p] : u'\0'; }

  // Lengths of the octet alternatives at p in the expression's order (0: no match). Kind 0
  // is the first octet, 1 the two middle ones (which also take "0"), 2 the last (any digit).
  int OctetChoices(uint32_t p, int kind, uint32_t out[6]) const {
    const char16_t a = At(p), b = At(p + 1), c = At(p + 2);
    int k = 0;
    out[k++] = (a == u'2' && b == u'5' && c >= u'0' && c <= u'5') ? 3 : 0;
    out[k++] = (a == u'2' && b >= u'0' && b <= u'4' && IsDigit(c)) ? 3 : 0;
    out[k++] = ((a == u'0' || a == u'1') && IsDigit(b) && IsDigit(c)) ? 3 : 0;
    out[k++] = (a >= u'1' && a <= u'9' && IsDigit(b)) ? 2 : 0;
    if (kind == 2) {
      out[k++] = IsDigit(a) ? 1 : 0;
    } else {
      out[k++] = (a >= u'1' && a <= u'9') ? 1 : 0;
      if (kind == 1) out[k++] = a == u'0' ? 1 : 0;
    }
    return k;
  }

  // Bounded: four octets of at most six alternatives.
  uint32_t Ipv4(uint32_t p, int octet) const {
    if (!IsDigit(At(p))) return kNone;
    uint32_t choices[6];
    const int count = OctetChoices(p, octet == 0 ? 0 : octet == 3 ? 2 : 1, choices);
    for (int i = 0; i < count; ++i) {
      if (choices[i] == 0) continue;
      const uint32_t r = p + choices[i];
      if (octet == 3) return r;
      if (At(r) == u'.') {
        const uint32_t end = Ipv4(r + 1, octet + 1);
        if (end != kNone) return end;
      }
    }
    return kNone;
  }

  uint32_t Host(uint32_t p) const {
    const uint32_t ip = Ipv4(p, 0);
    if (ip != kNone) return ip;
    if (StartsWith(p, u"localhost")) return p + 9;
    return domain_[p];
  }

  uint32_t Tail(uint32_t p) const {
    while (At(p) == u':' && IsDigit(At(p + 1))) {
      p += 1;
      while (p < n_ && IsDigit(t_[p])) ++p;
    }
    while (At(p) == u'/') {
      uint32_t q = p;
      while (q < n_ && t_[q] == u'/') ++q;
      if (q >= n_ || !IsPathChar(t_[q])) break;
      while (q < n_ && IsPathChar(t_[q])) ++q;
      p = q;
    }
    if (At(p) == u'/') ++p;
    return p;
  }

  const char16_t* t_;
  uint32_t n_;
  std::unique_ptr<uint32_t[]> colon_;   // end of the ":password" repetitions from p
  std::unique_ptr<uint32_t[]> domain_;  // end of the domain host at p, deepest label chain
  std::unique_ptr<uint32_t[]> user_;    // end of the host after the deepest user-info chain
};

}  // namespace

bool MatchUrls(const char16_t* text, uint32_t length, uint32_t,
               std::vector<PieceVistorResult>& ranges) {
  if (text == nullptr || length == 0 || !LooksLikeUrl(text, length)) return false;
  const UrlScanner scanner(text, length);
  const size_t before = ranges.size();
  for (uint32_t s = 0; s < length;) {
    const uint32_t end = scanner.Match(s);
    if (end == kNone) {
      ++s;
      continue;
    }
    ranges.push_back({s, end, nullptr});
    s = end;
  }
  return ranges.size() > before;
}

}  // namespace UiLib
