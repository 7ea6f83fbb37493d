#include "tools/svg_trial/cases.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace svg_trial {

namespace {

const char kHead[] =
    R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )~";

std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  std::string s(b);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string Svg(int side, const std::string& viewBox, const std::string& body) {
  return std::string(kHead) + "width=\"" + std::to_string(side) + "\" height=\"" +
         std::to_string(side) + "\" viewBox=\"" + viewBox + "\">" + body + "</svg>";
}

// A 64-point rounded star, used a thousand times over a 256-pixel image, filled and stroked.
std::string Uses() {
  std::string d;
  for (int i = 0; i < 64; ++i) {
    const double a = i * 2 * M_PI / 64, r = i % 2 ? 6 : 8;
    d += i ? " L" : "M";
    d += Num(8 + r * std::cos(a)) + " " + Num(8 + r * std::sin(a));
  }
  std::string body = "<defs><path id=\"s\" d=\"" + d + "z\"/></defs>";
  for (int i = 0; i < 1000; ++i) {
    body += "<use xlink:href=\"#s\" x=\"" + Num((i % 32) * 8) + "\" y=\"" + Num((i / 32) * 8) +
            "\" fill=\"#" + (i % 3 ? "1e88e5" : "e53935") + "\" stroke=\"#0d47a1\"/>";
  }
  return Svg(256, "0 0 256 256", body);
}

// Numbers as an optimiser writes path data: one decimal, no leading zero, no blank where a sign
// or a second point separates them.
void Append(std::string* d, double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", std::round(v * 10) / 10);
  std::string t(b);
  if (t == "-0.0") t = "0.0";
  if (t.size() > 2 && t.compare(t.size() - 2, 2, ".0") == 0) t.resize(t.size() - 2);
  if (t.compare(0, 2, "0.") == 0) t.erase(0, 1);
  if (t.compare(0, 3, "-0.") == 0) t.erase(1, 1);
  // The number written last, from its sign, its command letter or its blank.
  const size_t from = d->find_last_of(" -abcdefghijklmnopqrstuvwxyz");
  const bool lastHasDot = from != std::string::npos && d->find('.', from) != std::string::npos;
  const bool joins = t[0] == '-' || std::isalpha(static_cast<unsigned char>(d->back())) ||
                     (t[0] == '.' && lastHasDot);
  if (!joins) *d += ' ';
  *d += t;
}

// A detailed 24-unit icon: 20 wavy outlines of 250 smooth curve segments each, filled and
// outlined, drawn at 256 pixels (5,000 segments in about 41 KB, as an optimiser writes them).
std::string DetailedIcon() {
  std::string body;
  for (int p = 0; p < 20; ++p) {
    const double cx = 3 + (p % 5) * 4.5, cy = 3 + (p / 5) * 5.5;
    std::string d = "M";
    d += Num(cx + 2);
    d += ' ';
    d += Num(cy);
    double px = cx + 2, py = cy;
    for (int i = 1; i <= 250; ++i) {
      const double a = i * 2 * M_PI / 250, r = 2 + 0.3 * std::sin(i * 0.9);
      const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
      const double am = a - M_PI / 500, rm = 2 + 0.3 * std::sin(i * 0.9 - 0.45);
      d += 's';
      Append(&d, cx + rm * std::cos(am) - px);
      Append(&d, cy + rm * std::sin(am) - py);
      Append(&d, x - px);
      Append(&d, y - py);
      px = x;
      py = y;
    }
    body += "<path fill=\"#";
    body += p % 2 ? "43a047" : "fdd835";
    body += "\" stroke=\"#333\" stroke-width=\".75\" d=\"" + d + "z\"/>";
  }
  return Svg(256, "0 0 24 24", body);
}

std::string Stops(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    s += "<stop offset=\"" + Num(double(i) / count) + "\" stop-color=\"#" +
         (i % 2 ? "f00" : "00f") + "\"/>";
  }
  return s;
}

// Many stops repeated over one rectangle that covers the image.
std::string StopsOverImage(int side, bool radial, int stops, const char* spread) {
  const std::string s = std::to_string(side);
  std::string g = radial ? "<radialGradient id=\"g\" r=\"0.05\" spreadMethod=\"" +
                               std::string(spread) + "\">" + Stops(stops) + "</radialGradient>"
                         : "<linearGradient id=\"g\" x2=\"0.05\" y2=\"0.03\" spreadMethod=\"" +
                               std::string(spread) + "\">" + Stops(stops) + "</linearGradient>";
  return Svg(
      side, "0 0 " + s + " " + s,
      "<defs>" + g + "</defs><rect width=\"" + s + "\" height=\"" + s + "\" fill=\"url(#g)\"/>");
}

// A two-stop radial gradient over eight rectangles that each cover a 4096-pixel image.
std::string RadialCover() {
  std::string body =
      "<defs><radialGradient id=\"g\"><stop offset=\"0\" stop-color=\"#fff\"/>"
      "<stop offset=\"1\" stop-color=\"#00f\"/></radialGradient></defs>";
  for (int i = 0; i < 8; ++i) body += R"~(<rect width="4096" height="4096" fill="url(#g)"/>)~";
  return Svg(4096, "0 0 4096 4096", body);
}

// A group of 95,000 children that are never drawn, used 4,900 times.
std::string SkippedFanOut() {
  std::string body = "<defs><g id=\"a\">";
  for (int i = 0; i < 95000; ++i) body += "<stop/>";
  body += "<rect width=\"1\" height=\"1\"/></g></defs>";
  for (int i = 0; i < 4900; ++i) body += "<use xlink:href=\"#a\"/>";
  return Svg(32, "0 0 32 32", body);
}

// A gradient with two stops among 95,000 other children, painted by 4,900 small shapes.
std::string GradientChildren() {
  std::string body = "<defs><linearGradient id=\"g\">";
  for (int i = 0; i < 47500; ++i) body += "<g/>";
  body += R"~(<stop offset="0" stop-color="#f00"/><stop offset="1" stop-color="#00f"/>)~";
  for (int i = 0; i < 47500; ++i) body += "<g/>";
  body += "</linearGradient></defs>";
  for (int i = 0; i < 4900; ++i) body += R"~(<rect width="1" height="1" fill="url(#g)"/>)~";
  return Svg(32, "0 0 32 32", body);
}

// A 2 MB paint reference inherited by 9,000 shapes.
std::string LongInheritedPaint() {
  std::string body = "<g fill=\"url(#" + std::string(2 << 20, 'a') + ") #f00\">";
  for (int i = 0; i < 9000; ++i) body += R"~(<rect width="1" height="1"/>)~";
  return Svg(32, "0 0 32 32", body + "</g>");
}

}  // namespace

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"uses", "1,000 uses of one 64-point outline at 256 px", true, 256, 256, Uses()},
      {"icon", "a 41 KB icon of 5,000 path segments at 256 px", true, 256, 256, DetailedIcon()},
      {"stops_repeat_2048", "4,000 stops repeated over a full rectangle, 2048 px", false, 2048,
       2048, StopsOverImage(2048, false, 4000, "repeat")},
      {"stops_repeat_8192", "4,000 stops repeated over a full rectangle, 8192 px", false, 8192,
       8192, StopsOverImage(8192, false, 4000, "repeat")},
      {"radial_reflect_4096", "a 4,095-stop radial reflect gradient, 4096 px", false, 4096, 4096,
       StopsOverImage(4096, true, 4095, "reflect")},
      {"radial_cover", "a 2-stop radial gradient over 8 full 4096-px rectangles", false, 4096, 4096,
       RadialCover()},
      {"skipped_fan_out", "4,900 uses of a group of 95,000 undrawn children", false, 32, 32,
       SkippedFanOut()},
      {"gradient_children", "4,900 paints of a gradient of 95,000 non-stop children", false, 32, 32,
       GradientChildren()},
      {"inherited_paint", "a 2 MB paint value inherited by 9,000 shapes", false, 32, 32,
       LongInheritedPaint()},
  };
  return cases;
}

}  // namespace svg_trial
