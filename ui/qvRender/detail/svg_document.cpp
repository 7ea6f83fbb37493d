/*
 * Turns SVG text into a tree of SvgElement nodes whose attribute values are already parsed, so
 * that drawing reads typed values. ParseSvgDocument runs expat over the whole text in one call,
 * and expat calls OnStart, OnText and OnEnd, which share one Parser: its stack holds the open
 * elements, its counter and budget decide when to stop. OnStart passes attributes on to
 * SetSvgAttribute, which looks the name up in the AttrSpec tables and converts the text by its
 * Kind. A value that does not convert is left out and parsing goes on; a limit that is passed ends
 * the parse with null.
 */
#include "ui/qvRender/detail/svg_document.h"

#include <expat.h>

#include <algorithm>
#include <cstring>

#include "ui/qvRender/detail/svg_values.h"
#include "ui/qvRender/log_print.h"

namespace qvr::detail {

namespace {

// Icons are shallow and small; these bound the work a crafted document can ask for.
constexpr int kMaxDepth = 128;
// Counts skipped elements and text literals too, not just the elements that end up in the tree.
constexpr size_t kMaxElements = 100000;

// The index of a name is its SvgTag number ("rect" is entry 30, kSvgRect), so the order must match
// that enum. The null entry holds place 34 for text literals, which OnText makes and no markup can
// name.
const char* const kTagNames[] = {"circle",
                                 "clipPath",
                                 "defs",
                                 "ellipse",
                                 "feBlend",
                                 "feColorMatrix",
                                 "feComposite",
                                 "feDiffuseLighting",
                                 "feDisplacementMap",
                                 "feDistantLight",
                                 "feFlood",
                                 "feGaussianBlur",
                                 "feImage",
                                 "feMorphology",
                                 "feOffset",
                                 "fePointLight",
                                 "feSpecularLighting",
                                 "feSpotLight",
                                 "feTurbulence",
                                 "filter",
                                 "g",
                                 "image",
                                 "line",
                                 "linearGradient",
                                 "mask",
                                 "path",
                                 "pattern",
                                 "polygon",
                                 "polyline",
                                 "radialGradient",
                                 "rect",
                                 "stop",
                                 "svg",
                                 "text",
                                 nullptr /* text literal */,
                                 "textPath",
                                 "tspan",
                                 "use"};

// Selects the parser for a value and with it the SvgValue alternative that is stored. The renderer
// asks for that alternative by type, so a kind that stores another type makes the attribute
// invisible to it.
enum class Kind {
  kLength,
  kNumber,
  kPaint,
  kColor,
  kKeyword,
  kTransform,
  kPath,
  kPoints,
  // Checked for syntax only: the parsed list is dropped and the text alone is kept.
  kLengths,
  kOffset,
  // Accepted whatever is written; the value stays empty and only the text can be read back.
  kAny,
  kUnits,
  kSpread,
  kDisplay
};

struct AttrSpec {
  const char* name;
  Kind kind;
  // The position of a word is the number stored, and the renderer compares those numbers:
  // "evenodd" must stay at 1 and "visible" at 0. "inherit" has to be the last word, since Parse
  // looks for it only there.
  std::initializer_list<const char*> words = {};
};

// Looked up for elements of every tag, after their own tables, and the only names that a style
// declaration can set.
const AttrSpec kPresentation[] = {
    {"fill", Kind::kPaint},
    {"fill-opacity", Kind::kNumber},
    {"fill-rule", Kind::kKeyword, {"nonzero", "evenodd", "inherit"}},
    {"clip-rule", Kind::kKeyword, {"nonzero", "evenodd", "inherit"}},
    {"stroke", Kind::kPaint},
    {"stroke-dasharray", Kind::kLengths},
    {"stroke-dashoffset", Kind::kLength},
    {"stroke-linecap", Kind::kKeyword, {"butt", "round", "square", "inherit"}},
    {"stroke-linejoin", Kind::kKeyword, {"miter", "round", "bevel", "inherit"}},
    {"stroke-miterlimit", Kind::kNumber},
    {"stroke-opacity", Kind::kNumber},
    {"stroke-width", Kind::kLength},
    {"visibility", Kind::kKeyword, {"visible", "hidden", "collapse", "inherit"}},
    {"color", Kind::kColor},
    {"color-interpolation", Kind::kKeyword, {"auto", "sRGB", "linearRGB", "inherit"}},
    {"color-interpolation-filters", Kind::kKeyword, {"auto", "sRGB", "linearRGB", "inherit"}},
    {"opacity", Kind::kNumber},
    {"display", Kind::kDisplay},
    {"stop-color", Kind::kColor},
    {"stop-opacity", Kind::kNumber},
    {"clip-path", Kind::kAny},
    {"mask", Kind::kAny},
    {"filter", Kind::kAny},
    {"font-family", Kind::kAny},
    {"font-size", Kind::kAny},
    {"font-weight", Kind::kAny},
    {"font-style", Kind::kAny},
    {"text-anchor", Kind::kAny},
};

const AttrSpec kOwnRect[] = {{"x", Kind::kLength},     {"y", Kind::kLength},
                             {"width", Kind::kLength}, {"height", Kind::kLength},
                             {"rx", Kind::kLength},    {"ry", Kind::kLength}};
const AttrSpec kOwnCircle[] = {{"cx", Kind::kLength}, {"cy", Kind::kLength}, {"r", Kind::kLength}};
const AttrSpec kOwnEllipse[] = {
    {"cx", Kind::kLength}, {"cy", Kind::kLength}, {"rx", Kind::kLength}, {"ry", Kind::kLength}};
const AttrSpec kOwnLine[] = {
    {"x1", Kind::kLength}, {"y1", Kind::kLength}, {"x2", Kind::kLength}, {"y2", Kind::kLength}};
const AttrSpec kOwnPath[] = {{"d", Kind::kPath}};
const AttrSpec kOwnPoly[] = {{"points", Kind::kPoints}};
const AttrSpec kOwnUse[] = {{"x", Kind::kLength},
                            {"y", Kind::kLength},
                            {"width", Kind::kLength},
                            {"height", Kind::kLength}};
const AttrSpec kOwnLinear[] = {
    {"x1", Kind::kLength},           {"y1", Kind::kLength},
    {"x2", Kind::kLength},           {"y2", Kind::kLength},
    {"gradientUnits", Kind::kUnits}, {"gradientTransform", Kind::kTransform},
    {"spreadMethod", Kind::kSpread}};
const AttrSpec kOwnRadial[] = {{"cx", Kind::kLength},
                               {"cy", Kind::kLength},
                               {"r", Kind::kLength},
                               {"fx", Kind::kLength},
                               {"fy", Kind::kLength},
                               {"gradientUnits", Kind::kUnits},
                               {"gradientTransform", Kind::kTransform},
                               {"spreadMethod", Kind::kSpread}};
// The two stop properties are also in kPresentation; listed here as well, they are accepted on a
// stop when only own attributes are allowed.
const AttrSpec kOwnStop[] = {
    {"offset", Kind::kOffset}, {"stop-color", Kind::kColor}, {"stop-opacity", Kind::kNumber}};

// Exact, case-sensitive match. The result points into a table of static lifetime, so it may be
// kept.
template <size_t N>
const AttrSpec* Find(const AttrSpec (&specs)[N], const char* name) {
  for (const AttrSpec& s : specs) {
    if (std::strcmp(s.name, name) == 0) return &s;
  }
  return nullptr;
}

// Null for tags without a table, such as g, svg or clipPath; the caller then goes on to the common
// attributes.
const AttrSpec* FindOwn(int32_t tag, const char* name) {
  switch (tag) {
    case kSvgRect:
      return Find(kOwnRect, name);
    case kSvgCircle:
      return Find(kOwnCircle, name);
    case kSvgEllipse:
      return Find(kOwnEllipse, name);
    case kSvgLine:
      return Find(kOwnLine, name);
    case kSvgPath:
      return Find(kOwnPath, name);
    case kSvgPolygon:
    case kSvgPolyline:
      return Find(kOwnPoly, name);
    case kSvgUse:
      return Find(kOwnUse, name);
    case kSvgLinearGradient:
      return Find(kOwnLinear, name);
    case kSvgRadialGradient:
      return Find(kOwnRadial, name);
    case kSvgStop:
      return Find(kOwnStop, name);
    default:
      return nullptr;
  }
}

// Parses the value as its kind says; false when it does not parse.
bool Parse(const AttrSpec& spec, const char* value, SvgValue* out) {
  const std::string_view v(value);
  const std::string_view t = TrimSvg(v);
  // A keyword list ends with "inherit" where the property takes it.
  const bool inheritable = spec.kind == Kind::kPaint || spec.kind == Kind::kColor ||
                           (spec.kind == Kind::kKeyword && spec.words.size() > 0 &&
                            std::strcmp(spec.words.end()[-1], "inherit") == 0);
  // Has to come before the switch: "inherit" is itself in the keyword lists and would be stored as
  // a number, 2 for fill-rule. As SvgInherit it matches none of the types the renderer applies, so
  // the parent's value stands.
  if (inheritable && t == "inherit") {
    *out = SvgInherit{};
    return true;
  }
  switch (spec.kind) {
    case Kind::kLength: {
      SVGLength l;
      if (!ParseSvgLength(v, &l)) return false;
      *out = l;
      return true;
    }
    case Kind::kNumber:
    case Kind::kOffset: {
      float f;
      if (!(spec.kind == Kind::kNumber ? ParseSvgNumber(v, &f) : ParseSvgOffset(v, &f))) {
        return false;
      }
      *out = f;
      return true;
    }
    case Kind::kPaint: {
      SvgPaintValue p;
      if (!ParseSvgPaint(v, &p)) return false;
      *out = std::move(p);
      return true;
    }
    case Kind::kColor: {
      // Kept as a marker, because the current colour is known only while drawing.
      if (t == "currentColor") {
        *out = SvgCurrentColor{};
        return true;
      }
      SVGColor c;
      if (!ParseSvgColor(v, &c)) return false;
      *out = std::move(c);
      return true;
    }
    case Kind::kKeyword:
    case Kind::kUnits:
    case Kind::kSpread: {
      int k;
      // The index is what gets stored. For units 0 is userSpaceOnUse and 1 objectBoundingBox; for
      // spread 0, 1 and 2 choose clamp, mirror and repeat in the gradient code.
      const bool ok = spec.kind == Kind::kKeyword ? ParseSvgKeyword(v, spec.words, &k)
                      : spec.kind == Kind::kUnits
                          ? ParseSvgKeyword(v, {"userSpaceOnUse", "objectBoundingBox"}, &k)
                          : ParseSvgKeyword(v, {"pad", "reflect", "repeat"}, &k);
      if (!ok) return false;
      *out = k;
      return true;
    }
    case Kind::kTransform: {
      M33 m;
      if (!ParseSvgTransform(v, &m)) return false;
      *out = m;
      return true;
    }
    case Kind::kPath:
    case Kind::kPoints:
      return false;  // outlines are parsed by ParseOutline
    case Kind::kLengths: {
      std::vector<SVGLength> l;
      *out = std::monostate{};
      return t == "none" || ParseSvgLengthList(v, &l);
    }
    // Cannot fail: 1 for "none", 0 for any other text.
    case Kind::kDisplay:
      *out = int(t == "none");
      return true;
    case Kind::kAny:
      *out = std::monostate{};
      return true;
  }
  return false;
}

// Parses into a local first, so a refused value leaves an earlier one in place. An accepted one
// replaces it, which is how style declarations override attributes.
bool Store(SvgElement* e, const char* name, const AttrSpec& spec, const char* value) {
  SvgValue v;
  if (!Parse(spec, value, &v)) return false;
  e->attrs[name] = SvgAttr{value, std::move(v)};
  return true;
}

// The outline that "d" or "points" describes, in the element's own coordinates (null when the
// value does not parse); empty when it draws nothing.
std::shared_ptr<PathImpl_Sk> ParseOutline(int32_t tag, Kind kind, const char* value) {
  auto p = PathImpl_Sk::Create();
  // Whatever was added to the path before an error is dropped with it.
  if (kind == Kind::kPath) return ParseSvgPathData(value, p.get()) ? p : nullptr;
  std::vector<float> n;
  if (!ParseSvgNumberList(value, &n)) return nullptr;
  // An empty path, not null: too few numbers for a point count as a valid value that draws
  // nothing.
  if (n.size() < 2) return p;
  p->moveTo(n[0], n[1]);
  // Takes whole pairs only, so an odd last number is ignored: "0,0 10,0 10" has five numbers and
  // gives one line, to (10, 0).
  for (size_t i = 2; i + 1 < n.size(); i += 2) p->lineTo(n[i], n[i + 1]);
  // The one difference between the two tags: a polyline stays open.
  if (tag == kSvgPolygon) p->close();
  return p;
}

// Fills the typed fields and not attrs, so attr("width") finds nothing on an svg element.
bool SetSvgGeometry(SvgElement* e, const char* name, const char* value) {
  SVGLength* length = nullptr;
  if (std::strcmp(name, "x") == 0) length = &e->x;
  if (std::strcmp(name, "y") == 0) length = &e->y;
  if (std::strcmp(name, "width") == 0) length = &e->width;
  if (std::strcmp(name, "height") == 0) length = &e->height;
  if (length) return ParseSvgLength(value, length);
  if (std::strcmp(name, "viewBox") == 0) {
    // Read into a local so that the view box already held survives a value that does not parse.
    Rect r;
    if (!ParseSvgViewBox(value, &r)) return false;
    e->viewBox = {r, true};
    return true;
  }
  if (std::strcmp(name, "preserveAspectRatio") == 0) {
    return ParseSvgPreserveAspectRatio(value, &e->preserveAspectRatio);
  }
  return false;
}

// Must name the same attributes as SetSvgGeometry. One listed only here would be refused on svg
// elements; one handled only there would not be reached.
bool IsSvgGeometry(const char* name) {
  for (const char* n : {"x", "y", "width", "height", "viewBox", "preserveAspectRatio"}) {
    if (std::strcmp(name, n) == 0) return true;
  }
  return false;
}

// A refused declaration does not stop the ones after it; the result is false if there was any.
// Names outside kPresentation, such as transform or width, are refused.
bool SetStyle(SvgElement* e, const char* value) {
  bool ok = true;
  for (const auto& [n, v] : ParseSvgStyle(value)) {
    const AttrSpec* spec = Find(kPresentation, n.c_str());
    if (!spec || !Store(e, n.c_str(), *spec, v.c_str())) ok = false;
  }
  return ok;
}

// The user data of the expat handlers, alive for one parse.
struct Parser {
  XML_Parser xml = nullptr;
  std::shared_ptr<SvgDocument> doc = std::make_shared<SvgDocument>();
  // The raw pointers stay valid because the document owns each element from before it is pushed,
  // through its root or its parent's children.
  std::vector<SvgElement*> stack;  // null entries: inside a skipped element
  size_t elements = 0;
  bool failed = false;
  SvgBudget* budget = nullptr;

  // Stops expat for good, which makes XML_Parse return an error. Expat may still deliver a few
  // events after the stop, so each handler checks failed first.
  void fail() {
    failed = true;
    XML_StopParser(xml, XML_FALSE);
  }
  // False (parse stopped) past the budget.
  bool spend(double units) {
    if (SpendSvg(budget, SvgBudget::kParse, units)) return true;
    fail();
    return false;
  }
};

// Unless the parse fails, pushes exactly one stack entry, null for a skipped element, to match the
// one that OnEnd pops.
void OnStart(void* user, const XML_Char* name, const XML_Char** atts) {
  auto* p = static_cast<Parser*>(user);
  if (p->failed) return;
  // The test comes before the push, so 128 open elements are allowed and the next one fails.
  if (p->stack.size() >= size_t(kMaxDepth) || ++p->elements > kMaxElements) return p->fail();
  // Every attribute of every element, skipped ones too. What is longer than the tag as written
  // came from entities, which expat expanded at a cost of its own.
  double units = SvgBudget::kParseElement + SvgBudget::kAttrByte * double(std::strlen(name));
  // Names and values together, for comparison with the length of the tag as written.
  size_t bytes = 0;
  for (size_t i = 0; atts[i]; ++i) {
    const size_t n = std::strlen(atts[i]);
    bytes += n;
    // Expat hands over names and values in turn, so odd entries are values and the one before is
    // the name.
    const bool outline = i % 2 == 1 && (std::strcmp(atts[i - 1], "d") == 0 ||
                                        std::strcmp(atts[i - 1], "points") == 0);
    units += (outline ? SvgBudget::kOutlineByte : SvgBudget::kAttrByte) * double(n);
    if (i % 2 == 1) units += SvgBudget::kParseAttr;
  }
  const size_t written = size_t(std::max(XML_GetCurrentByteCount(p->xml), 0));
  // Without entities the written tag, with its quotes and spaces, is the longer and nothing is
  // added. A tag of 40 bytes whose attributes come to 1040 costs 1000 * 30 units more.
  if (bytes > written) units += SvgBudget::kExpandedByte * double(bytes - written);
  // Paid before anything is allocated. A plain rect with x="10" costs 600 + 24 for its name, 6 for
  // "x", 12 for "10" and 250 for the attribute, 892 in all.
  if (!p->spend(units)) return;
  const int32_t tag = SvgTagOf(name);
  SvgElement* parent = p->stack.empty() ? nullptr : p->stack.back();
  // A null top with a stack that is not empty means inside a skipped element; an empty stack means
  // this is the root.
  if (!p->stack.empty() && !parent) {
    p->stack.push_back(nullptr);
    return;
  }
  // Comes before the test for unknown tags, so that an unknown root fails the parse and is not
  // skipped.
  if (!parent && tag != kSvgSvg) return p->fail();
  if (tag < 0) {
    // Elements outside the model are skipped with everything inside them.
    p->stack.push_back(nullptr);
    return;
  }
  auto e = std::make_shared<SvgElement>();
  e->tag = tag;
  e->outermost = !parent;
  // Held back until the other attributes are set, so that style wins wherever it is written:
  // fill="red" with style="fill:blue" gives blue.
  const char* style = nullptr;
  for (size_t i = 0; atts[i] && atts[i + 1]; i += 2) {
    if (std::strcmp(atts[i], "style") == 0) {
      style = atts[i + 1];
      continue;
    }
    // Values that do not parse are left out, as if not written.
    SetSvgAttribute(e.get(), atts[i], atts[i + 1], false);
  }
  if (style) SetStyle(e.get(), style);
  // emplace does nothing for a key that exists, so the first element with a duplicated id keeps
  // it.
  if (const std::string* id = e->attr("id")) p->doc->ids.emplace(*id, e);
  if (parent) {
    parent->children.push_back(e);
  } else {
    p->doc->root = e;
  }
  p->stack.push_back(e.get());
}

void OnEnd(void* user, const XML_Char*) {
  auto* p = static_cast<Parser*>(user);
  // A charge of 0 only asks whether the budget still holds.
  if (p->failed || !p->spend(0)) return;
  if (!p->stack.empty()) p->stack.pop_back();
}

void OnText(void* user, const XML_Char* s, int len) {
  auto* p = static_cast<Parser*>(user);
  if (p->failed || !p->spend(SvgBudget::kTextByte * double(len))) return;
  // Text outside the root or in a skipped element is dropped, though it was charged above.
  if (p->stack.empty() || !p->stack.back()) return;
  SvgElement* parent = p->stack.back();
  if (parent->tag != kSvgText && parent->tag != kSvgTSpan && parent->tag != kSvgTextPath) return;
  // Expat may deliver one run of text in several pieces; they are joined here. Skipped elements
  // leave no child, so text on both sides of one also joins, while a tspan between them starts a
  // new literal.
  if (!parent->children.empty() && parent->children.back()->tag == kSvgTextLiteral) {
    parent->children.back()->text.append(s, size_t(len));
    return;
  }
  if (++p->elements > kMaxElements) return p->fail();
  auto lit = std::make_shared<SvgElement>();
  lit->tag = kSvgTextLiteral;
  // Expat's text is not zero-terminated, so the length has to be given.
  lit->text.assign(s, size_t(len));
  parent->children.push_back(lit);
}

}  // namespace

// Matches the name as written, case and prefix included: "svg:rect" gives -1.
int32_t SvgTagOf(const char* name) {
  for (int32_t i = 0; i < int32_t(std::size(kTagNames)); ++i) {
    if (kTagNames[i] && std::strcmp(kTagNames[i], name) == 0) return i;
  }
  return -1;
}

bool SetSvgAttribute(SvgElement* e, const char* name, const char* value, bool ownOnly) {
  if (!e || !name || !value) return false;
  // Ends here for these names whether or not the value parses, and ownOnly makes no difference.
  if (e->tag == kSvgSvg && IsSvgGeometry(name)) return SetSvgGeometry(e, name, value);
  if (const AttrSpec* own = FindOwn(e->tag, name)) {
    if (own->kind == Kind::kPath || own->kind == Kind::kPoints) {
      auto outline = ParseOutline(e->tag, own->kind, value);
      if (!outline) return false;
      // Puts a new path in place and does not edit the old one, so whoever still holds that one
      // sees no change. The attribute's value stays empty: drawing uses the outline.
      e->outline = std::move(outline);
      e->attrs[name] = SvgAttr{value, std::monostate{}};
      return true;
    }
    return Store(e, name, *own, value);
  }
  if (ownOnly) return false;
  if (std::strcmp(name, "style") == 0) return SetStyle(e, value);
  if (std::strcmp(name, "href") == 0 || std::strcmp(name, "xlink:href") == 0) {
    // Both spellings share one key, so the last one set wins and readers look up "href" alone.
    e->attrs["href"] = SvgAttr{value, std::monostate{}};
    return true;
  }
  if (std::strcmp(name, "id") == 0) {
    e->attrs["id"] = SvgAttr{value, std::monostate{}};
    return true;
  }
  if (std::strcmp(name, "transform") == 0) {
    // Kept out of kPresentation, so a style declaration cannot set it.
    static const AttrSpec kTransformSpec{"transform", Kind::kTransform};
    return Store(e, name, kTransformSpec, value);
  }
  if (const AttrSpec* spec = Find(kPresentation, name)) return Store(e, name, *spec, value);
  return false;
}

std::shared_ptr<SvgDocument> ParseSvgDocument(const void* bytes, size_t length, SvgBudget* budget) {
  // XML_Parse takes the length as an int, hence the upper bound.
  if (!bytes || length == 0 || length > size_t(INT32_MAX)) return nullptr;
  SvgBudget own;
  // The result is dropped so that the count taken after the parse covers this document alone.
  TakeSvgVarCuts();
  Parser p;
  // A caller's budget carries what is left of it on to whatever is charged next, such as the
  // drawing.
  p.budget = budget ? budget : &own;
  // Made without namespace processing, so prefixes arrive as written; SetSvgAttribute relies on
  // that for "xlink:href".
  p.xml = XML_ParserCreate(nullptr);
  if (!p.xml) return nullptr;
  XML_SetUserData(p.xml, &p);
  XML_SetElementHandler(p.xml, OnStart, OnEnd);
  XML_SetCharacterDataHandler(p.xml, OnText);
  // Every byte of the text is read, whatever it holds (a comment or a run of text hands
  // nothing over until it ends): charged before expat starts. What expat makes of it beyond
  // its length (entities expanded) is charged as it is handed over.
  const bool ok =
      SpendSvg(p.budget, SvgBudget::kParse, SvgBudget::kInputByte * double(length)) &&
      XML_Parse(p.xml, static_cast<const char*>(bytes), int(length), XML_TRUE) == XML_STATUS_OK;
  // Where the parse stopped; nothing read when the text alone is past the budget.
  const int64_t read = p.failed ? std::max<int64_t>(XML_GetCurrentByteIndex(p.xml), 0)
                       : ok     ? int64_t(length)
                                : 0;
  // Not before the byte index has been read from it.
  XML_ParserFree(p.xml);
  // Tested first, so that running out of work is logged, while malformed text returns null below
  // without a message.
  if (p.budget->failed) {
    LogPrint(3, __FILE__, __LINE__, __func__, "svg",
             "parse stopped past %lld units of work, %lld bytes of %lld read",
             static_cast<long long>(SvgBudget::kWork), static_cast<long long>(read),
             static_cast<long long>(length));
    return nullptr;
  }
  if (const int cuts = TakeSvgVarCuts()) {
    LogPrint(3, __FILE__, __LINE__, __func__, "svg",
             "%d values with var() fallbacks nested past %d levels left out", cuts,
             kMaxSvgVarNesting);
  }
  // The root may be set although the text broke off later; such a partial tree is not handed out.
  if (!ok || p.failed || !p.doc->root) return nullptr;
  return p.doc;
}

}  // namespace qvr::detail
