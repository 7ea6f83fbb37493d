/*
 * Builds log records in memory, appends them to a log file, rotates that file and picks records
 * back out. A record goes from MakeTlgRecord through AppendTlgRecords to disk; ReadTlgRecords
 * loads the file and hands its bytes to SelectTlgRecords, whose output TlgMessages turns into
 * text. Bytes cut from the middle of a log must pass through TlgTailRecords first, because the
 * readers step from one size field to the next and have to start on a record boundary. Writer and
 * readers share the field offsets and the key table, so both sides must change together.
 */
#include "reporter/core/tlg_record.h"

#include <array>
#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>
#include <vector>

namespace pavoke::reporter {
namespace {

constexpr char16_t kFunctionText[] = u"func";
constexpr char16_t kSourceFile[] = u"file";
constexpr size_t kSourceFileOffset = 104;

// Any fixed table does; files can only be read with the table they were written with.
constexpr std::array<char16_t, 64> MakeKeys() {
  std::array<char16_t, 64> keys{};
  uint32_t x = 0x2F6B1D3Bu;
  for (char16_t& k : keys) {
    // Unsigned arithmetic wraps modulo 2^32, so the overflow is well defined even at compile time;
    // the upper 16 bits of the state become the key.
    x = x * 1103515245u + 12345u;
    k = static_cast<char16_t>(x >> 16);
  }
  return keys;
}
constexpr std::array<char16_t, 64> kKeys = MakeKeys();

bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Copies raw bytes in the machine's own byte order. memcpy instead of a pointer cast, because `at`
// need not be aligned for T.
template <typename T>
void Put(uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof(value));
}

template <typename T>
T Get(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

// Lengths are in UTF-16 units without terminators, `data` in bytes. The 9 is three 2-byte
// terminators plus 3 to round up to a multiple of 4: a module of 3 units and a message of 5 give 2
// * 12 + 9 = 33, rounded down to 32, so 200 bytes with the head.
size_t RecordSize(size_t data, size_t module, size_t message) {
  return kTlgHeadSize +
         ((data + 2 * (std::size(kFunctionText) - 1 + module + message) + 9) & ~size_t{3});
}

// Writes the text and its terminator scrambled; the position after it.
size_t PutScrambled(uint8_t* record, size_t at, std::u16string_view text) {
  // Runs one step past the text so that the terminator is scrambled too. The key index counts from
  // the start of the text, not of the record, so a reader needs only the text's offset.
  for (size_t j = 0; j <= text.size(); ++j) {
    const char16_t unit = j < text.size() ? text[j] : u'\0';
    Put<char16_t>(record + at + 2 * j, static_cast<char16_t>(unit ^ TlgKey(j)));
  }
  return at + 2 * (text.size() + 1);
}

// Appends to the whole name, extension included: "a.tlg" becomes "a.tlg.1".
std::filesystem::path WithSuffix(const std::filesystem::path& log, const char* suffix) {
  std::filesystem::path p = log;
  p += suffix;
  return p;
}

}  // namespace

char16_t TlgKey(size_t unit) { return kKeys[unit % kKeys.size()]; }

std::vector<uint8_t> MakeTlgRecord(const TlgHead& head, std::u16string_view module,
                                   std::u16string_view message) {
  module = Trim(module);
  message = Trim(message);
  // Module texts are short names; only a message can make a record too large.
  if (RecordSize(0, module.size(), 0) > kTlgLargestRecord) module = module.substr(0, 256);
  // Ends at the latest with an empty message, since the module alone fits by now. The limit also
  // keeps the 16-bit offsets written below from overflowing.
  while (RecordSize(0, module.size(), message.size()) > kTlgLargestRecord) {
    message.remove_suffix(std::min<size_t>(message.size(), 64));
  }
  const size_t size = RecordSize(0, module.size(), message.size());
  // Zero filling matters: head fields not written below, the end of the source file text and the
  // padding all rely on it.
  std::vector<uint8_t> record(size, 0);
  uint8_t* r = record.data();
  Put<uint32_t>(r + 0, static_cast<uint32_t>(size));
  Put<uint32_t>(r + 4, head.level);
  Put<uint32_t>(r + 12, head.process_id);
  Put<uint32_t>(r + 16, head.thread_id);
  Put<uint32_t>(r + 20, head.tick);
  Put<uint32_t>(r + 24, 0);  // no binary data
  Put<uint64_t>(r + 32, head.time);
  Put<uint32_t>(r + 48, head.session);
  Put<uint32_t>(r + 52, head.start_tick);
  for (size_t i = 0; i + 1 < std::size(kSourceFile); ++i) {
    Put<char16_t>(r + kSourceFileOffset + 2 * i, kSourceFile[i]);
  }

  size_t at = kTlgHeadSize;
  Put<uint16_t>(r + 56, static_cast<uint16_t>(at));
  std::memcpy(r + at, kFunctionText, sizeof(kFunctionText));
  at += sizeof(kFunctionText);
  Put<uint16_t>(r + 58, static_cast<uint16_t>(at));
  at = PutScrambled(r, at, module);
  Put<uint16_t>(r + 60, static_cast<uint16_t>(at));
  at = PutScrambled(r, at, message);
  // The end of the message doubles as the offset of the absent binary data. With a module of 3
  // units and a message of 5 the offsets are 168, 178, 186 and 198 in a record of 200 bytes; one
  // more message unit makes this offset equal to the size.
  Put<uint16_t>(r + 62, static_cast<uint16_t>(at));
  return record;
}

void RotateTlgLog(const std::filesystem::path& log) {
  std::error_code ec;
  // A missing log reports an error here and so needs no rotation.
  const uintmax_t size = std::filesystem::file_size(log, ec);
  if (ec || size <= kTlgRotateSize) return;
  const std::filesystem::path first = WithSuffix(log, ".1");
  const std::filesystem::path second = WithSuffix(log, ".2");
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Removing a file that does not exist is no error, so the loop then ends on its first pass.
    // After three failures the rotation goes on regardless.
    std::filesystem::remove(second, ec);
    if (!ec) break;
    // The file may still be open in a reader for a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  // Oldest first: "<log>.1" has to move away before the log takes its name. An error is ignored,
  // as there may be no "<log>.1" yet.
  std::filesystem::rename(first, second, ec);
  std::filesystem::rename(log, first, ec);
  // Start afresh even when the rename failed.
  std::filesystem::remove(log, ec);
}

bool AppendTlgRecords(const std::filesystem::path& log,
                      std::span<const std::vector<uint8_t>> records) {
  std::ofstream out(log, std::ios::binary | std::ios::app);
  if (!out) return false;
  for (const std::vector<uint8_t>& r : records) {
    out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
  }
  // Closing flushes the buffer, so a write that fails only now still shows in the stream state
  // returned.
  out.close();
  return static_cast<bool>(out);
}

std::string ReadTlgRecords(const std::filesystem::path& log, uint32_t session,
                           std::u16string_view module_filter, size_t max) {
  if (session == 0 || max == 0) return std::string();
  std::ifstream in(log, std::ios::binary);
  if (!in) return std::string();
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return SelectTlgRecords(bytes, session, module_filter, max);
}

std::string SelectTlgRecords(std::string_view bytes, uint32_t session,
                             std::u16string_view module_filter, size_t max) {
  if (session == 0 || max == 0) return std::string();
  std::deque<std::string_view> kept;
  // `at` never passes the end, because a size beyond the remaining bytes stops the loop; the
  // subtraction therefore cannot wrap.
  for (size_t at = 0; bytes.size() - at >= 4;) {
    const auto* r = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    const uint32_t size = Get<uint32_t>(r);
    if (size < 5 || size > kTlgLargestRecord || size > bytes.size() - at) break;
    const std::string_view record = bytes.substr(at, size);
    // Advanced before the session and filter checks, so that their `continue` moves on to the next
    // record.
    at += size;
    // A record too short for its head has no offsets to check.
    if (size < kTlgHeadSize) break;
    const uint16_t function = Get<uint16_t>(r + 56);
    const uint16_t module = Get<uint16_t>(r + 58);
    const uint16_t message = Get<uint16_t>(r + 60);
    const uint16_t data = Get<uint16_t>(r + 62);
    // The data offset alone may equal the size: a record without binary data or padding ends right
    // there.
    if (function >= size || module >= size || message >= size || data > size) break;
    if (Get<uint32_t>(r + 48) != session) continue;

    std::u16string text;
    // The bound stops at the record's end if no terminator turns up, so the text cannot run into
    // the next record.
    for (size_t j = 0, p = module; p + 2 <= size; ++j, p += 2) {
      const char16_t unit = static_cast<char16_t>(Get<char16_t>(r + p) ^ TlgKey(j));
      if (unit == u'\0') break;
      text.push_back(unit);
    }
    if (!module_filter.empty() && text.find(module_filter) == std::u16string::npos) continue;
    // Dropping the oldest keeps the last `max` matches in file order: with max 2, matches A, B, C
    // leave B and C. The views point into `bytes`, and nothing is copied until the end.
    if (kept.size() == max) kept.pop_front();
    kept.push_back(record);
  }
  std::string result;
  for (std::string_view r : kept) result += r;
  return result;
}

namespace {

// The size of the sound record at `at` (its size, its head and its offsets within bounds), or 0.
size_t SoundRecordAt(std::string_view bytes, size_t at) {
  // Needs `at` to be at most bytes.size(), or the subtraction wraps.
  if (bytes.size() - at < kTlgHeadSize) return 0;
  const auto* r = reinterpret_cast<const uint8_t*>(bytes.data() + at);
  const uint32_t size = Get<uint32_t>(r);
  if (size < kTlgHeadSize || size > kTlgLargestRecord || size > bytes.size() - at) return 0;
  if (Get<uint16_t>(r + 56) >= size || Get<uint16_t>(r + 58) >= size ||
      Get<uint16_t>(r + 60) >= size || Get<uint16_t>(r + 62) > size) {
    return 0;
  }
  return size;
}

}  // namespace

std::string_view TlgTailRecords(std::string_view bytes) {
  // Each offset's answer, found once: whether the records from it run on to the end.
  enum : uint8_t { kUnknown, kToTheEnd, kBroken };
  std::vector<uint8_t> state(bytes.size() + 1, kUnknown);
  state[bytes.size()] = kToTheEnd;
  std::vector<size_t> path;
  for (size_t start = 0; start < bytes.size(); ++start) {
    path.clear();
    size_t at = start;
    // Stops at the end of the bytes or at an offset already answered; the whole path then takes
    // that answer, so no offset is examined twice. If 50 stray bytes precede two records of 200
    // and start no chain of their own, start 50 goes to 250, then 450, the end, and the last 400
    // bytes are returned.
    while (state[at] == kUnknown) {
      path.push_back(at);
      const size_t size = SoundRecordAt(bytes, at);
      if (size == 0) {
        state[at] = kBroken;
        break;
      }
      at += size;
    }
    const uint8_t answer = state[at];
    for (size_t p : path) state[p] = answer;
    if (state[start] == kToTheEnd) return bytes.substr(start);
  }
  return {};
}

std::vector<std::u16string> TlgMessages(std::string_view records) {
  std::vector<std::u16string> messages;
  const auto* bytes = reinterpret_cast<const uint8_t*>(records.data());
  // Stopping at a bad record keeps the messages gathered before it.
  for (size_t at = 0; at + kTlgHeadSize <= records.size();) {
    const uint32_t size = Get<uint32_t>(bytes + at);
    if (size < kTlgHeadSize || size > records.size() - at) break;
    const uint16_t message = Get<uint16_t>(bytes + at + 60);
    if (message >= size) break;
    std::u16string text;
    for (size_t j = 0, p = message; p + 2 <= size; ++j, p += 2) {
      const char16_t unit = static_cast<char16_t>(Get<char16_t>(bytes + at + p) ^ TlgKey(j));
      if (unit == u'\0') break;
      text.push_back(unit);
    }
    messages.push_back(std::move(text));
    at += size;
  }
  return messages;
}

}  // namespace pavoke::reporter
