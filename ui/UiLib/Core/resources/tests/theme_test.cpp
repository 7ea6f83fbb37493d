#include "ui/UiLib/Core/resources/theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/UiLib/Core/base/theme_value.h"

namespace UiLib {
namespace {

std::u16string Text(const CUiString& s) { return s.GetData(); }
std::u16string Ascii(const std::string& s) { return {s.begin(), s.end()}; }

// Records attributes in the order they are set.
class RecordingTarget : public IStyleTarget {
 public:
  void SetStyleAttribute(const char16_t* name, const char16_t* value) override {
    set.emplace_back(name, value);
  }
  std::vector<std::pair<std::u16string, std::u16string>> set;
};

std::vector<std::string> g_log_lines;
void RecordLog(int, const char*, int, const char*, const char*, const char* message) {
  g_log_lines.push_back(message);
}

// Theme files served from a table; every test starts with no process themes.
class ThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetThemeFileReader([this](const CUiString& path, std::string* bytes) {
      auto it = files_.find(Text(path));
      if (it == files_.end()) return false;
      *bytes = it->second;
      return true;
    });
    g_log_lines.clear();
    EngineLogSink::Get()->SetCallback(RecordLog);
  }
  void TearDown() override {
    ReleaseProcessThemes();
    SetPaintingDarkTheme(false);
    SetThemeFileReader(nullptr);
    EngineLogSink::Get()->SetCallback(nullptr);
  }
  void File(const char16_t* name, std::string xml) { files_[name] = std::move(xml); }

  std::map<std::u16string, std::string> files_;
};

TEST_F(ThemeTest, ColourValuesFromDigitsOpacityAndBlend) {
  File(u"c.xml", R"(<Theme>
    <Color id="six" color="#102030"/>
    <Color id="six_half" color="#102030" opacity="0.5"/>
    <Color id="six_one" color="102030" opacity="1"/>
    <Color id="six_two" color="#102030" opacity="2"/>
    <Color id="eight" color="#80102030"/>
    <Color id="eight_half" color="#80102030" opacity="0.5"/>
    <Color id="blend" color="#FF000000" blendcolor="#FFFFFFFF" blendopacity="0.25"/>
    <Color id="text">  #FF336699</Color>
    <Color id="first" id="second" color="#FF000001"/>
    <Color color="#FF000002"/>
  </Theme>)");
  Theme theme;
  ASSERT_TRUE(theme.Load(CUiString(u"c.xml")));
  struct Case {
    const char16_t* key;
    uint32_t value;
  } cases[] = {
      {u"six", 0xFF102030},     {u"six_half", 0x7F102030}, {u"six_one", 0xFF102030},
      {u"six_two", 0xFF102030}, {u"eight", 0x80102030},    {u"eight_half", 0xFF102030},
      {u"blend", 0x3F3F3F3F},   {u"text", 0xFF336699},     {u"first", 0xFF000001},
      {u"second", 0},           {u"missing", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(theme.GetColor(CUiString(c.key)), c.value) << std::string(CUiString(c.key).ToUtf8());
  }
  auto two = theme.GetColorEntry(CUiString(u"six_two"));
  ASSERT_TRUE(two);
  EXPECT_EQ(two->GetOpacity(), 1.0f);
  EXPECT_TRUE(theme.GetColorEntry(CUiString(u"blend"))->HasBlend());
}

TEST_F(ThemeTest, ColourMathsOnOutOfRangeBlendStaysDefined) {
  CThemeColor color;
  color.SetArgb(0xFF808080);
  color.SetBlendColor(0xFFFFFFFF);
  // The channel sums leave every integer range: only their low bytes are kept, without
  // undefined conversions (the sanitizers watch this run).
  color.SetBlendOpacity(1e30f);
  (void)color.GetValue();
  CThemeColor nan_color;
  nan_color.SetBlendOpacity(std::stof("nan"));
  EXPECT_EQ(nan_color.GetValue(), 0u);
}

TEST_F(ThemeTest, StylesReplaceInheritAndStopAtCycles) {
  File(u"s.xml", R"(<Theme>
    <Style id="base" width="10" height="20"/>
    <Style id="btn" parent="@style:base" width="30" text="old"/>
    <Style id="btn" parent="@style:base" width="40" bkcolor="#FF000000" defaulttocontrol="Button"/>
    <Style id="plain" parent="base" text="x"/>
    <Style id="loop_a" parent="@style:loop_b" a="1"/>
    <Style id="loop_b" parent="@style:loop_a" b="2"/>
    <Style id="self" parent="@style:self" s="3"/>
    <Style text="no id"/>
  </Theme>)");
  Theme theme;
  ASSERT_TRUE(theme.Load(CUiString(u"s.xml")));
  RecordingTarget target;
  theme.GetStyle(CUiString(u"btn"))->ApplyTo(&target);
  // The parent's attributes first, then the own ones in name order; the first "btn" is gone.
  const std::vector<std::pair<std::u16string, std::u16string>> btn = {
      {u"height", u"20"}, {u"width", u"10"}, {u"bkcolor", u"#FF000000"}, {u"width", u"40"}};
  EXPECT_EQ(target.set, btn);
  ASSERT_NE(theme.GetTagDefault(CUiString(u"Button")), nullptr);
  EXPECT_EQ(Text(*theme.GetTagDefault(CUiString(u"Button"))), u"@style:btn");
  EXPECT_EQ(theme.GetTagDefault(CUiString(u"Label")), nullptr);

  target.set.clear();
  theme.GetStyle(CUiString(u"plain"))->ApplyTo(&target);
  EXPECT_EQ(target.set.size(), 1u);  // a parent without "@style:" is ignored

  target.set.clear();
  theme.GetStyle(CUiString(u"loop_a"))->ApplyTo(&target);
  const std::vector<std::pair<std::u16string, std::u16string>> loop = {{u"b", u"2"}, {u"a", u"1"}};
  EXPECT_EQ(target.set, loop);
  target.set.clear();
  theme.GetStyle(CUiString(u"self"))->ApplyTo(&target);
  EXPECT_EQ(target.set.size(), 1u);
}

// Each style names the next one as its parent, 100,000 links down: applying the first one
// sets the attributes of the nearest kMaxThemeApplyNesting styles, farthest first, and says
// once that it stopped.
TEST_F(ThemeTest, ALongParentChainAppliesItsNearestStyles) {
  constexpr int kLinks = 100000;
  std::string xml = "<Theme>";
  for (int i = 0; i < kLinks; ++i) {
    xml += "<Style id=\"s" + std::to_string(i) + "\" parent=\"@style:s" + std::to_string(i + 1) +
           "\" a" + std::to_string(i) + "=\"1\"/>";
  }
  File(u"chain.xml", xml + "</Theme>");
  Theme theme;
  ASSERT_TRUE(theme.Load(CUiString(u"chain.xml")));
  RecordingTarget target;
  theme.GetStyle(CUiString(u"s0"))->ApplyTo(&target);
  ASSERT_EQ(target.set.size(), static_cast<size_t>(kMaxThemeApplyNesting));
  EXPECT_EQ(target.set.front().first, Ascii("a" + std::to_string(kMaxThemeApplyNesting - 1)));
  EXPECT_EQ(target.set.back().first, u"a0");
  EXPECT_EQ(std::count_if(g_log_lines.begin(), g_log_lines.end(),
                          [](const std::string& line) {
                            return line.find("parent chain of style s0") != std::string::npos;
                          }),
            1);
  // A chain of exactly the cap is applied whole and quietly.
  target.set.clear();
  g_log_lines.clear();
  const std::string last = "s" + std::to_string(kLinks - kMaxThemeApplyNesting);
  theme.GetStyle(CUiString(Ascii(last).c_str()))->ApplyTo(&target);
  EXPECT_EQ(target.set.size(), static_cast<size_t>(kMaxThemeApplyNesting));
  EXPECT_TRUE(g_log_lines.empty());
}

// Takes "style" and "image" as a control does: the named style or multi-status image is
// applied to it again, from inside the application that set the attribute.
class SelfApplyingTarget : public IStyleTarget {
 public:
  explicit SelfApplyingTarget(const Theme* theme) : theme_(theme) {}
  void SetStyleAttribute(const char16_t* name, const char16_t* value) override {
    set.emplace_back(name, value);
    max_depth = std::max(max_depth, ++depth_);
    if (std::u16string_view(name) == u"style") {
      if (const char16_t* key = GetStyleReferenceKey(value)) {
        if (auto style = theme_->GetStyle(CUiString(key))) style->ApplyTo(this);
      }
    } else if (std::u16string_view(name) == u"image") {
      if (const char16_t* key = GetImageReferenceKey(value)) {
        if (auto image = theme_->GetMultiStatusImage(CUiString(key))) image->ApplyTo(this);
      }
    }
    --depth_;
  }
  std::vector<std::pair<std::u16string, std::u16string>> set;
  int max_depth = 0;

 private:
  const Theme* theme_;
  int depth_ = 0;
};

TEST_F(ThemeTest, EntriesThatNameThemselvesOrEachOtherApplyOnceAlongAPath) {
  auto n = [](int i) { return std::to_string(i); };
  std::string chain = "<T>";
  for (int i = 0; i < 40; ++i) {
    chain += "<Style id=\"c" + n(i) + "\" style=\"@style:c" + n(i + 1) + "\" w=\"1\"/>";
  }
  // Each style of a level names the style and the image of the next level, each image the
  // next style.
  for (int i = 0; i < 24; ++i) {
    chain += "<Style id=\"f" + n(i) + "\" style=\"@style:f" + n(i + 1) + "\" image=\"@image:f" +
             n(i + 1) + "\"/>";
    chain += "<MultiStatusImage id=\"f" + n(i) + "\" style=\"@style:f" + n(i + 1) + "\"/>";
  }
  chain += "</T>";
  File(u"chain.xml", chain);
  File(u"t.xml", R"(<T>
    <Style id="self" style="@style:self" width="1"/>
    <MultiStatusImage id="self" image="@image:self" bkimage="b.png"/>
    <Style id="a" style="@style:b" x="a"/>
    <Style id="b" image="@image:c" x="b"/>
    <MultiStatusImage id="c" style="@style:a" x="c"/>
    <Style id="p" parent="@style:q" style="@style:p" x="p"/>
    <Style id="q" style="@style:p" x="q"/>
  </T>)");
  using Set = std::vector<std::pair<std::u16string, std::u16string>>;
  struct Case {
    const char16_t* file;
    const char16_t* key;
    bool image;
    Set applied;  // empty: only counted
    size_t log_lines;
  } cases[] = {
      {u"t.xml", u"self", false, {{u"style", u"@style:self"}, {u"width", u"1"}}, 1},
      {u"t.xml", u"self", true, {{u"bkimage", u"b.png"}, {u"image", u"@image:self"}}, 1},
      {u"t.xml",
       u"a",
       false,
       {{u"style", u"@style:b"},
        {u"image", u"@image:c"},
        {u"style", u"@style:a"},
        {u"x", u"c"},
        {u"x", u"b"},
        {u"x", u"a"}},
       1},
      // The parent's "style" names the child: the child is already being applied (twice,
      // logged once: one line per load).
      {u"t.xml",
       u"p",
       false,
       {{u"style", u"@style:p"}, {u"x", u"q"}, {u"style", u"@style:p"}, {u"x", u"p"}},
       1},
  };
  for (const Case& c : cases) {
    Theme theme;
    ASSERT_TRUE(theme.Load(CUiString(c.file)));
    g_log_lines.clear();
    SelfApplyingTarget target(&theme);
    if (c.image) {
      theme.GetMultiStatusImage(CUiString(c.key))->ApplyTo(&target);
    } else {
      theme.GetStyle(CUiString(c.key))->ApplyTo(&target);
    }
    EXPECT_EQ(target.set, c.applied) << CUiString(c.key).ToUtf8();
    EXPECT_EQ(g_log_lines.size(), c.log_lines) << CUiString(c.key).ToUtf8();
  }

  Theme theme;
  ASSERT_TRUE(theme.Load(CUiString(u"chain.xml")));
  // Forty styles in a row: the nesting stops at the limit, with one line.
  g_log_lines.clear();
  SelfApplyingTarget chained(&theme);
  theme.GetStyle(CUiString(u"c0"))->ApplyTo(&chained);
  EXPECT_EQ(chained.max_depth, kMaxThemeApplyNesting);
  EXPECT_EQ(chained.set.size(), 2u * kMaxThemeApplyNesting);
  EXPECT_EQ(g_log_lines.size(), 1u);
  // The names multiply level by level (tens of thousands of entries over 24 levels): the
  // application stops after its budget, silently, since this load of the theme has logged.
  g_log_lines.clear();
  SelfApplyingTarget fanned(&theme);
  theme.GetStyle(CUiString(u"f0"))->ApplyTo(&fanned);
  EXPECT_LE(fanned.set.size(), 2u * kMaxThemeApplications);
  EXPECT_GT(fanned.set.size(), size_t{kMaxThemeApplications});
  EXPECT_TRUE(g_log_lines.empty());
  // The budget is per outermost application: the next one applies in full.
  SelfApplyingTarget fresh(&theme);
  theme.GetStyle(CUiString(u"c30"))->ApplyTo(&fresh);
  EXPECT_EQ(fresh.max_depth, 10);
}

// A control takes at most kMaxThemeAttributeSets attributes from one application: styles that
// each name the next through "style", each with a parent chain of 31 styles of 60 attributes,
// would set half a million. Past it one line is logged per load of the theme, not per control;
// a chain alone applies whole.
TEST_F(ThemeTest, AttributeSetsStopAtTheApplicationsBudgetWithOneLinePerLoad) {
  auto n = [](int i) { return std::to_string(i); };
  std::string xml = "<Theme>";
  for (int i = 0; i < 31; ++i) {
    xml +=
        "<Style id=\"p" + n(i) + "\"" + (i + 1 < 31 ? " parent=\"@style:p" + n(i + 1) + "\"" : "");
    for (int a = 0; a < 60; ++a) xml += " a" + n(a) + "=\"" + n(i) + "\"";
    xml += "/>";
  }
  xml += "<Style id=\"chain\" parent=\"@style:p0\" own=\"1\"/>";
  for (int i = 0; i < 300; ++i) {
    xml += "<Style id=\"n" + n(i) + "\" parent=\"@style:p0\" style=\"@style:n" + n(i + 1) + "\"/>";
  }
  File(u"sets.xml", xml + "</Theme>");
  Theme theme;
  ASSERT_TRUE(theme.Load(CUiString(u"sets.xml")));
  SelfApplyingTarget chain(&theme);
  theme.GetStyle(CUiString(u"chain"))->ApplyTo(&chain);
  EXPECT_EQ(chain.set.size(), 31u * 60 + 1);
  EXPECT_TRUE(g_log_lines.empty());
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    ASSERT_TRUE(theme.Reload());
    g_log_lines.clear();
    const uint64_t before = ThemeAttributeSetsApplied();
    // 1,500 controls of one window take the style.
    for (int control = 0; control < 1500; ++control) {
      SelfApplyingTarget target(&theme);
      theme.GetStyle(CUiString(u"n0"))->ApplyTo(&target);
      ASSERT_EQ(target.set.size(), static_cast<size_t>(kMaxThemeAttributeSets));
    }
    EXPECT_EQ(ThemeAttributeSetsApplied() - before, 1500u * kMaxThemeAttributeSets);
    ASSERT_EQ(g_log_lines.size(), 1u);
    EXPECT_NE(g_log_lines[0].find("more than " + n(kMaxThemeAttributeSets) + " attributes"),
              std::string::npos)
        << g_log_lines[0];
  }
}

TEST_F(ThemeTest, FontsImagesAndMultiStatusImages) {
  File(u"f.xml", R"(<Theme>
    <Font id="msyh_10" name="Microsoft YaHei" size="10" bold="true" italic="TRUE" default="true"/>
    <Font id="plain"/>
    <Image id="icon_info" file="file='info.png' source='0,0,16,16'"/>
    <MultiStatusImage id="check" normalimage="n.png" hotimage="" bkimage="b.png"/>
  </Theme>)");
  Theme parent;
  ASSERT_TRUE(parent.Load(CUiString(u"f.xml")));
  Theme child(&parent);
  auto font = child.GetDefaultFont();
  ASSERT_TRUE(font);
  EXPECT_EQ(Text(font->face_name), u"Microsoft YaHei");
  EXPECT_EQ(font->size, 10);
  EXPECT_TRUE(font->bold);
  EXPECT_FALSE(font->italic);
  EXPECT_EQ(child.GetFontEntry(CUiString(u"plain"))->size, 12);
  EXPECT_EQ(Text(child.GetImageEntry(CUiString(u"icon_info"))->GetDescription()),
            u"file='info.png' source='0,0,16,16'");
  auto check = child.GetMultiStatusImage(CUiString(u"check"));
  ASSERT_TRUE(check);
  EXPECT_EQ(Text(check->normalimage), u"n.png");
  EXPECT_TRUE(check->hotimage.IsEmpty());
  RecordingTarget target;
  check->ApplyTo(&target);
  const std::vector<std::pair<std::u16string, std::u16string>> applied = {
      {u"bkimage", u"b.png"}, {u"hotimage", u""}, {u"normalimage", u"n.png"}};
  EXPECT_EQ(target.set, applied);
}

TEST_F(ThemeTest, IncludesReadInPlaceAndRefuseCyclesAndDepth) {
  File(u"main.xml", R"(<T><Color id="a" color="#FF000001"/><IncludeTheme source="Inc/One.xml"/>
    <Color id="b" color="#FF000003"/><IncludeTheme source="none.xml"/></T>)");
  File(u"Inc/One.xml", R"(<T><Color id="a" color="#FF000002"/><Color id="b" color="#FF000002"/>
    <IncludeTheme source="MAIN.XML"/></T>)");
  File(u"MAIN.XML", files_[u"main.xml"]);
  Theme theme;
  ASSERT_TRUE(theme.Load(CUiString(u"main.xml")));
  EXPECT_EQ(theme.GetColor(CUiString(u"a")), 0xFF000002u);  // the include came later
  EXPECT_EQ(theme.GetColor(CUiString(u"b")), 0xFF000003u);
  ASSERT_EQ(g_log_lines.size(), 1u);
  EXPECT_NE(g_log_lines[0].find("MAIN.XML"), std::string::npos);

  // A chain of 40 files, each including the next: the one 33 includes down is refused.
  for (int i = 0; i < 40; ++i) {
    const std::string name = "d" + std::to_string(i) + ".xml";
    File(std::u16string(name.begin(), name.end()).c_str(),
         "<T><Color id=\"level" + std::to_string(i) + "\" color=\"#FF000000\"/>" +
             "<IncludeTheme source=\"d" + std::to_string(i + 1) + ".xml\"/></T>");
  }
  g_log_lines.clear();
  Theme deep;
  ASSERT_TRUE(deep.Load(CUiString(u"d0.xml")));
  EXPECT_TRUE(deep.GetColorEntry(CUiString(u"level32")));
  EXPECT_FALSE(deep.GetColorEntry(CUiString(u"level33")));
  EXPECT_EQ(g_log_lines.size(), 1u);
}

TEST_F(ThemeTest, IncludesThatFanOutStopAtTheLoadsBudget) {
  // Each file includes the next four times: 4^12 reads without a budget.
  int reads = 0;
  SetThemeFileReader([&reads](const CUiString& path, std::string* bytes) {
    ++reads;
    const int level = std::stoi(path.ToUtf8().substr(1));
    *bytes = "<T><Color id=\"l" + std::to_string(level) + "\" color=\"#FF000001\"/>";
    for (int i = 0; i < 4 && level < 12; ++i) {
      *bytes += "<IncludeTheme source=\"f" + std::to_string(level + 1) + "\"/>";
    }
    *bytes += "</T>";
    return true;
  });
  Theme theme;
  EXPECT_FALSE(theme.Load(CUiString(u"f0")));
  EXPECT_EQ(reads, 13);  // each file read once, its bytes parsed again for every include
  ASSERT_EQ(g_log_lines.size(), 1u);
  EXPECT_NE(g_log_lines[0].find("512"), std::string::npos) << g_log_lines[0];
  EXPECT_TRUE(theme.GetColorEntry(CUiString(u"l0")));  // what was read stays
  // The next load has a budget of its own.
  reads = 0;
  g_log_lines.clear();
  Theme small;
  EXPECT_TRUE(small.Load(CUiString(u"f9")));
  EXPECT_EQ(reads, 4);
  EXPECT_TRUE(g_log_lines.empty());
  // And reads its files afresh.
  reads = 0;
  EXPECT_TRUE(small.Load(CUiString(u"f9")));
  EXPECT_EQ(reads, 4);
}

// The bytes parsed by one load are capped, each include of a file counted again: one large
// file included many times, and many includes of a smaller one, stop there with one log line.
TEST_F(ThemeTest, IncludesStopAtTheLoadsByteBudget) {
  const struct {
    size_t bytes;
    int includes;
  } cases[] = {{1100 * 1024, 512}, {40 * 1024, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::string big = "<T><Color id=\"big\" color=\"#FF000001\"/>";
    while (big.size() < c.bytes) big += "<Color id=\"filler\" color=\"#FF000002\"/>";
    std::string top = "<T>";
    for (int i = 0; i < c.includes; ++i) top += "<IncludeTheme source=\"big.xml\"/>";
    std::map<std::u16string, int> reads;
    SetThemeFileReader([&](const CUiString& path, std::string* bytes) {
      ++reads[Text(path)];
      *bytes = Text(path) == u"big.xml" ? big + "</T>" : top + "</T>";
      return true;
    });
    g_log_lines.clear();
    Theme theme;
    EXPECT_FALSE(theme.Load(CUiString(u"top.xml")));
    EXPECT_EQ(reads[u"big.xml"], 1);
    ASSERT_EQ(g_log_lines.size(), 1u);
    EXPECT_NE(g_log_lines[0].find("bytes"), std::string::npos) << g_log_lines[0];
    EXPECT_TRUE(theme.GetColorEntry(CUiString(u"big")));  // what was read stays
  }
}

TEST_F(ThemeTest, LoadFailuresKeepWhatWasRead) {
  File(u"good.xml", R"(<T><Color id="a" color="#FF000001"/></T>)");
  File(u"broken.xml", R"(<T><Color id="a")");
  File(u"empty.xml", "");
  Theme theme;
  EXPECT_FALSE(theme.Load(CUiString(u"none.xml")));
  ASSERT_TRUE(theme.Load(CUiString(u"good.xml")));
  EXPECT_FALSE(theme.Load(CUiString(u"broken.xml")));
  EXPECT_FALSE(theme.Load(CUiString(u"empty.xml")));
  EXPECT_EQ(theme.GetColor(CUiString(u"a")), 0xFF000001u);
}

TEST_F(ThemeTest, ReloadReadsTheFilesAgainParentFirst) {
  File(u"p.xml", R"(<T><Color id="p" color="#FF000001"/></T>)");
  File(u"c.xml", R"(<T><Color id="c" color="#FF000001"/></T>)");
  Theme parent, child(&parent), unnamed;
  ASSERT_TRUE(parent.Load(CUiString(u"p.xml")));
  ASSERT_TRUE(child.Load(CUiString(u"c.xml")));
  File(u"p.xml", R"(<T><Color id="p" color="#FF000002"/></T>)");
  File(u"c.xml", R"(<T><Color id="other" color="#FF000002"/></T>)");
  EXPECT_TRUE(child.Reload());
  EXPECT_TRUE(child.IsLoaded());
  EXPECT_EQ(child.GetColor(CUiString(u"p")), 0xFF000002u);
  EXPECT_EQ(child.GetColor(CUiString(u"c")), 0u);  // cleared before reading again
  EXPECT_FALSE(unnamed.Reload());
}

TEST_F(ThemeTest, DefaultAndDarkChainsResolveThemeValues) {
  File(u"lumo\\theme\\default\\theme.xml",
       R"(<T><Color id="both" color="#FF00000E"/><Color id="engine" color="#FF0000E0"/>
          <Color id="Color_divider" color="#FFE0E0E0"/><Image id="icon" file="e.png"/></T>)");
  File(u"Theme\\default\\theme_default.xml",
       R"(<T><Color id="both" color="#FF00000A"/><Color id="dark_both" color="#FF0000AA"/></T>)");
  File(u"lumo\\theme\\dark\\theme.xml",
       R"(<T><Color id="dark_both" color="#FF0000ED"/><Image id="icon" file="ed.png"/></T>)");
  File(
      u"Theme\\dark\\theme_dark.xml",
      R"(<T><Color id="dark_both" color="#FF0000AD"/><Color id="Color_divider" color="#FF303030"/></T>)");
  Theme engine, app;
  ASSERT_TRUE(engine.Load(CUiString(u"lumo\\theme\\default\\theme.xml")));
  SetExtraTheme(&engine);
  ASSERT_TRUE(app.Load(CUiString(u"Theme\\default\\theme_default.xml")));
  UseDefaultThemeAsGlobal(&app);
  ASSERT_EQ(GetGlobalTheme(), &app);
  EXPECT_EQ(app.GetParent(), &engine);

  // Default chain: application before engine.
  EXPECT_EQ(app.GetColor(CUiString(u"both")), 0xFF00000Au);
  EXPECT_EQ(app.GetColor(CUiString(u"engine")), 0xFF0000E0u);
  // Dark chain: engine dark, application dark, then the default chain.
  Theme* dark = GetDarkTheme();
  EXPECT_EQ(GetDarkTheme(), dark);
  EXPECT_EQ(dark->GetColor(CUiString(u"dark_both")), 0xFF0000EDu);
  EXPECT_EQ(dark->GetColor(CUiString(u"both")), 0xFF00000Au);
  EXPECT_EQ(dark->GetColor(CUiString(u"engine")), 0xFF0000E0u);

  ThemeColorValue divider;
  divider.Parse(u"@color:Color_divider");
  ThemeImageValue icon(u"@image:icon");
  EXPECT_EQ(divider.GetColor(), 0xFFE0E0E0u);
  EXPECT_EQ(Text(icon.GetImage()), u"e.png");
  SetPaintingDarkTheme(true);
  EXPECT_EQ(divider.GetColor(), 0xFF303030u);
  EXPECT_EQ(Text(icon.GetImage()), u"ed.png");
  SetPaintingDarkTheme(false);
  EXPECT_EQ(divider.GetColor(), 0xFFE0E0E0u);

  ReleaseProcessThemes();
  EXPECT_EQ(GetGlobalTheme(), nullptr);
  EXPECT_EQ(divider.GetColor(), 0u);
}

TEST_F(ThemeTest, AThemeNeverBecomesItsOwnAncestor) {
  File(u"lumo\\theme\\default\\theme.xml", R"(<T><Color id="Text_1" color="#FF1F2329"/></T>)");
  Theme engine;
  ASSERT_TRUE(engine.Load(CUiString(u"lumo\\theme\\default\\theme.xml")));
  // The engine's theme made the global one too: it would be its own parent.
  SetExtraTheme(&engine);
  UseDefaultThemeAsGlobal(&engine);
  EXPECT_EQ(engine.GetParent(), nullptr);
  EXPECT_EQ(engine.GetColor(CUiString(u"Missing")), 0u) << "the lookup ends";
  EXPECT_EQ(engine.GetColor(CUiString(u"Text_1")), 0xFF1F2329u);
  ReleaseProcessThemes();

  Theme a, b, c;
  b.SetParent(&a);
  c.SetParent(&b);
  a.SetParent(&c);
  EXPECT_EQ(a.GetParent(), nullptr);
  EXPECT_EQ(c.GetParent(), &b);
  EXPECT_EQ(c.GetColor(CUiString(u"Missing")), 0u);
}

}  // namespace
}  // namespace UiLib
