// Collects styled runs of text and placeholders into a paragraph. Callers make a new
// builder for every paragraph.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "ui/qvRender/paragraph.h"
#include "ui/qvRender/text_style.h"

namespace qvr {

namespace detail {
class ParagraphLayout;
class TextBreaks;
}  // namespace detail

class TextParagraphBuilder {
 public:
  using Ptr = std::shared_ptr<TextParagraphBuilder>;
  virtual ~TextParagraphBuilder() = default;

  // Protected ranges are (end, start) pairs of UTF-8 offsets, start <= offset < end, where
  // a line never breaks. The list pointer must not be null.
  static Ptr Make(const ParagraphStyle& style,
                  const std::vector<std::pair<int, int>>* protectedRanges);

  virtual void pushStyle(const TextStyle& style) = 0;
  virtual void pop() = 0;
  // The current style as the layout keeps it (see detail::FromLayoutStyle).
  virtual TextStyle peekStyle() = 0;
  // Zero-terminated UTF-16.
  virtual void addText(const char16_t* text) = 0;
  virtual void addText(const char* utf8, size_t byteLength) = 0;
  // Zero-terminated UTF-8.
  virtual void addText(const char* utf8) = 0;
  virtual void addPlaceholder(const PlaceholderStyle& style) = 0;
  // Not laid out yet; empty when nothing can be built.
  virtual TextParagraph::Ptr build() = 0;
  virtual void destroy() = 0;
};

class TextParagraphBuilderImpl_Sk : public TextParagraphBuilder {
 public:
  TextParagraphBuilderImpl_Sk(const ParagraphStyle& style,
                              std::vector<std::pair<int, int>> protectedRanges);
  ~TextParagraphBuilderImpl_Sk() override;

  void pushStyle(const TextStyle& style) override;
  void pop() override;
  TextStyle peekStyle() override;
  void addText(const char16_t* text) override;
  void addText(const char* utf8, size_t byteLength) override;
  void addText(const char* utf8) override;
  void addPlaceholder(const PlaceholderStyle& style) override;
  TextParagraph::Ptr build() override;
  void destroy() override { delete this; }

 private:
  std::unique_ptr<detail::ParagraphLayout> layout_;
  std::vector<TextStyle> styles_;  // the pushed layout styles; the default one at the bottom
};

}  // namespace qvr
