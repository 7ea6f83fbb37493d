/*
 * Turns UTF-8 text into one set of flags per byte offset for the paragraph engine. ICU's iterators
 * mark grapheme starts and line breaks, a second walk over the characters marks white space and
 * controls, and the break-anywhere and protected-range rules then adjust the result. The iterators
 * belong to the object and move during the const call, so one object must not serve two threads at
 * once.
 */
#include "ui/qvRender/detail/client_unicode.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace qvr {

struct ClientSkUnicode::Iterators {
  UBreakIterator* grapheme = nullptr;
  UBreakIterator* line = nullptr;
  ~Iterators() {
    if (grapheme) ubrk_close(grapheme);
    if (line) ubrk_close(line);
  }
};

std::unique_ptr<ClientSkUnicode> ClientSkUnicode::Make(
    bool breakAnywhere, std::vector<std::pair<int, int>> protectedRanges) {
  // Opening an iterator reads its rules; cloning the process's pair is much cheaper.
  static const Iterators* prototypes = [] {
    auto* p = new Iterators();
    UErrorCode st = U_ZERO_ERROR;
    p->grapheme = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &st);
    p->line = ubrk_open(UBRK_LINE, "", nullptr, 0, &st);
    // ICU calls do nothing once the status holds a failure, so one check covers both opens. The
    // null result is kept for the life of the process.
    if (U_FAILURE(st)) {
      delete p;
      return static_cast<Iterators*>(nullptr);
    }
    return p;
  }();
  if (!prototypes) return nullptr;
  std::unique_ptr<ClientSkUnicode> u(new ClientSkUnicode());
  u->it_ = std::make_unique<Iterators>();
  UErrorCode st = U_ZERO_ERROR;
  u->it_->grapheme = ubrk_clone(prototypes->grapheme, &st);
  u->it_->line = ubrk_clone(prototypes->line, &st);
  if (U_FAILURE(st)) return nullptr;
  u->breakAnywhere_ = breakAnywhere;
  u->protected_ = std::move(protectedRanges);
  return u;
}

ClientSkUnicode::~ClientSkUnicode() = default;

std::unique_ptr<ClientSkUnicode> ClientSkUnicode::copy() const { return Make(true, {}); }

bool ClientSkUnicode::computeCodeUnitFlags(const std::string& text,
                                           std::vector<uint8_t>* flags) const {
  const int32_t len = static_cast<int32_t>(text.size());
  // One entry more than the text has bytes, since the end is a boundary too.
  flags->assign(size_t(len) + 1, 0);
  UErrorCode st = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), len, &st);
  if (U_FAILURE(st)) return false;
  // Break iterators over UTF-8 text report boundaries as byte offsets.
  ubrk_setUText(it_->grapheme, ut, &st);
  ubrk_setUText(it_->line, ut, &st);
  if (U_FAILURE(st)) {
    utext_close(ut);
    return false;
  }
  for (int32_t b = ubrk_first(it_->grapheme); b != UBRK_DONE; b = ubrk_next(it_->grapheme)) {
    (*flags)[size_t(b)] |= kGraphemeStart;
  }
  for (int32_t b = ubrk_first(it_->line); b != UBRK_DONE; b = ubrk_next(it_->line)) {
    // The start of the text is a boundary but not a place to break.
    if (b == 0) continue;
    const int32_t status = ubrk_getRuleStatus(it_->line);
    (*flags)[size_t(b)] |= status >= UBRK_LINE_HARD && status < UBRK_LINE_HARD_LIMIT
                               ? kHardLineBreakBefore
                               : kSoftLineBreakBefore;
  }
  utext_close(ut);
  for (int32_t i = 0; i < len;) {
    // U8_NEXT moves i past the character, so its first byte's offset is kept for the flags.
    const int32_t at = i;
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, len, c);
    if (c < 0) continue;
    if (u_isWhitespace(c)) (*flags)[size_t(at)] |= kPartOfWhiteSpaceBreak;
    if (u_iscntrl(c)) (*flags)[size_t(at)] |= kControl;
  }
  if (!breakAnywhere_ && protected_.empty()) return true;
  for (int32_t b = 0; b <= len; ++b) {
    if (!((*flags)[size_t(b)] & kGraphemeStart)) continue;
    if (breakAnywhere_) (*flags)[size_t(b)] |= kSoftLineBreakBefore;
    for (const auto& [end, start] : protected_) {
      // The pair (8, 3) covers offsets 3 to 7, so a break at 8 survives. Running after the
      // break-anywhere step lets protection win.
      if (start <= b && b < end) {
        (*flags)[size_t(b)] &= uint8_t(~(kSoftLineBreakBefore | kPartOfWhiteSpaceBreak));
        (*flags)[size_t(b)] |= kProtected;
      }
    }
  }
  return true;
}

}  // namespace qvr
