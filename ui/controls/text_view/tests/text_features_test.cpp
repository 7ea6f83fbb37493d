#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/controls/text_view/text_features.h"

namespace UiLib {
namespace {

using Found = std::vector<std::u16string>;

Found Detect(bool (*detector)(const char16_t*, uint32_t, uint32_t, std::vector<PieceVistorResult>&),
             const std::u16string& text, bool* answer = nullptr) {
  std::vector<PieceVistorResult> ranges;
  const bool any = detector(text.data(), static_cast<uint32_t>(text.size()), 0, ranges);
  if (answer != nullptr) *answer = any;
  Found found;
  for (const PieceVistorResult& r : ranges) {
    EXPECT_LT(r.start, r.end);
    EXPECT_LE(r.end, text.size());
    EXPECT_EQ(r.data, nullptr);
    found.push_back(text.substr(r.start, r.end - r.start));
  }
  return found;
}

TEST(TextFeaturesUrl, TableOfTexts) {
  struct Case {
    const char16_t* text;
    Found want;
  } const cases[] = {
      // A word with a dot and a listed ending, then a path, inside a sentence.
      {u"see example.com/path/to?x=1&y=2 now", {u"example.com/path/to?x=1&y=2"}},
      // Without the dot it fails the cheap test and is not searched.
      {u"see examplecom/path now", {}},
      // Two numbers joined by a dot carry no marker.
      {u"1.5", {}},
      {u"go http://www.abc.cn:8080/a/b/ ok", {u"http://www.abc.cn:8080/a/b/"}},
      {u"mail user:pw@host.org, thanks", {u"user:pw@host.org"}},
      {u"1.2.3.4 and a.com", {u"1.2.3.4", u"a.com"}},
      {u"open mp://abc123 now", {u"mp://abc123"}},
      // The listed endings are tried before the letters, so "com" wins inside a longer word.
      {u"a.community", {u"a.com"}},
      {u"http://localhost:80/x and www.com", {u"http://localhost:80/x", u"www.com"}},
      // Chinese punctuation is no address character.
      {u"看a.com，b.net。", {u"a.com", u"b.net"}},
      // A path loop stops before slashes with nothing after them; one '/' is taken.
      {u"x.org//", {u"x.org/"}},
      {u"www.", {}},
  };
  for (const Case& c : cases) {
    bool any = false;
    EXPECT_EQ(Detect(&MatchUrls, c.text, &any), c.want) << std::string(c.text, c.text + 8);
    EXPECT_EQ(any, !c.want.empty());
  }
  std::vector<PieceVistorResult> ranges;
  EXPECT_FALSE(MatchUrls(nullptr, 5, 0, ranges));
  EXPECT_FALSE(MatchUrls(u"a.com", 0, 0, ranges));
  EXPECT_TRUE(ranges.empty());
}

TEST(TextFeaturesUrl, LooksLikeUrlReadsOnlyUpToTheEnd) {
  // The end lies inside a read-only literal: nothing may be written there.
  static const char16_t kText[] = u"abc.com";
  EXPECT_FALSE(LooksLikeUrl(kText, 3));
  EXPECT_TRUE(LooksLikeUrl(kText, 7));
  EXPECT_TRUE(LooksLikeUrl(kText, -1));
  EXPECT_EQ(std::u16string(kText), u"abc.com");
  EXPECT_TRUE(LooksLikeUrl(u"mp://x", -1));
  EXPECT_FALSE(LooksLikeUrl(u"1.5", -1));
  EXPECT_FALSE(LooksLikeUrl(u"HTTP://A.COM", -1));  // markers are case-sensitive
  EXPECT_FALSE(LooksLikeUrl(nullptr, -1));
}

TEST(TextFeaturesUrl, MegabyteWithoutSpaces) {
  // One long run of labels: a backtracking search retries the whole run from every start.
  std::u16string labels;
  while (labels.size() < (1u << 20)) labels += u"ab.";
  labels += u"com";
  EXPECT_EQ(Detect(&MatchUrls, labels), Found{labels});

  // Labels that never end in a top-level domain, with one address at the very end.
  std::u16string digits;
  while (digits.size() < (1u << 20)) digits += u"a1.9@";
  digits += u"x.com";
  const Found found = Detect(&MatchUrls, digits);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.back().substr(found.back().size() - 5), u"x.com");
}

TEST(TextFeaturesTag, TableOfTexts) {
  struct Case {
    const char16_t* text;
    Found want;
  } const cases[] = {
      {u"#ab#cd", {u"#ab", u"#cd"}},  // two tags of three units
      {u"##", {}},
      {u"#", {}},
      {u"# x", {}},
      {u"话题#标签\u3002后面", {u"#标签"}},  // ideographic full stop ends it
      {u"ab#cd ef", {u"#cd"}},               // letters before the '#' are not part of it
      {u"#a,#b.#c@#d\uFF0C#e\u2005#f\n#g\r", {u"#a", u"#b", u"#c", u"#d", u"#e", u"#f", u"#g"}},
      {u"x#long tag", {u"#long"}},
  };
  for (const Case& c : cases) {
    bool any = false;
    EXPECT_EQ(Detect(&MatchTags, c.text, &any), c.want);
    EXPECT_EQ(any, !c.want.empty());
  }
}

class CountingEmotions : public EmotionFeature {
 public:
  qvr::Image::Ptr GetEmotionImage(std::u16string_view, int size) override { return nullptr; }
  // "[x]" is an emoticon; a match that would run past the remaining text is reported too.
  std::u16string MatchEmotion(const char16_t* text, size_t* length, size_t remaining) override {
    ++asked;
    *length = 0;
    if (text[0] == u'[') {
      *length = 3;
      return u"[x]";
    }
    return {};
  }
  int asked = 0;
};

TEST(TextFeaturesEmotion, NoServiceFindsNothing) {
  bool any = false;
  EXPECT_EQ(Detect(&MatchEmotions, u"hi [smile] there", &any), Found{});
  EXPECT_TRUE(any);  // true for any text
  size_t length = 7;
  EXPECT_EQ(EmotionFeatureProvider::GetInstance()->MatchEmotion(u"[x]", &length, 3), u"");
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(EmotionFeatureProvider::GetInstance()->GetEmotionImage(u"[x]", 20), nullptr);
  std::vector<PieceVistorResult> ranges;
  EXPECT_FALSE(MatchEmotions(nullptr, 3, 0, ranges));
}

TEST(TextFeaturesEmotion, WalksPastMatchesAndDropsOverlongOnes) {
  CountingEmotions service;
  EmotionFeatureProvider::GetInstance()->SetFeature(&service);
  // The last '[' has only two units left, so its match of three does not fit.
  const Found found = Detect(&MatchEmotions, u"a[x]b[x");
  EmotionFeatureProvider::GetInstance()->SetFeature(nullptr);
  EXPECT_EQ(found, Found{u"[x]"});
  EXPECT_EQ(service.asked, 5);  // a, [x] once, b, [, x
}

class RecordingCopy : public TextCopyFeature {
 public:
  void OnCopy(std::u16string_view text) override { copied.emplace_back(text); }
  std::vector<std::u16string> copied;
};

class RecordingLoader : public HttpImageLoader {
 public:
  void OnImageLoaded(const qvr::Image::Ptr& image, std::u16string_view address) override {
    loaded.emplace_back(address);
    EXPECT_EQ(image, nullptr);
  }
  std::vector<std::u16string> loaded;
};

TEST(TextFeaturesProviders, ForwardOnlyWhenInstalled) {
  TextCopyFeatureProvider* copy = TextCopyFeatureProvider::GetInstance();
  copy->Copy(u"lost");  // nothing installed: nothing happens
  RecordingCopy service;
  copy->SetFeature(&service);
  copy->Copy(u"kept");
  copy->SetFeature(nullptr);
  EXPECT_EQ(service.copied, std::vector<std::u16string>{u"kept"});

  RecordingLoader loader;
  EXPECT_FALSE(HttpImageFeatureProvider::GetInstance()->Request(&loader, u"http://a/b.png"));
  HttpImageFeatureProvider::GetInstance()->Cancel(&loader, u"http://a/b.png");
  EXPECT_EQ(loader.loaded, std::vector<std::u16string>{u"http://a/b.png"});
}

TEST(TextFeaturesLinks, DefaultHandlerAsksTheGlobalOne) {
  EXPECT_FALSE(DefaultLinkHandler(nullptr, kLinkUrl, u"a.com", u"a.com"));
  std::u16string seen;
  GlobalLinkHandler() = [&](const CTextViewUI*, int32_t kind, std::u16string_view text,
                            std::u16string_view target) {
    seen = std::u16string(text) + u"|" + std::u16string(target);
    return kind == kLinkTag;
  };
  EXPECT_TRUE(DefaultLinkHandler(nullptr, kLinkTag, u"#t", u"#t"));
  EXPECT_FALSE(DefaultLinkHandler(nullptr, kLinkUrl, u"a.com", u"b"));
  GlobalLinkHandler() = nullptr;
  EXPECT_EQ(seen, u"a.com|b");
}

}  // namespace
}  // namespace UiLib
