/*
 * Builds SVG documents as strings: ordinary artwork, and small texts that multiply into a lot of
 * parsing or drawing. Each builder assembles a body with loops and passes it to Svg(), which adds
 * the root element; those that need entities put a DOCTYPE in front of that. Cases() builds its
 * table once and keeps it, while SiteCases() builds a new list on each call and ends it with
 * copies of the Cases() entries. The numbers in the loops set the load, so changing one changes
 * what a measurement means and can make the description beside it untrue.
 */
#include "tools/svg_trial/cases.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace svg_trial {

namespace {

// The start tag is left open, with a blank at its end, because Svg() goes on with the size
// attributes. The xlink namespace is declared for the xlink:href attributes of the use elements.
const char kHead[] =
    R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )~";

// Two decimals at most, without trailing zeros: 2.50 becomes 2.5 and 10.00 becomes 10. The format
// always writes a point, which stops the loop before it reaches the zeros of the whole part.
std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  std::string s(b);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// The image is a square of `side` pixels, while the viewBox sets the units the body is drawn in;
// the detailed icon maps 24 units onto 256 pixels. The body goes in unescaped, so it must already
// be valid XML.
std::string Svg(int side, const std::string& viewBox, const std::string& body) {
  return std::string(kHead) + "width=\"" + std::to_string(side) + "\" height=\"" +
         std::to_string(side) + "\" viewBox=\"" + viewBox + "\">" + body + "</svg>";
}

// A 64-point rounded star, used a thousand times over a 256-pixel image, filled and stroked.
std::string Uses() {
  std::string d;
  for (int i = 0; i < 64; ++i) {
    // Even points lie 8 units from the centre (8, 8) and odd ones 6, so the outline fits a box of
    // 16 by 16 units.
    const double a = i * 2 * M_PI / 64, r = i % 2 ? 6 : 8;
    d += i ? " L" : "M";
    d += Num(8 + r * std::cos(a)) + " " + Num(8 + r * std::sin(a));
  }
  std::string body = "<defs><path id=\"s\" d=\"" + d + "z\"/></defs>";
  for (int i = 0; i < 1000; ++i) {
    // Places run along 32 columns, 8 units apart, then down by integer division: use 999 lands at
    // x 56, y 248. The outline is 16 units wide, so neighbours overlap.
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
  // A small negative such as -0.04 rounds to minus zero; without this it would be written as "-0".
  if (t == "-0.0") t = "0.0";
  if (t.size() > 2 && t.compare(t.size() - 2, 2, ".0") == 0) t.resize(t.size() - 2);
  if (t.compare(0, 2, "0.") == 0) t.erase(0, 1);
  if (t.compare(0, 3, "-0.") == 0) t.erase(1, 1);
  // The number written last, from its sign, its command letter or its blank.
  const size_t from = d->find_last_of(" -abcdefghijklmnopqrstuvwxyz");
  // A second point ends a number only if that number already has one: .3 and .4 may become ".3.4",
  // but 3 and .4 need a blank or they would read as 3.4. In a joined run `from` marks the start of
  // the run, which still gives the right answer, because a number joined without a sign begins
  // with its own point.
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
    // Five columns and four rows of centres, from (3, 3) to (21, 19.5). With a radius of at most
    // 2.3, the outlines stay inside the 24 units.
    const double cx = 3 + (p % 5) * 4.5, cy = 3 + (p / 5) * 5.5;
    std::string d = "M";
    d += Num(cx + 2);
    d += ' ';
    d += Num(cy);
    double px = cx + 2, py = cy;
    for (int i = 1; i <= 250; ++i) {
      // The radius swings between 1.7 and 2.3, by 0.9 radians of wave per segment, which makes the
      // edge wavy.
      const double a = i * 2 * M_PI / 250, r = 2 + 0.3 * std::sin(i * 0.9);
      const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
      // The control point before the segment's end: a quarter of an angle step back (pi/500 of
      // pi/125), at the radius the wave has half a step back.
      const double am = a - M_PI / 500, rm = 2 + 0.3 * std::sin(i * 0.9 - 0.45);
      // A smooth curve takes four numbers, its second control point and its end, both relative to
      // the previous end. The first control point is implied by the segment before.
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
    // Num() keeps two decimals, so offsets move in steps of 0.01. With 4,000 stops, about 40
    // neighbours of alternating colour share each offset.
    s += "<stop offset=\"" + Num(double(i) / count) + "\" stop-color=\"#" +
         (i % 2 ? "f00" : "00f") + "\"/>";
  }
  return s;
}

// Many stops repeated over one rectangle that covers the image.
std::string StopsOverImage(int side, bool radial, int stops, const char* spread) {
  // Gradient coordinates default to fractions of the painted box, so 0.05 of a 2048-pixel
  // rectangle is about 102 pixels. The short vector makes `spread` repeat or reflect the whole
  // stop list many times over the image.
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
  // With no centre or radius given, both default to 50%, so the circle touches the edges of each
  // rectangle and the corners take the last stop's colour.
  std::string body =
      "<defs><radialGradient id=\"g\"><stop offset=\"0\" stop-color=\"#fff\"/>"
      "<stop offset=\"1\" stop-color=\"#00f\"/></radialGradient></defs>";
  for (int i = 0; i < 8; ++i) body += R"~(<rect width="4096" height="4096" fill="url(#g)"/>)~";
  return Svg(4096, "0 0 4096 4096", body);
}

// A group of 95,000 children that are never drawn, used 4,900 times.
std::string SkippedFanOut() {
  std::string body = "<defs><g id=\"a\">";
  // A stop outside a gradient draws nothing, yet a renderer that walks the group for each use
  // passes 95,000 x 4,900 children, about 465 million. The one rectangle after them gives every
  // use something to draw.
  for (int i = 0; i < 95000; ++i) body += "<stop/>";
  body += "<rect width=\"1\" height=\"1\"/></g></defs>";
  for (int i = 0; i < 4900; ++i) body += "<use xlink:href=\"#a\"/>";
  return Svg(32, "0 0 32 32", body);
}

// A gradient with two stops among 95,000 other children, painted by 4,900 small shapes.
std::string GradientChildren() {
  std::string body = "<defs><linearGradient id=\"g\">";
  // Half of the other children come before the stops and half after, so a scan from either end has
  // to pass 47,500 of them.
  for (int i = 0; i < 47500; ++i) body += "<g/>";
  body += R"~(<stop offset="0" stop-color="#f00"/><stop offset="1" stop-color="#00f"/>)~";
  for (int i = 0; i < 47500; ++i) body += "<g/>";
  body += "</linearGradient></defs>";
  for (int i = 0; i < 4900; ++i) body += R"~(<rect width="1" height="1" fill="url(#g)"/>)~";
  return Svg(32, "0 0 32 32", body);
}

// A 2 MB paint reference inherited by 9,000 shapes.
std::string LongInheritedPaint() {
  // The reference names no element, so the fallback #f00 is what paints. Copying the
  // 2,097,152-letter value once per shape would move about 19 GB.
  std::string body = "<g fill=\"url(#" + std::string(2 << 20, 'a') + ") #f00\">";
  for (int i = 0; i < 9000; ++i) body += R"~(<rect width="1" height="1"/>)~";
  return Svg(32, "0 0 32 32", body + "</g>");
}

// A chain of entities doubling a run of blanks, which expat expands into a value.
std::string Entities(int doublings) {
  // e0 is 8 blanks and each further entity is the one before it twice, so entity n holds 8 x 2^n:
  // 524,288 blanks for e16 and 2,097,152 for e18. Documents may only name entities up to
  // `doublings`, and this text must come before the root element.
  std::string dtd = "<!DOCTYPE svg [<!ENTITY e0 \"        \">";
  for (int i = 1; i <= doublings; ++i) {
    dtd += "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i - 1) + ";&e" +
           std::to_string(i - 1) + ";\">";
  }
  return dtd + "]>";
}

// 2 MB of blanks before "none" in a display value, looked at through 4,000 uses.
std::string DisplayEntities() {
  // The word that hides the rectangle comes after the blanks, so each look at the value has to get
  // past them to learn that nothing is drawn.
  std::string body =
      "<defs><rect id=\"r\" width=\"64\" height=\"64\" display=\"&e18;none\"/></defs>";
  for (int i = 0; i < 4000; ++i) body += "<use xlink:href=\"#r\"/>";
  return Entities(18) + Svg(64, "0 0 64 64", body);
}

// Gradient and stop attributes behind 512 KB of blanks each, painted by 3,000 shapes.
std::string GradientEntities() {
  // Five values carry the blanks: the gradient's x2, and the offset and colour of both stops. That
  // makes about 2.6 MB to read whenever the gradient is resolved from its text.
  std::string body =
      "<defs><linearGradient id=\"g\" x2=\"&e16;1\"><stop offset=\"&e16;0\" "
      "stop-color=\"&e16;#f00\"/><stop offset=\"&e16;1\" stop-color=\"&e16;#00f\"/>"
      "</linearGradient></defs>";
  for (int i = 0; i < 3000; ++i) body += "<rect width=\"1\" height=\"1\" fill=\"url(#g)\"/>";
  return Entities(16) + Svg(64, "0 0 64 64", body);
}

// A 120 KB transform list used 2,000 times.
std::string TransformLists() {
  std::string list;
  while (list.size() < 120000) list += "translate(0.001 0.001) ";
  // The list ends up with 5,218 moves of 0.001, a shift of about 5.2 units in all, so the
  // rectangle stays inside the 64-unit view.
  std::string body =
      "<defs><rect id=\"r\" width=\"1\" height=\"1\" transform=\"" + list + "\"/></defs>";
  for (int i = 0; i < 2000; ++i) body += "<use xlink:href=\"#r\"/>";
  return Svg(64, "0 0 64 64", body);
}

std::string SelfGroup() {
  // Each use points at the group that contains it. Followed without a check for cycles, the two of
  // them would double the work at every level and never end.
  return Svg(64, "0 0 64 64",
             "<g id=\"a\"><rect width=\"1\" height=\"1\"/><use xlink:href=\"#a\"/>"
             "<use xlink:href=\"#a\"/></g>");
}

// 98,000 children with display none, used 1,000 times.
std::string UndrawnChildren() {
  std::string body = "<defs><g id=\"a\">";
  for (int i = 0; i < 98000; ++i) body += "<g display=\"none\"/>";
  // The group is walked 1,000 times over 98,000 children, 98 million visits, and not one pixel
  // comes of it.
  body += "</g></defs>";
  for (int i = 0; i < 1000; ++i) body += "<use xlink:href=\"#a\"/>";
  return Svg(64, "0 0 64 64", body);
}

std::string TranslucentCovers() {
  // Each rectangle covers about 67 million pixels. Opacity applies to the element as a whole, so a
  // renderer that composites it through a full layer at four bytes a pixel needs 256 MiB.
  return Svg(8192, "0 0 8192 8192",
             "<rect width=\"8192\" height=\"8192\" fill=\"#f00\" opacity=\"0.5\"/>"
             "<rect width=\"8192\" height=\"8192\" fill=\"#00f\" opacity=\"0.5\"/>");
}

// 3,000 var() levels of a fill, used 1,000 times.
std::string VarNesting(int depth) {
  std::string v;
  // A depth of 2 gives "var(--v0, var(--v1, #00f))". The document defines none of these
  // properties, so resolution has to go through every fallback down to the blue at the centre, and
  // there must be as many closing brackets as levels.
  for (int i = 0; i < depth; ++i) v += "var(--v" + std::to_string(i) + ", ";
  v += "#00f" + std::string(size_t(depth), ')');
  return Svg(64, "0 0 64 64", "<rect width=\"64\" height=\"64\" fill=\"" + v + "\"/>");
}

// A map: a square, and one stroked outline of 3,000 points nearly all above the image.
std::string OffCanvasMap() {
  std::string d = "M0 -40";
  // These points have y between -10 and -69, above the view.
  for (int i = 0; i < 3000; ++i) d += " L" + Num(i % 250) + " " + Num(-10 - (i * 7) % 60);
  // The tail comes down from (249, -63) to (200, 200), so the path's bounds meet the image and it
  // cannot be dropped as a whole.
  d += " L200 200 L250 200";
  return Svg(256, "0 0 256 256",
             "<rect x=\"20\" y=\"20\" width=\"100\" height=\"100\" fill=\"#00f\"/>"
             "<path fill=\"none\" stroke=\"#f00\" stroke-width=\"4\" d=\"" +
                 d + "\"/>");
}

// Hairlines across the image: lines, or path outlines.
std::string Hairlines(int side, int count, bool paths) {
  std::string body;
  for (int i = 0; i < count; ++i) {
    const double a = double(i) * side / count, b = side - 1 - a;
    if (paths) {
      body += "<path fill=\"none\" stroke=\"#0a0\" stroke-width=\"0.5\" d=\"M0 " + Num(a) + " L" +
              std::to_string(side) + " " + Num(b) + "\"/>";
    } else {
      body += "<line x1=\"0\" y1=\"" + Num(a) + "\" x2=\"" + std::to_string(side) + "\" y2=\"" +
              Num(b) + "\" stroke=\"#f00\"/>";
    }
  }
  const std::string s = std::to_string(side);
  return Svg(side, "0 0 " + s + " " + s, body);
}

}  // namespace

const std::vector<Case>& Cases() {
  // Built on the first call, including every document text, and kept until the program ends, so
  // the returned reference stays valid. The two sizes in each entry match the side its builder
  // gives to Svg() and have to change with it.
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
      {"offcanvas_map", "a square and a 3,000-point stroke off the canvas, 256 px", true, 256, 256,
       OffCanvasMap()},
      {"hairlines_2048", "100 lines across a 2048 px image", true, 2048, 2048,
       Hairlines(2048, 100, false)},
      {"hairlines_640", "1,000 path hairlines across a 640 px image", true, 640, 640,
       Hairlines(640, 1000, true)},
      {"display_entities", "a 2 MB display value from entities, 4,000 uses", false, 64, 64,
       DisplayEntities()},
      {"gradient_entities", "gradient and stop values of 512 KB from entities, 3,000 paints", false,
       64, 64, GradientEntities()},
      {"transform_lists", "a 120 KB transform list used 2,000 times", false, 64, 64,
       TransformLists()},
      {"self_group", "a group that uses itself twice", false, 64, 64, SelfGroup()},
      {"undrawn_children", "98,000 display:none children used 1,000 times", false, 64, 64,
       UndrawnChildren()},
      {"translucent_8192", "two translucent 8192 px rectangles", false, 8192, 8192,
       TranslucentCovers()},
      {"var_nesting", "50,000 nested var() fallbacks in one fill (600 KB)", false, 64, 64,
       VarNesting(50000)},
  };
  return cases;
}

// Documents that each load one charge site far more than the others, ordinary shapes and
// hostile ones, for the table of nanoseconds per unit.
std::vector<Case> SiteCases() {
  std::vector<Case> out;
  // One side serves as both width and height; it must equal the side passed to Svg() in `text`.
  auto add = [&](const char* name, const char* what, bool art, int side, std::string text) {
    out.push_back({name, what, art, side, side, std::move(text)});
  };
  add("input_comment", "4 MB of comment (text read)", false, 16,
      Svg(16, "0 0 16 16", "<!--" + std::string(4 << 20, 'x') + "-->"));
  add("input_blanks", "4 MB of blanks between elements (text read, character data)", false, 16,
      Svg(16, "0 0 16 16", "<g>" + std::string(4 << 20, ' ') + "</g>"));
  {
    std::string b;
    for (int i = 0; i < 99000; ++i) b += "<g/>";
    add("elements_empty", "99,000 empty groups (elements made, walked)", false, 16,
        Svg(16, "0 0 16 16", b));
  }
  {
    std::string b;
    for (int i = 0; i < 20000; ++i) {
      // Row i / 200 takes 200 rectangles but x repeats after 100, so rectangles 50 and 150 cover
      // the same place. All of them stay in the top left 100 by 100 units.
      b += "<rect x=\"" + Num(i % 100) + "\" y=\"" + Num(i / 200) +
           "\" width=\"1\" height=\"1\" fill=\"#1e88e5\" stroke=\"none\" "
           "fill-opacity=\".5\" opacity=\"1\"/>";
    }
    add("elements_rects", "20,000 small rectangles with 8 attributes (parse and draw)", true, 256,
        Svg(256, "0 0 256 256", b));
  }
  {
    // About 113,000 repeats of the three transforms. 1.01 to that power is beyond the range of a
    // double, so the multiplied matrix does not stay finite.
    add("attr_transforms", "4 MB of transform lists in one attribute", false, 16,
        Svg(
            16, "0 0 16 16", "<rect width=\"1\" height=\"1\" transform=\"" + [] {
              std::string t;
              while (t.size() < (4u << 20)) t += "translate(1 1) rotate(3) scale(1.01) ";
              return t;
            }() + "\"/>"));
  }
  add("attr_blanks", "4 MB of blanks before a colour", false, 16,
      Svg(16, "0 0 16 16",
          "<rect width=\"1\" height=\"1\" fill=\"" + std::string(4 << 20, ' ') + "red\"/>"));
  add("attr_unknown", "4 MB of an attribute nobody reads", false, 16,
      Svg(16, "0 0 16 16",
          "<rect width=\"1\" height=\"1\" data-x=\"" + std::string(4 << 20, 'x') + "\"/>"));
  {
    // Every pair of lines returns to its start, so 524,288 segments stay within 0.1 units and the
    // cost lies in reading rather than filling.
    std::string d = "M0 0";
    while (d.size() < (4u << 20)) d += " l.1 .1 l-.1 -.1";
    add("outline_bytes", "4 MB of path data drawn once", false, 16,
        Svg(16, "0 0 16 16", "<path d=\"" + d + "\"/>"));
  }
  {
    // Over a million points that go back and forth on one diagonal, enclosing no area.
    std::string pts;
    while (pts.size() < (4u << 20)) pts += "1,1 2,2 ";
    add("outline_points", "4 MB of polygon points", false, 16,
        Svg(16, "0 0 16 16", "<polygon points=\"" + pts + "\"/>"));
  }
  add("text_data", "4 MB of text", false, 16,
      Svg(16, "0 0 16 16", "<text>" + std::string(4 << 20, 'x') + "</text>"));
  add("image_8192", "an empty 8192 px image", false, 8192, Svg(8192, "0 0 8192 8192", ""));
  {
    std::string b;
    // Each rectangle fills the whole image: 1,300 x 65,536 is about 85 million pixels.
    for (int i = 0; i < 1300; ++i) b += "<rect width=\"256\" height=\"256\" fill=\"#00f\"/>";
    add("cover_pixels", "1,300 rectangles over a 256 px image", false, 256,
        Svg(256, "0 0 256 256", b));
  }
  {
    std::string b = "<defs><path id=\"p\" fill=\"#f00\" d=\"M0 0";
    // Even points go to y 256 and odd ones to y 0, so each of the 200 edges crosses all 256 rows.
    for (int i = 0; i < 200; ++i) b += " L" + std::to_string(i) + (i % 2 ? " 0" : " 256");
    b += "\"/></defs>";
    for (int i = 0; i < 80; ++i) b += "<use xlink:href=\"#p\"/>";
    add("rows_tall", "80 uses of 200 edges across a 256 px image", false, 256,
        Svg(256, "0 0 256 256", b));
  }
  {
    std::string d = "M100 100";
    // Each half-unit step turns by 2.4 radians from the one before, so the steps nearly cancel and
    // the path stays close to (100, 100).
    for (int i = 0; i < 5000; ++i)
      d += " l" + Num(std::cos(i * 2.4) / 2) + " " + Num(std::sin(i * 2.4) / 2);
    add("rows_tangled", "5,000 edges tangled within two rows", false, 256,
        Svg(256, "0 0 256 256", "<path fill=\"#f00\" d=\"" + d + "\"/>"));
  }
  {
    std::string d = "M0 5";
    // The line runs back and forth at one height, so there are points to process but no area to
    // fill.
    for (int i = 0; i < 1000; ++i) d += " h10 h-10";
    std::string b = "<defs><path id=\"p\" fill=\"#f00\" d=\"" + d + "\"/></defs>";
    for (int i = 0; i < 3500; ++i) b += "<use xlink:href=\"#p\"/>";
    add("points_uses", "3,500 uses of 2,001 level points", false, 256, Svg(256, "0 0 256 256", b));
  }
  {
    std::string d = "M10 10";
    // Two steps go 3 units left and back while sinking 0.01, so the stroke reverses at nearly
    // every point and ends 100 units lower.
    for (int i = 0; i < 20000; ++i) d += (i % 2 ? " l3 0" : " l-3 .01");
    add("stroke_points", "a stroked outline of 20,000 points", false, 256,
        Svg(256, "0 0 256 256",
            "<path fill=\"none\" stroke=\"#f00\" stroke-width=\"2\" d=\"" + d + "\"/>"));
  }
  {
    std::string d = "M128 128";
    for (int i = 1; i < 30000; ++i) {
      // The spiral makes about 239 turns out to a radius of 120, so turns lie half a unit apart
      // and the one-unit stroke overlaps its neighbours.
      const double a = i * 0.05, r = 120.0 * i / 30000;
      d += " L" + Num(128 + r * std::cos(a)) + " " + Num(128 + r * std::sin(a));
    }
    add("stroke_spiral", "a stroked spiral of 30,000 points", true, 256,
        Svg(256, "0 0 256 256", "<path fill=\"none\" stroke=\"#f00\" d=\"" + d + "\"/>"));
  }
  {
    // The same walk as rows_tangled with half the edges; comparing the two shows how the cost
    // grows with the edge count.
    std::string d = "M100 100";
    for (int i = 0; i < 2500; ++i)
      d += " l" + Num(std::cos(i * 2.4) / 2) + " " + Num(std::sin(i * 2.4) / 2);
    add("rows_tangled_2500", "2,500 edges tangled within two rows", false, 256,
        Svg(256, "0 0 256 256", "<path fill=\"#f00\" d=\"" + d + "\"/>"));
  }
  {
    std::string d;
    // Every M starts a subpath of its own, so each short line is stroked with its own two ends.
    for (int i = 0; i < 20000; ++i) d += "M" + Num(i % 200) + " " + Num(i / 100) + " l1 1";
    add("stroke_subpaths", "20,000 stroked subpaths", false, 256,
        Svg(256, "0 0 256 256",
            "<path fill=\"none\" stroke=\"#f00\" stroke-width=\"2\" d=\"" + d + "\"/>"));
  }
  {
    std::string b;
    for (int i = 0; i < 1000; ++i) b += "<rect width=\"1\" height=\"1\" fill=\"#f00\"/>";
    add("draws_small", "1,000 one-pixel rectangles", true, 256, Svg(256, "0 0 256 256", b));
  }
  {
    std::string b;
    // At an opacity of 1 a renderer could skip the layer; 0.99 asks for one at each level. Sixty
    // layers of 2048 by 2048 at four bytes a pixel come to 960 MiB if all are held at once.
    for (int i = 0; i < 60; ++i) b += "<g opacity=\"0.99\">";
    b += "<rect width=\"2048\" height=\"2048\" fill=\"#00f\"/>";
    for (int i = 0; i < 60; ++i) b += "</g>";
    add("layers_nested", "60 nested translucent groups over 2048 px", false, 2048,
        Svg(2048, "0 0 2048 2048", b));
  }
  add("stops_many", "4,000 stops repeated over 2048 px", false, 2048,
      StopsOverImage(2048, false, 4000, "repeat"));
  add("gradient_cover", "a 2-stop radial gradient over 8 full 4096 px rectangles", false, 4096,
      RadialCover());
  // stops_repeat_2048 and radial_cover have the same text as stops_many and gradient_cover above,
  // so those two documents appear twice under different names.
  for (const Case& c : Cases()) out.push_back(c);
  return out;
}

}  // namespace svg_trial
