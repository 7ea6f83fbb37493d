/*
 * Finds "#" tags and emoticons in UTF-16 text, pre-screens text for web addresses, and forwards
 * copy, picture, emoticon and link requests to whatever the application has installed. The
 * detectors append to the caller's vector without clearing it, so several can fill one list. Each
 * provider is a function-local static, built on first use, that holds a bare pointer to its
 * service. An installed service must therefore outlive its use or be removed by setting null.
 */
#include "ui/controls/text_view/text_features.h"

#include <cstring>

namespace UiLib {

namespace {

bool IsTagTerminator(char16_t c) {
  switch (c) {
    case u'\n':
    case u'\r':
    case u' ':
    case u',':
    case u'.':
    case u'@':
    case u'\u2005':
    case u'\u3002':
    case u'\uFF0C':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool LooksLikeUrl(const char16_t* text, int64_t end) {
  if (text == nullptr) return false;
  // A view instead of a terminator written at `end`: the caller's text may be read-only or
  // end exactly there.
  const std::u16string_view view =
      end == -1 ? std::u16string_view(text) : std::u16string_view(text, static_cast<size_t>(end));
  if (view.find(u'.') == std::u16string_view::npos &&
      view.find(u"mp://") == std::u16string_view::npos) {
    return false;
  }
  static constexpr const char16_t* kMarkers[] = {
      u"http://", u"https://", u"ftp://",  u"mailto:", u"www.",  u"mp://", u".com",
      u".net",    u".org",     u".edu",    u".gov",    u".info", u".jobs", u".asia",
      u".cn",     u".us",      u".jp",     u".mil",    u".biz",  u".name", u".pro",
      u".aero",   u".coop",    u".travel", u".mobi",   u".tel",  u".cat",  u".top"};
  for (const char16_t* marker : kMarkers) {
    if (view.find(marker) != std::u16string_view::npos) return true;
  }
  return false;
}

// One pass with s at the '#' of the open tag. Ranges include that '#' and exclude the unit that
// ends them: "#a#b c" gives {0, 2} and {2, 4}.
bool MatchTags(const char16_t* text, uint32_t count, uint32_t,
               std::vector<PieceVistorResult>& ranges) {
  if (text == nullptr) return false;
  const size_t before = ranges.size();
  bool in_tag = false;
  uint64_t s = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const char16_t c = text[i];
    if (!in_tag) {
      if (c == u'#') {
        in_tag = true;
        s = i;
      }
    } else if (IsTagTerminator(c)) {
      if (i - s > 1) ranges.push_back({s, i, nullptr});
      in_tag = false;
      s = i;
    } else if (c == u'#') {
      // A '#' both closes the open tag and opens the next, so in "##a" the first is dropped as
      // empty and {1, 3} is found.
      if (i - s > 1) ranges.push_back({s, i, nullptr});
      s = i;
    }
  }
  // A tag still open at the end of the text has met no terminator, so it is added here.
  if (in_tag && count - s > 1) ranges.push_back({s, count, nullptr});
  return ranges.size() > before;
}

bool MatchEmotions(const char16_t* text, uint32_t count, uint32_t,
                   std::vector<PieceVistorResult>& ranges) {
  if (text == nullptr) return false;
  EmotionFeatureProvider* provider = EmotionFeatureProvider::GetInstance();
  uint64_t i = 0;
  while (i < count) {
    size_t n = 0;
    provider->MatchEmotion(text + i, &n, count - i);
    // A length running past the text is discarded like a miss; the step of one unit then keeps the
    // loop moving.
    if (n > 0 && i + n <= count) {
      ranges.push_back({i, i + n, nullptr});
      i += n;
    } else {
      i += 1;
    }
  }
  return true;
}

LinkHandler& GlobalLinkHandler() {
  static LinkHandler handler;
  return handler;
}

// The global handler is looked up on each call, so one installed after a view was built still
// takes effect. Calling an empty std::function would throw, hence the test.
bool DefaultLinkHandler(const CTextViewUI* view, int32_t kind, std::u16string_view text,
                        std::u16string_view target) {
  const LinkHandler& global = GlobalLinkHandler();
  return global ? global(view, kind, text, target) : false;
}

TextCopyFeatureProvider* TextCopyFeatureProvider::GetInstance() {
  static TextCopyFeatureProvider provider;
  return &provider;
}

void TextCopyFeatureProvider::Copy(std::u16string_view text) {
  if (feature_ != nullptr) feature_->OnCopy(text);
}

HttpImageFeatureProvider* HttpImageFeatureProvider::GetInstance() {
  static HttpImageFeatureProvider provider;
  return &provider;
}

bool HttpImageFeatureProvider::Request(HttpImageLoader* loader, std::u16string_view address) {
  if (feature_ != nullptr) return feature_->Request(loader, address);
  // This runs before Request returns, so the loader must be ready for its callback when it asks.
  if (loader != nullptr) loader->OnImageLoaded(nullptr, address);
  return false;
}

void HttpImageFeatureProvider::Cancel(HttpImageLoader* loader, std::u16string_view address) {
  if (feature_ != nullptr) feature_->Cancel(loader, address);
}

EmotionFeatureProvider* EmotionFeatureProvider::GetInstance() {
  static EmotionFeatureProvider provider;
  return &provider;
}

qvr::Image::Ptr EmotionFeatureProvider::GetEmotionImage(std::u16string_view key, int size) {
  return feature_ != nullptr ? feature_->GetEmotionImage(key, size) : nullptr;
}

std::u16string EmotionFeatureProvider::MatchEmotion(const char16_t* text, size_t* length,
                                                    size_t remaining) {
  if (feature_ != nullptr) return feature_->MatchEmotion(text, length, remaining);
  *length = 0;
  return {};
}

}  // namespace UiLib
