/*
 * Keeps a NUL-terminated UTF-16 text in a malloc-family buffer that Reserve grows and Clear frees.
 * length_ and capacity_ both leave out the terminator, and assigning empty text frees the buffer.
 * Format and AppendFormat build their text on the stack, then store it through Assign or Append,
 * while ToUtf8 converts through scratch_.
 */
#include "ime/base/wide_string.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "ime/base/string_conv.h"
#include "ime/base/wide_format.h"

namespace pavoke::ime {
namespace {

// Includes the terminator, so one call formats at most 4095 units.
constexpr size_t kFormatUnits = 4096;

int32_t UnitCount(const char16_t* text) {
  int32_t count = 0;
  while (text[count] != u'\0') ++count;
  return count;
}

}  // namespace

WideString& WideString::operator=(const WideString& other) {
  if (this != &other) Assign(other.buffer_, other.length_);
  return *this;
}

WideString::WideString(WideString&& other) noexcept
    : buffer_(std::exchange(other.buffer_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      scratch_(std::move(other.scratch_)) {}

WideString& WideString::operator=(WideString&& other) noexcept {
  // Without this check a self-move would free the text in Clear and then take over a null buffer.
  if (this != &other) {
    Clear();
    buffer_ = std::exchange(other.buffer_, nullptr);
    length_ = std::exchange(other.length_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    scratch_ = std::move(other.scratch_);
  }
  return *this;
}

void WideString::Clear() {
  std::free(buffer_);
  buffer_ = nullptr;
  length_ = 0;
  capacity_ = 0;
  scratch_.Free();
}

bool WideString::Reserve(int32_t capacity) {
  // Adds a unit for the terminator: capacity 10 takes 22 bytes. With a null buffer_, realloc
  // allocates a new block.
  void* grown = std::realloc(buffer_, (static_cast<size_t>(capacity) + 1) * sizeof(char16_t));
  // A failed allocation keeps the old content.
  if (grown == nullptr) return false;
  buffer_ = static_cast<char16_t*>(grown);
  capacity_ = capacity;
  return true;
}

// A positive count is used as it is, so the text must have that many units; a negative one means
// up to the terminator.
void WideString::Assign(const char16_t* text, int32_t count) {
  if (text == nullptr || *text == u'\0' || count == 0) {
    Clear();
    return;
  }
  if (count < 0) count = UnitCount(text);
  // A piece of the string's own text fits the capacity, so it never reaches Reserve and `text`
  // stays valid.
  if (capacity_ < count && !Reserve(count)) return;
  // The text may lie in this string's own buffer.
  std::memmove(buffer_, text, static_cast<size_t>(count) * sizeof(char16_t));
  buffer_[count] = u'\0';
  length_ = count;
}

WideString& WideString::Append(const char16_t* text) {
  if (text == nullptr || *text == u'\0') return *this;
  const int32_t added = UnitCount(text);
  const int32_t needed = length_ + added;
  if (capacity_ < needed) {
    // The text may lie in this string's own buffer, which the growth moves.
    const bool own = buffer_ != nullptr && text >= buffer_ && text <= buffer_ + length_;
    // Taken before Reserve, since the old address is no longer valid once the block has moved.
    const ptrdiff_t offset = own ? text - buffer_ : 0;
    // At capacity 10, one more unit gives max(11, 15) = 15. If the allocation fails, the string is
    // unchanged.
    if (!Reserve(std::max(needed, capacity_ + capacity_ / 2))) return *this;
    if (own) text = buffer_ + offset;
  }
  // The extra unit copies the terminator too.
  std::memmove(buffer_ + length_, text, (static_cast<size_t>(added) + 1) * sizeof(char16_t));
  length_ = needed;
  return *this;
}

bool WideString::Equals(const WideString& other) const {
  return length_ == other.length_ &&
         std::memcmp(c_str(), other.c_str(), static_cast<size_t>(length_) * sizeof(char16_t)) == 0;
}

bool WideString::IsBlank() const {
  // An empty string counts as blank, because the range has no units to fail the test.
  return std::all_of(c_str(), c_str() + length_, [](char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
  });
}

int32_t WideString::Format(const char16_t* pattern, ...) {
  char16_t text[kFormatUnits] = {};
  va_list args;
  va_start(args, pattern);
  const int32_t result = FormatWideV(text, kFormatUnits, pattern, args);
  va_end(args);
  // Arguments may point into this string: its buffer is changed only after the formatting is done.
  Assign(text);
  return result;
}

int32_t WideString::AppendFormat(const char16_t* pattern, ...) {
  char16_t text[kFormatUnits] = {};
  va_list args;
  va_start(args, pattern);
  const int32_t result = FormatWideV(text, kFormatUnits, pattern, args);
  va_end(args);
  Append(text);
  return result;
}

std::string WideString::ToUtf8() const {
  // Writes scratch_ although the method is const, so threads must not call it on the same object
  // at once.
  const int32_t bytes = WideToUtf8(c_str(), &scratch_);
  if (bytes <= 0) return std::string();
  return std::string(static_cast<const char*>(scratch_.data()), static_cast<size_t>(bytes));
}

}  // namespace pavoke::ime
