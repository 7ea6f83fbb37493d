// What the text view finds in its text (web addresses, "#" tags, emoticons) and the
// process-wide services it reaches through feature providers: copying text, loading web
// pictures and emoticons, and the handler of clicked links. Portable: no window calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/qvRender/image.h"

namespace UiLib {

class CTextViewUI;

// One range a detector found: UTF-16 offsets into the given text, end exclusive.
struct PieceVistorResult {
  uint64_t start = 0;
  uint64_t end = 0;
  void* data = nullptr;
};

// Appends the ranges found in [text, text + length), in text order, and answers whether it
// found any. The source offset is not used by the detectors here.
using Detector = std::function<bool(const char16_t* text, uint32_t length, uint32_t source_offset,
                                    std::vector<PieceVistorResult>& ranges)>;

enum : int32_t { kLinkUrl = 1, kLinkTag = 2 };

// The cheap test run before the web-address search: the text (up to `end`, or up to its
// terminator when `end` is -1) holds '.' or "mp://" and one of the address markers. The
// text is only read.
bool LooksLikeUrl(const char16_t* text, int64_t end);

// Web addresses, as the address expression of the text view finds them searched left to
// right without overlap, found by one linear pass (no backtracking, bounded stack): a text
// of any length is matched in time and memory proportional to its length.
bool MatchUrls(const char16_t* text, uint32_t length, uint32_t source_offset,
               std::vector<PieceVistorResult>& ranges);
// "#" tags: from a '#' to the next '#', a terminator or the end; a tag needs at least one
// unit after its '#'.
bool MatchTags(const char16_t* text, uint32_t count, uint32_t source_offset,
               std::vector<PieceVistorResult>& ranges);
// Emoticons through EmotionFeatureProvider; true for any non-null text.
bool MatchEmotions(const char16_t* text, uint32_t count, uint32_t source_offset,
                   std::vector<PieceVistorResult>& ranges);

// A clicked link: the view, its kind (kLinkUrl, kLinkTag), its text and its target.
using LinkHandler = std::function<bool(const CTextViewUI* view, int32_t kind,
                                       std::u16string_view text, std::u16string_view target)>;
// The process-wide handler; empty in this program.
LinkHandler& GlobalLinkHandler();
// Every text view's handler at construction: the process-wide handler's answer, false
// without one.
bool DefaultLinkHandler(const CTextViewUI* view, int32_t kind, std::u16string_view text,
                        std::u16string_view target);

// The copy service the application installs (the clipboard).
class TextCopyFeature {
 public:
  virtual void OnCopy(std::u16string_view text) = 0;

 protected:
  ~TextCopyFeature() = default;
};

class TextCopyFeatureProvider {
 public:
  static TextCopyFeatureProvider* GetInstance();
  // Not owned; null removes it.
  void SetFeature(TextCopyFeature* feature) { feature_ = feature; }
  // Nothing without an installed service.
  void Copy(std::u16string_view text);

 private:
  TextCopyFeature* feature_ = nullptr;
};

// The receiver of a web picture.
class HttpImageLoader {
 public:
  virtual void OnImageLoaded(const qvr::Image::Ptr& image, std::u16string_view address) = 0;
  virtual bool IsImageLoaderBusy() const { return false; }

 protected:
  ~HttpImageLoader() = default;
};

class HttpImageFeature {
 public:
  virtual bool Request(HttpImageLoader* loader, std::u16string_view address) = 0;
  virtual void Cancel(HttpImageLoader* loader, std::u16string_view address) = 0;

 protected:
  ~HttpImageFeature() = default;
};

class HttpImageFeatureProvider {
 public:
  static HttpImageFeatureProvider* GetInstance();
  void SetFeature(HttpImageFeature* feature) { feature_ = feature; }
  // Without a service the loader hears at once of an empty image, and the answer is false.
  bool Request(HttpImageLoader* loader, std::u16string_view address);
  void Cancel(HttpImageLoader* loader, std::u16string_view address);

 private:
  HttpImageFeature* feature_ = nullptr;
};

// The emoticon service: which text at a position is an emoticon, and its picture.
class EmotionFeature {
 public:
  virtual qvr::Image::Ptr GetEmotionImage(std::u16string_view key, int size) = 0;
  // The emoticon key at `text` (at most `remaining` units) and its length in *length; 0
  // when there is none.
  virtual std::u16string MatchEmotion(const char16_t* text, size_t* length, size_t remaining) = 0;

 protected:
  ~EmotionFeature() = default;
};

// Forwards to the installed service; no program installs one, so it finds nothing.
class EmotionFeatureProvider : public EmotionFeature {
 public:
  static EmotionFeatureProvider* GetInstance();
  void SetFeature(EmotionFeature* feature) { feature_ = feature; }
  qvr::Image::Ptr GetEmotionImage(std::u16string_view key, int size) override;
  std::u16string MatchEmotion(const char16_t* text, size_t* length, size_t remaining) override;

 private:
  EmotionFeature* feature_ = nullptr;
};

}  // namespace UiLib
