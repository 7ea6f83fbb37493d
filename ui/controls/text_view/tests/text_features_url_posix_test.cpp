// The linear address search against the standard library's regular-expression engine over
// random short texts drawn from the characters the expression cares about.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ui/controls/text_view/tests/url_regex_reference.h"
#include "ui/controls/text_view/text_features.h"

namespace UiLib {
namespace {

// Widens each char to one UTF-16 unit, so offsets in the wide text equal those in the narrow one
// and both result lists compare directly. The texts must stay ASCII for this.
std::vector<std::pair<size_t, size_t>> Linear(const std::string& text) {
  const std::u16string wide(text.begin(), text.end());
  std::vector<PieceVistorResult> ranges;
  MatchUrls(wide.data(), static_cast<uint32_t>(wide.size()), 0, ranges);
  std::vector<std::pair<size_t, size_t>> found;
  for (const PieceVistorResult& r : ranges) found.emplace_back(r.start, r.end);
  return found;
}

// Applies the same cheap test that MatchUrls puts before its search. Without it the expression
// could report addresses in texts the linear search skips, and the comparison would fail for no
// real difference.
std::vector<std::pair<size_t, size_t>> Reference(const std::string& text) {
  const std::u16string wide(text.begin(), text.end());
  if (!LooksLikeUrl(wide.data(), static_cast<int64_t>(wide.size()))) return {};
  return testing::UrlReferenceMatches(text);
}

TEST(TextFeaturesUrlReference, SameMatchesAsTheExpression) {
  // Pieces that build addresses, near-addresses and their separators.
  static const char* const kPieces[] = {
      "http://", "https://", "ftp://", "mailto:", "www.", "mp://", "localhost",   "com",
      "cn",      "museum",   "info",   "a",       "b",    "ab",    "abcdefghijk", "x1",
      "-",       ".",        "..",     ":",       "@",    "/",     "//",          "?",
      "#",       "&amp;",    ";",      "%",       "$",    "25",    "255",         "256",
      "19",      "0",        "1",      "9",       "2",    "4",     " ",           ",",
      "!",       "(",        ")",      "\\",      "'",    "=",     "~",           "_",
      "*",       "+",        "Z"};
  // A fixed seed repeats the same texts on each run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937 random(20261216);
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> count(1, 12);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    // The count is drawn once, before the loop. Twelve pieces of at most 11 characters keep a text
    // within 132 characters.
    for (int k = count(random); k > 0; --k) text += kPieces[piece(random)];
    // Stops at the first mismatch and prints the text that caused it.
    ASSERT_EQ(Linear(text), Reference(text)) << text;
  }
}

TEST(TextFeaturesUrlReference, HandPickedTexts) {
  // Shapes that random joining seldom hits, such as numbers above 255, empty labels, repeated
  // slashes and endings followed by more letters.
  for (const char* text :
       {"1.2.3.456", "256.1.1.1.com", "01.02.03.04x.cn", "a@b@c.com", "a:b:c@d.org:1:2/x",
        "www.x@y.com", "https://a.b.c/d//e///", "mp://a.com", "a.b.c1.com", "ex.co.uk/x",
        "user@localhost:8080/", "a-b.c-d.museumx", "a..b.com", ".com", "x.comm/p?q=(1)"}) {
    // Unlike the random test, this goes on after a mismatch, so one run shows every text that
    // differs.
    EXPECT_EQ(Linear(text), Reference(text)) << text;
  }
}

}  // namespace
}  // namespace UiLib
