/*
 * Walks the pattern once, sending plain text and converted arguments through a Sink that enforces
 * the output limit. For each conversion, FormatWideV fills a Spec from the flags, width, precision
 * and size, in that order, then passes it to PutNumber or PutPadded. Arguments are taken from the
 * va_list as the pattern is read, so a size that does not match its argument can spoil the later
 * ones too.
 */
#include "ime/base/wide_format.h"

namespace pavoke::ime {
namespace {

// Collects output up to a limit and remembers whether anything was cut.
class Sink {
 public:
  // `limit` leaves out the terminator, so `out` must hold limit + 1 units.
  Sink(char16_t* out, size_t limit) : out_(out), limit_(limit) {}

  // Once the limit is reached every later unit is dropped, so what is stored is a prefix of the
  // full text.
  void Put(char16_t unit) {
    if (written_ < limit_) {
      out_[written_++] = unit;
    } else {
      cut_ = true;
    }
  }
  void Repeat(char16_t unit, int count) {
    for (int i = 0; i < count; ++i) Put(unit);
  }
  // Cut text is terminated as well; -1 tells the caller that something was lost.
  int32_t Finish() {
    out_[written_] = u'\0';
    return cut_ ? -1 : static_cast<int32_t>(written_);
  }

 private:
  char16_t* out_;
  size_t limit_;
  size_t written_ = 0;
  bool cut_ = false;
};

struct Spec {
  bool left = false;
  bool zero = false;
  int width = 0;
  // -1 means no precision was given. That differs from 0, which hides the number 0 and prints no
  // text for %s.
  int precision = -1;
  int bits = 32;
};

// Pads `count` units of `body` to the conversion's field width.
void PutPadded(Sink& sink, const Spec& spec, const char16_t* body, int count) {
  const int pad = spec.width > count ? spec.width - count : 0;
  if (!spec.left) sink.Repeat(u' ', pad);
  for (int i = 0; i < count; ++i) sink.Put(body[i]);
  if (spec.left) sink.Repeat(u' ', pad);
}

void PutNumber(Sink& sink, const Spec& spec, uint64_t magnitude, bool negative, unsigned base,
               bool upper) {
  const char* table = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // The longest case is the 20 decimal digits of UINT64_MAX; zeros from width or precision are
  // never stored here.
  char16_t digits[24];
  int count = 0;
  // Precision 0 prints nothing for the value 0, as printf does.
  if (magnitude != 0 || spec.precision != 0) {
    do {
      // Digits come out lowest first and are printed from the end of the array.
      digits[count++] = static_cast<char16_t>(table[magnitude % base]);
      magnitude /= base;
    } while (magnitude != 0);
  }
  const int sign = negative ? 1 : 0;
  int zeros = spec.precision > count ? spec.precision - count : 0;
  // The 0 flag counts only without '-' and without a precision. For %05d and -42, the sign and 2
  // digits leave 2 zeros: -0042.
  if (spec.zero && !spec.left && spec.precision < 0 && spec.width > sign + count) {
    zeros = spec.width - sign - count;
  }
  const int used = sign + zeros + count;
  const int pad = spec.width > used ? spec.width - used : 0;
  if (!spec.left) sink.Repeat(u' ', pad);
  // The sign stands after the spaces but before the zeros: %6.3d with -7 gives two spaces, then
  // -007.
  if (negative) sink.Put(u'-');
  sink.Repeat(u'0', zeros);
  while (count > 0) sink.Put(digits[--count]);
  if (spec.left) sink.Repeat(u' ', pad);
}

}  // namespace

int32_t FormatWideV(char16_t* out, size_t out_units, const char16_t* pattern, va_list args) {
  // With out_units at 0 this subtraction would wrap to a huge limit, hence the minimum of 1.
  Sink sink(out, out_units - 1);
  for (const char16_t* p = pattern; *p != u'\0'; ++p) {
    if (*p != u'%') {
      sink.Put(*p);
      continue;
    }
    // Kept so that an unknown conversion can be copied from its '%'.
    const char16_t* start = p++;
    Spec spec;
    for (;; ++p) {
      if (*p == u'-') {
        spec.left = true;
      } else if (*p == u'0') {
        spec.zero = true;
      } else {
        break;
      }
    }
    if (*p == u'*') {
      // A '*' takes its argument before the value does, and the width before the precision.
      spec.width = va_arg(args, int);
      if (spec.width < 0) {
        // A negative width means left alignment: %*d with -4 and 1 prints like %-4d.
        spec.left = true;
        spec.width = -spec.width;
      }
      ++p;
    } else {
      while (*p >= u'0' && *p <= u'9') spec.width = spec.width * 10 + (*p++ - u'0');
    }
    if (*p == u'.') {
      ++p;
      spec.precision = 0;
      if (*p == u'*') {
        spec.precision = va_arg(args, int);
        // A negative precision counts as none given.
        if (spec.precision < 0) spec.precision = -1;
        ++p;
      } else {
        while (*p >= u'0' && *p <= u'9') spec.precision = spec.precision * 10 + (*p++ - u'0');
      }
    }
    // The longer modifiers are tested first; otherwise "ll" would be read as 'l' and "I64" as 'I',
    // leaving the rest as an unknown conversion.
    if (p[0] == u'l' && p[1] == u'l') {
      spec.bits = 64;
      p += 2;
    } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
      spec.bits = 64;
      p += 3;
    } else if (*p == u'z' || *p == u'I') {
      spec.bits = sizeof(void*) * 8;
      ++p;
    } else if (*p == u'l') {
      ++p;
    } else if (*p == u'h') {
      spec.bits = 16;
      ++p;
    }
    switch (*p) {
      case u'd':
      case u'i': {
        int64_t value = spec.bits == 64 ? va_arg(args, int64_t) : va_arg(args, int32_t);
        // Short arguments arrive widened to int, so 32 bits are read and then cut: 70000 becomes
        // 4464.
        if (spec.bits == 16) value = static_cast<int16_t>(value);
        // Subtracting as unsigned gives INT64_MIN its magnitude of 2^63, which int64_t cannot
        // hold.
        const uint64_t magnitude =
            value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        PutNumber(sink, spec, magnitude, value < 0, 10, false);
        break;
      }
      case u'u':
      case u'x':
      case u'X': {
        uint64_t value = spec.bits == 64 ? va_arg(args, uint64_t) : va_arg(args, uint32_t);
        if (spec.bits == 16) value = static_cast<uint16_t>(value);
        PutNumber(sink, spec, value, false, *p == u'u' ? 10 : 16, *p == u'X');
        break;
      }
      case u'p': {
        Spec pointer;
        // The precision supplies the leading zeros, so even a null pointer prints at full length.
        pointer.precision = sizeof(void*) * 2;
        pointer.width = spec.width;
        pointer.left = spec.left;
        PutNumber(sink, pointer, reinterpret_cast<uintptr_t>(va_arg(args, void*)), false, 16, true);
        break;
      }
      case u'c': {
        // A char16_t passed through "..." is promoted to int and must be read as one.
        const char16_t unit = static_cast<char16_t>(va_arg(args, int));
        PutPadded(sink, spec, &unit, 1);
        break;
      }
      case u's': {
        const char16_t* text = va_arg(args, const char16_t*);
        if (text == nullptr) text = u"(null)";
        int count = 0;
        while (text[count] != u'\0' && (spec.precision < 0 || count < spec.precision)) ++count;
        PutPadded(sink, spec, text, count);
        break;
      }
      case u'%':
        sink.Put(u'%');
        break;
      default:
        // An unknown or cut-off conversion is copied as it stands.
        for (const char16_t* q = start; q <= p && *q != u'\0'; ++q) sink.Put(*q);
        // Steps back so that the loop's ++p lands on the terminator again and not beyond it.
        if (*p == u'\0') --p;
        break;
    }
  }
  return sink.Finish();
}

int32_t FormatWide(char16_t* out, size_t out_units, const char16_t* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  const int32_t result = FormatWideV(out, out_units, pattern, args);
  va_end(args);
  return result;
}

}  // namespace pavoke::ime
