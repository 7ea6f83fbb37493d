/*
 * Expands a printf-style format over arguments already captured as LogArg. FormatLogText copies
 * plain characters, parses flags, width, precision and length prefix after each "%", then picks
 * the text by conversion and by the argument's kind; Digits makes the number and Pad adds sign and
 * filling. The argument's kind decides whether a conversion applies, so a wrong format changes the
 * output but does not misread memory.
 */
#include "reporter/core/log_format.h"

#include <vector>

namespace pavoke::reporter {
namespace {

std::u16string Digits(uint64_t value, unsigned base, bool upper) {
  const char16_t* digits = upper ? u"0123456789ABCDEF" : u"0123456789abcdef";
  std::u16string text;
  // Runs at least once, so 0 gives "0". Digits come lowest first and are put in front: 26 in base
  // 16 gives "A", then "1A".
  do {
    text.insert(text.begin(), digits[value % base]);
    value /= base;
  } while (value != 0);
  return text;
}

void Pad(std::u16string* out, std::u16string body, size_t width, bool left, bool zero,
         bool negative) {
  // The sign is kept apart from the digits so that zeros go between them: -42 at width 6 becomes
  // "-00042" with the zero flag and "   -42" without. Left alignment wins over zeros, and a body
  // longer than the width is written whole.
  std::u16string sign = negative ? u"-" : u"";
  const size_t length = sign.size() + body.size();
  if (length >= width) {
    *out += sign + body;
  } else if (left) {
    *out += sign + body + std::u16string(width - length, u' ');
  } else if (zero) {
    *out += sign + std::u16string(width - length, u'0') + body;
  } else {
    *out += std::u16string(width - length, u' ') + sign + body;
  }
}

}  // namespace

std::u16string FormatLogText(std::u16string_view format, std::initializer_list<LogArg> list) {
  // Pointers into the caller's list, which lives as long as the call; this gives access by index
  // without copying the texts.
  const std::vector<const LogArg*> args = [&] {
    std::vector<const LogArg*> v;
    for (const LogArg& a : list) v.push_back(&a);
    return v;
  }();
  std::u16string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size();) {
    if (format[i] != u'%') {
      out.push_back(format[i++]);
      continue;
    }
    // Remembers the "%" so that a conversion that cannot be done is copied out exactly as written.
    const size_t start = i++;
    bool left = false;
    bool zero = false;
    // Takes every leading zero as a flag, so the width starts at its first other digit: "%-08d"
    // sets both flags and a width of 8.
    for (; i < format.size() && (format[i] == u'-' || format[i] == u'0'); ++i) {
      (format[i] == u'-' ? left : zero) = true;
    }
    size_t width = 0;
    for (; i < format.size() && format[i] >= u'0' && format[i] <= u'9'; ++i) {
      width = width * 10 + (format[i] - u'0');
    }
    // npos means no precision, and substr then takes the whole text. Only the text conversions use
    // it; for numbers it is parsed and ignored.
    size_t precision = std::u16string::npos;
    if (i < format.size() && format[i] == u'.') {
      precision = 0;
      for (++i; i < format.size() && format[i] >= u'0' && format[i] <= u'9'; ++i) {
        precision = precision * 10 + (format[i] - u'0');
      }
    }
    // Prefixes are skipped without being checked, since LogArg already holds each number in 64
    // bits. In "%I64u" this passes over "I64" and stops at "u".
    while (i < format.size() && (format[i] == u'h' || format[i] == u'l' || format[i] == u'z' ||
                                 format[i] == u'I' || format[i] == u'6' || format[i] == u'4')) {
      ++i;
    }
    if (i >= format.size()) {
      out.append(format.substr(start));
      break;
    }
    const char16_t conversion = format[i++];
    if (conversion == u'%') {
      out.push_back(u'%');
      continue;
    }
    const LogArg* a = next < args.size() ? args[next] : nullptr;
    bool done = false;
    if (a != nullptr) {
      // Pointers count as numbers here, so %x and %u print them too.
      const bool number = a->kind != LogArg::Kind::kText;
      const uint64_t bits = a->kind == LogArg::Kind::kSigned ? static_cast<uint64_t>(a->s) : a->u;
      switch (conversion) {
        case u's':
        case u'S':
          if (!number) {
            Pad(&out, a->text.substr(0, precision), width, left, false, false);
            done = true;
          }
          break;
        case u'd':
        case u'i':
          if (number) {
            const bool negative = a->kind == LogArg::Kind::kSigned && a->s < 0;
            // Negating in unsigned arithmetic gives the magnitude even for the lowest int64_t,
            // which has no positive counterpart.
            Pad(&out, Digits(negative ? 0 - bits : bits, 10, false), width, left, zero, negative);
            done = true;
          }
          break;
        case u'u':
          if (number) {
            // As the C run time does, a negative 32-bit value prints as its unsigned form.
            const uint64_t u = a->kind == LogArg::Kind::kSigned && a->s < 0 && a->s >= INT32_MIN
                                   ? static_cast<uint32_t>(a->s)
                                   : bits;
            Pad(&out, Digits(u, 10, false), width, left, zero, false);
            done = true;
          }
          break;
        case u'x':
        case u'X':
          if (number) {
            // -1 prints as "ffffffff", while -4294967296 lies below the 32-bit range and keeps all
            // its digits, "ffffffff00000000".
            const uint64_t u = a->kind == LogArg::Kind::kSigned && a->s < 0 && a->s >= INT32_MIN
                                   ? static_cast<uint32_t>(a->s)
                                   : bits;
            Pad(&out, Digits(u, 16, conversion == u'X'), width, left, zero, false);
            done = true;
          }
          break;
        case u'p':
          if (number) {
            std::u16string digits = Digits(bits, 16, true);
            // std::min keeps the count from wrapping when the value has more digits than a pointer
            // of this build.
            digits.insert(0, 2 * sizeof(void*) - std::min(digits.size(), 2 * sizeof(void*)), u'0');
            Pad(&out, digits, width, left, false, false);
            done = true;
          }
          break;
        case u'c':
          if (number) {
            Pad(&out, std::u16string(1, static_cast<char16_t>(bits)), width, left, false, false);
            done = true;
          }
          break;
        default:
          break;
      }
    }
    // An argument is used up only when it was printed. With the single number 7, "%s %d" gives "%s
    // 7".
    if (done) {
      ++next;
    } else {
      out.append(format.substr(start, i - start));
    }
  }
  return out;
}

}  // namespace pavoke::reporter
