/*
 * Collects styled text and placeholders into a ParagraphLayout and hands it to a paragraph. Each
 * addition uses the style on top of a stack, whose bottom entry is the paragraph's own text style.
 * Building moves the layout out, after which additions are ignored and peekStyle returns a default
 * style.
 */
#include "ui/qvRender/paragraph_builder.h"

#include <unicode/ustring.h>

#include <cstring>

#include "ui/qvRender/detail/client_unicode.h"
#include "ui/qvRender/detail/paragraph_layout.h"
#include "ui/qvRender/font_mgr.h"

namespace qvr {

TextParagraphBuilder::Ptr TextParagraphBuilder::Make(
    const ParagraphStyle& style, const std::vector<std::pair<int, int>>* protectedRanges) {
  // The ranges are copied, so the caller's vector need not outlive this call; null means none.
  return std::make_shared<TextParagraphBuilderImpl_Sk>(
      style, protectedRanges ? *protectedRanges : std::vector<std::pair<int, int>>{});
}

TextParagraphBuilderImpl_Sk::TextParagraphBuilderImpl_Sk(
    const ParagraphStyle& style, std::vector<std::pair<int, int>> protectedRanges) {
  // The process-wide font collection: the system font manager and its caches, shared by
  // every paragraph.
  FontMgr::Default();
  detail::LayoutParagraphStyle ls = detail::ToLayoutStyle(style);
  // Must come before ls is moved into the layout below, which may leave its text style empty.
  styles_.push_back(ls.textStyle);
  std::shared_ptr<ClientSkUnicode> unicode =
      ClientSkUnicode::Make(!style.wordWrap, std::move(protectedRanges));
  layout_ = std::make_unique<detail::ParagraphLayout>(std::move(ls), std::move(unicode));
}

TextParagraphBuilderImpl_Sk::~TextParagraphBuilderImpl_Sk() = default;

void TextParagraphBuilderImpl_Sk::pushStyle(const TextStyle& style) {
  if (layout_) styles_.push_back(detail::ToLayoutStyle(style));
}

void TextParagraphBuilderImpl_Sk::pop() {
  // The base style stays even after surplus pops, so styles_.back() is valid for every addition.
  if (styles_.size() > 1) styles_.pop_back();
}

TextStyle TextParagraphBuilderImpl_Sk::peekStyle() {
  if (!layout_) return TextStyle();
  return detail::FromLayoutStyle(styles_.back());
}

void TextParagraphBuilderImpl_Sk::addText(const char16_t* text) {
  if (!layout_ || !text) return;
  size_t n = 0;
  while (text[n]) ++n;
  // Three bytes per UTF-16 unit is the worst case; a surrogate pair needs four for its two units.
  // "é€" reserves 6 bytes and uses 5.
  std::string utf8(n * 3, '\0');
  int32_t out = 0;
  UErrorCode st = U_ZERO_ERROR;
  // Unpaired surrogates become U+FFFD rather than failing the whole text.
  u_strToUTF8WithSub(utf8.data(), int32_t(utf8.size()), &out, reinterpret_cast<const UChar*>(text),
                     int32_t(n), 0xFFFD, nullptr, &st);
  // A completely filled buffer has no room for a terminator, but ICU reports that as a warning,
  // which U_FAILURE lets through.
  if (U_FAILURE(st)) return;
  utf8.resize(size_t(out));
  layout_->addText(utf8, styles_.back());
}

void TextParagraphBuilderImpl_Sk::addText(const char* utf8, size_t byteLength) {
  if (!layout_ || !utf8) return;
  // The explicit length keeps embedded zero bytes, which the strlen overload would stop at.
  layout_->addText(std::string(utf8, byteLength), styles_.back());
}

void TextParagraphBuilderImpl_Sk::addText(const char* utf8) {
  if (utf8) addText(utf8, std::strlen(utf8));
}

void TextParagraphBuilderImpl_Sk::addPlaceholder(const PlaceholderStyle& style) {
  if (layout_) layout_->addPlaceholder(style, styles_.back());
}

// Works once: a second call finds the layout gone and returns null.
TextParagraph::Ptr TextParagraphBuilderImpl_Sk::build() {
  if (!layout_) return nullptr;
  // The builder is spent: a paragraph owns what it collected.
  return std::make_shared<TextParagraphImpl_Sk>(std::move(layout_));
}

}  // namespace qvr
