// The ".tlg" log format: records with a fixed 168-byte head and scrambled texts, back to back
// with no file header; its writer, the rotation of a log file and the reader of the records of
// one logging session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pavoke::reporter {

inline constexpr size_t kTlgHeadSize = 168;
inline constexpr uint32_t kTlgLargestRecord = 65535;
inline constexpr uint64_t kTlgRotateSize = 0x500000;
inline constexpr uint32_t kTlgLevel = 2;

// What the writer knows of a line besides its texts.
struct TlgHead {
  uint32_t level = kTlgLevel;
  uint32_t process_id = 0;
  uint32_t thread_id = 0;
  uint32_t tick = 0;        // tick count when the line was logged
  uint64_t time = 0;        // seconds since 1970-01-01 UTC
  uint32_t session = 0;     // session number of the writing process
  uint32_t start_tick = 0;  // tick count at which the writing process started
};

// The scrambling of a text, unit by unit (its terminator included: a zero unit scrambled).
char16_t TlgKey(size_t unit);

// One record: the head, "func", the scrambled module text and message, padded to a multiple
// of 4 bytes. Both texts are trimmed of white space at their ends; a message too long for a
// record of kTlgLargestRecord bytes is cut, so that a reader never stops at it.
std::vector<uint8_t> MakeTlgRecord(const TlgHead& head, std::u16string_view module,
                                   std::u16string_view message);

// When the log is larger than kTlgRotateSize: drops "<log>.2", renames "<log>.1" to "<log>.2"
// and the log to "<log>.1", so at most two older generations are kept.
void RotateTlgLog(const std::filesystem::path& log);

// Appends the records to the log; false when the file could not be opened or written.
bool AppendTlgRecords(const std::filesystem::path& log,
                      std::span<const std::vector<uint8_t>> records);

// The raw records, in file order, of the last `max` records of `session` whose module text
// contains `module_filter` (every module when it is empty). Reading stops at the first record
// whose size or offsets are impossible; empty when session or max is 0 or the file cannot be
// read.
std::string ReadTlgRecords(const std::filesystem::path& log, uint32_t session,
                           std::u16string_view module_filter, size_t max);
// The same selection over the bytes of a log.
std::string SelectTlgRecords(std::string_view bytes, uint32_t session,
                             std::u16string_view module_filter, size_t max);
// The records at the end of bytes read from a log's tail, which may begin inside a record: the
// bytes from the first offset whose records, each whole and sound, run on to exactly the end.
// Empty when there is no such offset. Linear in the bytes.
std::string_view TlgTailRecords(std::string_view bytes);

// The unscrambled message texts of records back to back (as ReadTlgRecords gives them), up to
// the first record whose size or message offset is impossible.
std::vector<std::u16string> TlgMessages(std::string_view records);

}  // namespace pavoke::reporter
