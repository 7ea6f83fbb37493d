/*
 * Turns the text of SVG attributes into numbers, lengths, colours, transforms and paths. The
 * numeric parsers share Scanner, a cursor that moves forward only over what it has accepted, so a
 * failed read leaves it in place for another attempt. The parsers of single values write *out only
 * once the whole text has parsed, while the two list parsers and the path parser fill it as they
 * go. ParseSvgPaint builds on ParseSvgColor, which counts over-nested var() values in a per-thread
 * counter that TakeSvgVarCuts reads and clears.
 */
#include "ui/qvRender/detail/svg_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace qvr::detail {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A cursor over one attribute value.
struct Scanner {
  // A view into the caller's text, which must outlive the scanner. i is the next unread byte and
  // never passes s.size().
  std::string_view s;
  size_t i = 0;

  bool done() const { return i >= s.size(); }
  // The end reads as '\0', so callers can compare the next character without a bounds check of
  // their own.
  char peek() const { return done() ? '\0' : s[i]; }
  void skipSpace() {
    while (!done() && IsSpace(s[i])) ++i;
  }
  // White space with at most one comma.
  void skipSeparator() {
    // Both parts are optional, so "1-2" still splits into 1 and -2. In "1,,2" the second comma is
    // left over and the next number() fails on it.
    skipSpace();
    if (peek() == ',') {
      ++i;
      skipSpace();
    }
  }
  bool eat(char c) {
    if (peek() != c) return false;
    ++i;
    return true;
  }
  // A number as SVG writes it: sign, digits, fraction, exponent. Finite only.
  bool number(float* out) {
    const size_t start = i;
    // The scan runs on j, and i moves only on success, so a failed call leaves both the cursor and
    // *out as they were.
    size_t j = i;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const size_t digits = j;
    while (j < s.size() && IsDigit(s[j])) ++j;
    bool any = j > digits;
    if (j < s.size() && s[j] == '.') {
      ++j;
      const size_t f = j;
      while (j < s.size() && IsDigit(s[j])) ++j;
      any = any || j > f;
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, "." and "-" do not.
    if (!any) return false;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
      size_t k = j + 1;
      if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
      // The exponent is taken only when a digit follows. In "2em" the scan therefore stops after
      // the 2 and leaves "em" to be read as a unit.
      if (k < s.size() && IsDigit(s[k])) {
        while (k < s.size() && IsDigit(s[k])) ++k;
        j = k;
      }
    }
    const char* b = s.data() + start;
    // std::from_chars accepts a leading minus but not a plus.
    if (*b == '+') ++b;
    double v = 0;
    const auto r = std::from_chars(b, s.data() + j, v);
    // A value outside the range of double comes back as an error; the pointer test demands that
    // the whole scanned span was used.
    if (r.ec != std::errc() || r.ptr != s.data() + j) return false;
    // The bound lies just below the largest float, about 3.4e38, so the cast cannot overflow.
    if (!std::isfinite(v) || std::fabs(v) > 3.0e38) return false;
    *out = static_cast<float>(v);
    i = j;
    return true;
  }
  // An arc flag: one '0' or '1', which may run straight into the next number.
  bool flag(bool* out) {
    // Reads a single character, where number() would swallow a whole run: "0110" gives the flags 0
    // and 1 and leaves "10" for the coordinate.
    if (peek() != '0' && peek() != '1') return false;
    *out = s[i++] == '1';
    return true;
  }
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Folds ASCII letters only, whatever the locale; 32 is the distance from 'A' to 'a'.
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

// rgb holds 0xRRGGBB without alpha; ParseSvgColor adds the opaque top byte.
struct NamedColor {
  const char* name;
  uint32_t rgb;
};

// The CSS basic colours and the handful more that icons use.
const NamedColor kNamedColors[] = {
    {"black", 0x000000},    {"silver", 0xC0C0C0},    {"gray", 0x808080},
    {"grey", 0x808080},     {"white", 0xFFFFFF},     {"maroon", 0x800000},
    {"red", 0xFF0000},      {"purple", 0x800080},    {"fuchsia", 0xFF00FF},
    {"magenta", 0xFF00FF},  {"green", 0x008000},     {"lime", 0x00FF00},
    {"olive", 0x808000},    {"yellow", 0xFFFF00},    {"navy", 0x000080},
    {"blue", 0x0000FF},     {"teal", 0x008080},      {"aqua", 0x00FFFF},
    {"cyan", 0x00FFFF},     {"orange", 0xFFA500},    {"darkgray", 0xA9A9A9},
    {"darkgrey", 0xA9A9A9}, {"lightgray", 0xD3D3D3}, {"lightgrey", 0xD3D3D3},
    {"dimgray", 0x696969},  {"dimgrey", 0x696969},   {"whitesmoke", 0xF5F5F5},
    {"gold", 0xFFD700},     {"pink", 0xFFC0CB},      {"brown", 0xA52A2A},
};

// Clears *ok but never sets it, so a caller can set it to true once, convert several digits and
// test it at the end.
uint8_t HexDigit(char c, bool* ok) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  *ok = false;
  return 0;
}

// rgb(r, g, b) or rgba(r, g, b, a): integers 0..255 or percentages.
bool ParseRgbFunction(std::string_view t, uint32_t* out) {
  const bool alpha = t.substr(0, 5) == "rgba(";
  if (!alpha && t.substr(0, 4) != "rgb(") return false;
  Scanner sc{t, alpha ? 5u : 4u};
  // Alpha starts at 1 and keeps that value for rgb(), whose loop stops after three components.
  float c[4] = {0, 0, 0, 1};
  for (int k = 0; k < (alpha ? 4 : 3); ++k) {
    sc.skipSpace();
    if (!sc.number(&c[k])) return false;
    if (k < 3) {
      // 50% gives 50 * 255 / 100 = 127.5, which lround below turns into 128; a plain 300 is
      // clamped to 255.
      c[k] = sc.eat('%') ? c[k] * 255 / 100 : c[k];
      c[k] = std::clamp(c[k], 0.0f, 255.0f);
    } else {
      // Alpha is a fraction or a percentage of one, so 0.5 and 50% both end as 128 in the top
      // byte.
      c[k] = std::clamp(sc.eat('%') ? c[k] / 100 : c[k], 0.0f, 1.0f);
    }
    sc.skipSpace();
    // A comma is required between components and refused after the last, where only the bracket
    // may follow.
    if (k + 1 < (alpha ? 4 : 3) && !sc.eat(',')) return false;
  }
  sc.skipSpace();
  if (!sc.eat(')')) return false;
  sc.skipSpace();
  if (!sc.done()) return false;
  *out = uint32_t(std::lround(c[3] * 255)) << 24 | uint32_t(std::lround(c[0])) << 16 |
         uint32_t(std::lround(c[1])) << 8 | uint32_t(std::lround(c[2]));
  return true;
}

}  // namespace

// Returns a view into the same characters, so the result is valid only as long as the text passed
// in.
std::string_view TrimSvg(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool ParseSvgNumber(std::string_view text, float* out) {
  Scanner sc{TrimSvg(text)};
  float v;
  // Trailing text is refused, so "12px" is not a plain number.
  if (!sc.number(&v) || !sc.done()) return false;
  *out = v;
  return true;
}

bool ParseSvgLength(std::string_view text, SVGLength* out) {
  Scanner sc{TrimSvg(text)};
  float v;
  if (!sc.number(&v)) return false;
  static const struct {
    const char* suffix;
    int32_t unit;
  } kUnits[] = {{"%", SVGLength::kPercentage}, {"em", SVGLength::kEMS}, {"ex", SVGLength::kEXS},
                {"px", SVGLength::kPX},        {"cm", SVGLength::kCM},  {"mm", SVGLength::kMM},
                {"in", SVGLength::kIN},        {"pt", SVGLength::kPT},  {"pc", SVGLength::kPC}};
  // The unit must touch the number and match in case: "10px" parses, "10 px" and "10PX" do not.
  const std::string_view rest = sc.s.substr(sc.i);
  int32_t unit = SVGLength::kNumber;
  if (!rest.empty()) {
    unit = SVGLength::kUnknown;
    for (const auto& u : kUnits) {
      if (rest == u.suffix) unit = u.unit;
    }
    if (unit == SVGLength::kUnknown) return false;
  }
  *out = {v, unit};
  return true;
}

bool ParseSvgNumberList(std::string_view text, std::vector<float>* out) {
  Scanner sc{TrimSvg(text)};
  out->clear();
  // Every turn consumes at least one character or returns, so the loop ends. Empty text gives an
  // empty list and true; on false, *out holds the numbers read before the error.
  while (!sc.done()) {
    float v;
    if (!sc.number(&v)) return false;
    out->push_back(v);
    sc.skipSeparator();
  }
  return true;
}

bool ParseSvgLengthList(std::string_view text, std::vector<SVGLength>* out) {
  out->clear();
  std::string_view t = TrimSvg(text);
  while (!t.empty()) {
    // Cuts out one token up to a comma or white space. A leading or doubled comma makes it empty,
    // which ParseSvgLength refuses, so the loop cannot stall.
    size_t end = 0;
    while (end < t.size() && t[end] != ',' && !IsSpace(t[end])) ++end;
    SVGLength l;
    if (!ParseSvgLength(t.substr(0, end), &l)) return false;
    out->push_back(l);
    t = t.substr(end);
    Scanner sc{t};
    sc.skipSeparator();
    t = t.substr(sc.i);
  }
  return true;
}

bool ParseSvgViewBox(std::string_view text, Rect* out) {
  std::vector<float> v;
  // The text gives x, y, width and height, while Rect takes edges: "10 20 100 50" becomes left 10,
  // top 20, right 110, bottom 70.
  if (!ParseSvgNumberList(text, &v) || v.size() != 4) return false;
  *out = {v[0], v[1], v[0] + v[2], v[1] + v[3]};
  return true;
}

bool ParseSvgPreserveAspectRatio(std::string_view text, SVGPreserveAspectRatio* out) {
  std::string_view t = TrimSvg(text);
  static const struct {
    const char* name;
    int32_t align;
  } kAligns[] = {{"none", SVGPreserveAspectRatio::kNone},
                 {"xMinYMin", SVGPreserveAspectRatio::kXMinYMin},
                 {"xMidYMin", SVGPreserveAspectRatio::kXMidYMin},
                 {"xMaxYMin", SVGPreserveAspectRatio::kXMaxYMin},
                 {"xMinYMid", SVGPreserveAspectRatio::kXMinYMid},
                 {"xMidYMid", SVGPreserveAspectRatio::kXMidYMid},
                 {"xMaxYMid", SVGPreserveAspectRatio::kXMaxYMid},
                 {"xMinYMax", SVGPreserveAspectRatio::kXMinYMax},
                 {"xMidYMax", SVGPreserveAspectRatio::kXMidYMax},
                 {"xMaxYMax", SVGPreserveAspectRatio::kXMaxYMax}};
  size_t end = 0;
  while (end < t.size() && !IsSpace(t[end])) ++end;
  // Empty text yields an empty word, which matches no name and fails below.
  const std::string_view first = t.substr(0, end);
  SVGPreserveAspectRatio r;
  bool found = false;
  for (const auto& a : kAligns) {
    if (first == a.name) {
      r.align = a.align;
      found = true;
    }
  }
  if (!found) return false;
  const std::string_view rest = TrimSvg(t.substr(end));
  // A missing second word and "meet" both leave r.scale at its default.
  if (rest == "slice") {
    r.scale = SVGPreserveAspectRatio::kSlice;
  } else if (!rest.empty() && rest != "meet") {
    return false;
  }
  *out = r;
  return true;
}

bool ParseSvgTransform(std::string_view text, M33* out) {
  Scanner sc{TrimSvg(text)};
  // Empty text skips the loop and returns this default matrix.
  M33 total;
  while (!sc.done()) {
    size_t nameStart = sc.i;
    while (!sc.done() &&
           ((sc.peek() >= 'a' && sc.peek() <= 'z') || (sc.peek() >= 'A' && sc.peek() <= 'Z')))
      ++sc.i;
    const std::string_view name = sc.s.substr(nameStart, sc.i - nameStart);
    sc.skipSpace();
    if (!sc.eat('(')) return false;
    float a[6];
    int n = 0;
    sc.skipSpace();
    // Stops after six arguments, the most that matrix() takes, so a seventh meets the bracket test
    // below and fails.
    while (n < 6 && sc.number(&a[n])) {
      ++n;
      sc.skipSeparator();
    }
    sc.skipSpace();
    if (!sc.eat(')')) return false;
    M33 m;
    // SVG lists a matrix by columns: x becomes a*x + c*y + e and y becomes b*x + d*y + f, which is
    // why kSkewY is filled before kSkewX.
    if (name == "matrix" && n == 6) {
      m.m[M33::kScaleX] = a[0];
      m.m[M33::kSkewY] = a[1];
      m.m[M33::kSkewX] = a[2];
      m.m[M33::kScaleY] = a[3];
      m.m[M33::kTransX] = a[4];
      m.m[M33::kTransY] = a[5];
    } else if (name == "translate" && (n == 1 || n == 2)) {
      m = M33::Translate(a[0], n == 2 ? a[1] : 0);
    } else if (name == "scale" && (n == 1 || n == 2)) {
      // A missing second factor repeats the first, so scale(2) is scale(2, 2), whereas translate()
      // above takes 0 for a missing y.
      m = M33::Scale(a[0], n == 2 ? a[1] : a[0]);
    } else if (name == "rotate" && (n == 1 || n == 3)) {
      m = n == 3 ? M33::Rotate(a[0], a[1], a[2]) : M33::Rotate(a[0]);
    } else if (name == "skewX" && n == 1) {
      // The angle comes in degrees and the matrix needs its tangent: 45 gives a skew of about 1.
      m = M33::Skew(std::tan(a[0] * float(M_PI) / 180), 0);
    } else if (name == "skewY" && n == 1) {
      m = M33::Skew(0, std::tan(a[0] * float(M_PI) / 180));
    } else {
      return false;
    }
    // The function written last acts on a point first. In "translate(10) scale(2)", x = 3 is
    // scaled to 6 and then moved to 16.
    total = M33::Concat(total, m);
    sc.skipSeparator();
  }
  *out = total;
  return true;
}

namespace {
// Raised by ParseSvgColor and cleared by each TakeSvgVarCuts call, so a refusal is reported once.
// Being per thread, it needs no lock.
thread_local int g_varCuts = 0;
}  // namespace

int TakeSvgVarCuts() {
  const int n = g_varCuts;
  g_varCuts = 0;
  return n;
}

bool ParseSvgColor(std::string_view text, SVGColor* out) {
  std::string_view t = TrimSvg(text);
  SVGColor c;
  if (t.substr(0, 4) == "var(") {
    // var(--name) or var(--name, fallback), the fallback perhaps another var(): unwound in a
    // loop, each name copied once, the nesting bounded.
    auto vars = std::make_shared<std::vector<std::string>>();
    // For "var(--a, var(--b, #fff))" the first turn stores "a" and goes on with "var(--b, #fff)";
    // the second stores "b" and leaves "#fff", which ends the loop.
    while (t.substr(0, 4) == "var(") {
      // With a limit of 16, the seventeenth nested var() is counted and refused.
      if (vars->size() >= size_t(kMaxSvgVarNesting)) {
        ++g_varCuts;
        return false;
      }
      if (t.back() != ')') return false;
      // Drops the four characters of "var(" and the closing bracket, hence the 5.
      const std::string_view inner = TrimSvg(t.substr(4, t.size() - 5));
      // Only the first comma splits name from fallback; later ones belong to the fallback, as in
      // rgb(1, 2, 3).
      const size_t comma = inner.find(',');
      const std::string_view name = TrimSvg(inner.substr(0, comma));
      // At least one character must follow the two dashes, which are not stored.
      if (name.size() < 3 || name.substr(0, 2) != "--") return false;
      vars->emplace_back(name.substr(2));
      if (comma == std::string_view::npos) {
        c.vars = vars;
        *out = c;
        return true;
      }
      t = TrimSvg(inner.substr(comma + 1));
    }
    SVGColor fallback;
    if (!ParseSvgColor(t, &fallback)) return false;  // not a var(): one level at most
    // The result carries the names, outermost first, together with the colour to fall back on.
    fallback.vars = vars;
    *out = fallback;
    return true;
  }
  if (!t.empty() && t[0] == '#') {
    bool ok = true;
    if (t.size() == 4) {
      uint32_t v = 0xFF000000;
      // Multiplying by 17 doubles a digit, 0xA * 17 = 0xAA, and the shifts 16, 8 and 0 place red,
      // green and blue.
      for (int k = 0; k < 3; ++k) v |= uint32_t(HexDigit(t[1 + k], &ok) * 17) << (16 - 8 * k);
      c.argb = v;
    } else if (t.size() == 7) {
      uint32_t v = 0xFF000000;
      // Each digit fills four bits, from shift 20 for the first down to 0 for the sixth.
      for (int k = 0; k < 6; ++k) v |= uint32_t(HexDigit(t[1 + k], &ok)) << (20 - 4 * k);
      c.argb = v;
    } else {
      return false;
    }
    if (!ok) return false;
    *out = c;
    return true;
  }
  uint32_t argb;
  // A malformed rgb() falls through to the names below, matches none of them and fails there.
  if (ParseRgbFunction(t, &argb)) {
    c.argb = argb;
    *out = c;
    return true;
  }
  if (EqualsNoCase(t, "transparent")) {
    c.argb = 0;
    *out = c;
    return true;
  }
  for (const NamedColor& n : kNamedColors) {
    if (EqualsNoCase(t, n.name)) {
      c.argb = 0xFF000000 | n.rgb;
      *out = c;
      return true;
    }
  }
  return false;
}

bool ParseSvgPaint(std::string_view text, SvgPaintValue* out) {
  const std::string_view t = TrimSvg(text);
  SvgPaintValue p;
  if (t == "none") {
    p.kind = SvgPaintValue::kNone;
  } else if (t == "currentColor") {
    p.kind = SvgPaintValue::kCurrentColor;
  } else if (t.substr(0, 4) == "url(") {
    // The reference ends at the first ')' and the rest is the fallback: "url(#a) red" gives the id
    // "a" and the colour red.
    const size_t close = t.find(')');
    if (close == std::string_view::npos) return false;
    std::string_view ref = TrimSvg(t.substr(4, close - 4));
    // Quotes are removed only as a matching pair; the size test keeps a lone quote from counting
    // as both ends.
    if (ref.size() >= 2 && (ref.front() == '\'' || ref.front() == '"') &&
        ref.back() == ref.front()) {
      ref = ref.substr(1, ref.size() - 2);
    }
    if (ref.empty() || ref[0] != '#') return false;
    p.kind = SvgPaintValue::kUrl;
    p.url = std::string(ref.substr(1));
    const std::string_view rest = TrimSvg(t.substr(close + 1));
    if (!rest.empty()) {
      p.hasFallback = true;
      if (rest == "none") {
        p.fallback = SvgPaintValue::kNone;
      } else if (rest == "currentColor") {
        p.fallback = SvgPaintValue::kCurrentColor;
      } else if (ParseSvgColor(rest, &p.color)) {
        // p.color holds either a plain colour or the fallback of a url; kind and fallback tell
        // which.
        p.fallback = SvgPaintValue::kColor;
      } else {
        return false;
      }
    }
  } else if (ParseSvgColor(t, &p.color)) {
    p.kind = SvgPaintValue::kColor;
  } else {
    return false;
  }
  *out = std::move(p);
  return true;
}

bool ParseSvgKeyword(std::string_view text, std::initializer_list<const char*> words, int* out) {
  const std::string_view t = TrimSvg(text);
  // Matching is exact, including case, and *out stays as it was when no word fits.
  int i = 0;
  for (const char* w : words) {
    if (t == w) {
      *out = i;
      return true;
    }
    ++i;
  }
  return false;
}

bool ParseSvgOffset(std::string_view text, float* out) {
  Scanner sc{TrimSvg(text)};
  float v;
  if (!sc.number(&v)) return false;
  // "50%" becomes 0.5; a value outside 0 to 1 is clamped below, not refused.
  if (sc.eat('%')) v /= 100;
  if (!sc.done()) return false;
  *out = std::clamp(v, 0.0f, 1.0f);
  return true;
}

bool ParseSvgPathData(std::string_view text, PathImpl_Sk* path) {
  Scanner sc{text};
  // Kept from turn to turn because a command may repeat with only more numbers: "L1 1 2 2" draws
  // two lines.
  char cmd = 0;
  // cur is the pen, start the point a close returns to, and lastCtrl the control point that S and
  // T mirror.
  Point cur{0, 0}, start{0, 0}, lastCtrl{0, 0};
  char prev = 0;
  sc.skipSpace();
  while (!sc.done()) {
    const char c = sc.peek();
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      cmd = c;
      ++sc.i;
      sc.skipSpace();
    } else if (cmd == 0) {
      return false;
    } else if (cmd == 'M') {
      cmd = 'L';  // further pairs after a move are lines
    } else if (cmd == 'm') {
      cmd = 'l';
    } else if (cmd == 'Z' || cmd == 'z') {
      return false;  // numbers after a close
    }
    // In ASCII the lower-case letters, which mark relative coordinates, come after the upper-case
    // ones.
    const bool rel = cmd >= 'a';
    // Fixed before the segment is read, so all relative points of a curve count from its start and
    // not from one another.
    const float ox = rel ? cur.x : 0, oy = rel ? cur.y : 0;
    float v[7];
    auto nums = [&](int n) {
      for (int k = 0; k < n; ++k) {
        if (!sc.number(&v[k])) return false;
        sc.skipSeparator();
      }
      return true;
    };
    switch (cmd) {
      case 'M':
      case 'm':
        if (!nums(2)) return false;
        cur = {ox + v[0], oy + v[1]};
        start = cur;
        path->moveTo(cur.x, cur.y);
        break;
      case 'L':
      case 'l':
        if (!nums(2)) return false;
        cur = {ox + v[0], oy + v[1]};
        path->lineTo(cur.x, cur.y);
        break;
      case 'H':
      case 'h':
        if (!nums(1)) return false;
        cur.x = ox + v[0];
        path->lineTo(cur.x, cur.y);
        break;
      case 'V':
      case 'v':
        if (!nums(1)) return false;
        cur.y = oy + v[0];
        path->lineTo(cur.x, cur.y);
        break;
      case 'C':
      case 'c':
        if (!nums(6)) return false;
        path->cubicTo(ox + v[0], oy + v[1], ox + v[2], oy + v[3], ox + v[4], oy + v[5]);
        lastCtrl = {ox + v[2], oy + v[3]};
        cur = {ox + v[4], oy + v[5]};
        break;
      case 'S':
      case 's': {
        if (!nums(4)) return false;
        // Lines and moves do not clear lastCtrl, so prev decides whether it belongs to a curve of
        // the right kind.
        const bool smooth = prev == 'C' || prev == 'c' || prev == 'S' || prev == 's';
        // Mirrors the control point through the pen: pen (10, 10) and control (8, 6) give (12,
        // 14). Without a preceding cubic the pen itself serves.
        const Point c1 = smooth ? Point{2 * cur.x - lastCtrl.x, 2 * cur.y - lastCtrl.y} : cur;
        path->cubicTo(c1.x, c1.y, ox + v[0], oy + v[1], ox + v[2], oy + v[3]);
        lastCtrl = {ox + v[0], oy + v[1]};
        cur = {ox + v[2], oy + v[3]};
        break;
      }
      case 'Q':
      case 'q':
        if (!nums(4)) return false;
        path->quadTo(ox + v[0], oy + v[1], ox + v[2], oy + v[3]);
        lastCtrl = {ox + v[0], oy + v[1]};
        cur = {ox + v[2], oy + v[3]};
        break;
      case 'T':
      case 't': {
        if (!nums(2)) return false;
        const bool smooth = prev == 'Q' || prev == 'q' || prev == 'T' || prev == 't';
        const Point c1 = smooth ? Point{2 * cur.x - lastCtrl.x, 2 * cur.y - lastCtrl.y} : cur;
        path->quadTo(c1.x, c1.y, ox + v[0], oy + v[1]);
        // Storing the mirrored point lets a run of T continue: after "M0 0 Q5 10 10 0", "T20 0"
        // uses (15, -10) and a further "T30 0" uses (25, 10).
        lastCtrl = c1;
        cur = {ox + v[0], oy + v[1]};
        break;
      }
      case 'A':
      case 'a': {
        bool large, sweep;
        if (!nums(3)) return false;
        // Copied out now, because the second nums() call overwrites v[0] and v[1]. Negative radii
        // lose their sign.
        const float rx = std::fabs(v[0]), ry = std::fabs(v[1]), rotation = v[2];
        if (!sc.flag(&large)) return false;
        sc.skipSeparator();
        if (!sc.flag(&sweep)) return false;
        sc.skipSeparator();
        if (!nums(2)) return false;
        const Point end{ox + v[0], oy + v[1]};
        path->arcTo(rx, ry, rotation, large ? ArcSize::kLarge : ArcSize::kSmall,
                    sweep ? PathDirection::kCW : PathDirection::kCCW, end.x, end.y);
        cur = end;
        break;
      }
      case 'Z':
      case 'z':
        path->close();
        // A relative command after a close counts from the start of the subpath.
        cur = start;
        sc.skipSpace();
        break;
      default:
        return false;
    }
    prev = cmd;
  }
  return true;
}

std::vector<std::pair<std::string, std::string>> ParseSvgStyle(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  while (!text.empty()) {
    const size_t semi = text.find(';');
    // When no semicolon is left, semi is npos and substr takes the whole remainder; the break
    // below then ends the loop.
    const std::string_view decl = text.substr(0, semi);
    // The first colon splits, so a value may contain others. A piece without a colon is dropped.
    const size_t colon = decl.find(':');
    if (colon != std::string_view::npos) {
      std::string_view value = TrimSvg(decl.substr(colon + 1));
      const size_t bang = value.find("!important");
      // "red !important" is stored as "red"; the priority is not passed on.
      if (bang != std::string_view::npos) value = TrimSvg(value.substr(0, bang));
      const std::string_view name = TrimSvg(decl.substr(0, colon));
      // Repeated names are all kept, which leaves the choice between them to the caller.
      if (!name.empty()) out.emplace_back(std::string(name), std::string(value));
    }
    if (semi == std::string_view::npos) break;
    text = text.substr(semi + 1);
  }
  return out;
}

}  // namespace qvr::detail
