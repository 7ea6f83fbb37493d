// The paragraph engine's Unicode service: ICU's grapheme and line breaks over UTF-8, with
// the engine's two rules on top (wrapping at any character, and protected ranges where a
// line never breaks).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qvr {

class ClientSkUnicode {
 public:
  // Flags of each UTF-8 offset 0 to the length.
  enum CodeUnitFlags : uint8_t {
    kPartOfWhiteSpaceBreak = 1,
    kGraphemeStart = 2,
    kSoftLineBreakBefore = 4,
    kHardLineBreakBefore = 8,
    kPartOfIntraWordBreak = 16,
    kControl = 32,
    // Inside a protected range: no break of any kind, not even between characters.
    kProtected = 128,
  };

  // Null when ICU cannot open its break iterators (its data missing).
  static std::unique_ptr<ClientSkUnicode> Make(bool breakAnywhere,
                                               std::vector<std::pair<int, int>> protectedRanges);
  ~ClientSkUnicode();

  // False when ICU fails on the text.
  bool computeCodeUnitFlags(const std::string& utf8, std::vector<uint8_t>* flags) const;
  // The copy the layout may ask for: break-anywhere on, no protected ranges.
  std::unique_ptr<ClientSkUnicode> copy() const;

 private:
  ClientSkUnicode() = default;
  struct Iterators;
  std::unique_ptr<Iterators> it_;
  bool breakAnywhere_ = false;
  std::vector<std::pair<int, int>> protected_;  // (end, start)
};

}  // namespace qvr
