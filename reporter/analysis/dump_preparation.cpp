/*
 * Collects the extra ranges and user streams of one dump, encodes stream data as words of the
 * given layout, and repeats the write while its error calls for that. The ranges serve twice:
 * NextRange hands them out through a cursor, and RangeTableStream copies them without moving it.
 * The encoders only return bytes, which must go through AddDumpUserStream to join the streams. The
 * table therefore has to be encoded after the last range is added, or it lacks the later ones.
 */
#include "reporter/analysis/dump_preparation.h"

#include <cstring>

#include "reporter/analysis/text_format.h"

namespace pavoke::reporter {
namespace {

constexpr uint32_t kAccessViolation = 0xC0000005;
constexpr uint32_t kMemCommit = 0x1000, kMemReserve = 0x2000, kMemFree = 0x10000;
constexpr uint32_t kMemImage = 0x1000000, kMemMapped = 0x40000, kMemPrivate = 0x20000;

// Copies the low bytes of the value, which relies on a little-endian host; with 4-byte words
// 0x100000002 is written as 2.
void PutWord(std::vector<uint8_t>& out, uint64_t value, BlockLayout layout) {
  const size_t at = out.size();
  out.resize(at + WordSize(layout));
  std::memcpy(out.data() + at, &value, WordSize(layout));
}

}  // namespace

bool DumpPreparation::AddDumpUserStream(uint32_t type, std::vector<uint8_t> data, bool replace) {
  if (type < kFirstUserStreamType || data.empty()) return false;
  if (types_.count(type) != 0) {
    if (!replace) return false;
    // types_ lets each type in once, so a single stream matches and `data` is moved from only
    // once.
    for (UserStream& stream : streams_) {
      if (stream.type == type) stream.data = std::move(data);
    }
    return true;
  }
  types_.insert(type);
  streams_.push_back(UserStream{type, std::move(data)});
  return true;
}

void DumpPreparation::AddMemoryRange(uint64_t address, uint64_t size) {
  if (size == 0 || ranges_.size() >= kRangeTableCapacity) return;
  ranges_.push_back(MemoryRange{address, size});
}

bool DumpPreparation::NextRange(uint64_t* address, uint32_t* size) {
  if (next_range_ >= ranges_.size()) return false;
  *address = ranges_[next_range_].address;
  *size = static_cast<uint32_t>(ranges_[next_range_].size);
  ++next_range_;
  return true;
}

std::vector<uint8_t> DumpPreparation::RangeTableStream() const {
  std::vector<uint8_t> out;
  PutWord(out, ranges_.size(), layout_);
  // Two ranges with 8-byte words make 1 + 2 * 2 = 5 words, 40 bytes.
  for (const MemoryRange& range : ranges_) {
    PutWord(out, range.address, layout_);
    PutWord(out, range.size, layout_);
  }
  return out;
}

void AddCrashRanges(DumpPreparation& prep, uint64_t ip, const ExceptionFacts& exception) {
  prep.AddMemoryRange(ip - 256, 512);
  if (exception.code == kAccessViolation && exception.parameter_count >= 2) {
    // Parameter 0 tells the kind of access and parameter 1 the address: for 0x10000 the range runs
    // from 0xFE00 up to 0x10200.
    const uint64_t start = exception.parameters[1] - 512;
    if (start != 0) prep.AddMemoryRange(start, 1024);
  }
}

bool TakesProgramRanges(uint32_t dump_type) { return dump_type != kDumpTypeMini; }

void AddRegion(ProcessSummary& summary, const MemoryRegion& region) {
  // State and type are tallied independently, so a committed image region counts in both
  // `committed` and `image`.
  if (region.state == kMemCommit) summary.committed += region.size;
  if (region.state == kMemReserve) summary.reserved += region.size;
  if (region.state == kMemFree) {
    summary.free += region.size;
    if (region.size > summary.largest_free) summary.largest_free = region.size;
  }
  if (region.type == kMemImage) summary.image += region.size;
  if (region.type == kMemMapped) summary.mapped += region.size;
  if (region.type == kMemPrivate) summary.private_bytes += region.size;
}

std::vector<uint8_t> EncodeProcessSummary(const ProcessSummary& s, BlockLayout layout) {
  // The size includes its own word: this one and thirteen values, whose order below is the
  // stream's format.
  const uint64_t size = 14 * WordSize(layout);
  std::vector<uint8_t> out;
  // The two u32 fields are padded to a word: written as words, their high half is zero.
  for (const uint64_t value :
       {size, s.peak_working_set, s.working_set, s.private_pages, uint64_t{s.page_faults},
        s.peak_virtual_size, s.virtual_size, s.committed, s.reserved, s.free, s.image, s.mapped,
        s.private_bytes, s.largest_free}) {
    PutWord(out, value, layout);
  }
  return out;
}

std::vector<uint8_t> EncodeGuiCounts(uint64_t gdi, uint64_t user, BlockLayout layout) {
  std::vector<uint8_t> out;
  PutWord(out, gdi, layout);
  PutWord(out, user, layout);
  return out;
}

bool RunDumpAttempts(const std::function<bool(uint32_t* error)>& attempt, const AnalysisLog& log) {
  for (int n = 1; n <= kDumpAttempts; ++n) {
    uint32_t error = 0;
    if (attempt(&error)) return true;
    const std::string code = HexText(error, 8);
    log(n == 1 ? WidenBytes("MiniDumpWriteDump failed 1(" + code + ")")
               : WidenBytes("MiniDumpWriteDump failed " + DecimalDigits(n) + "(" + code + ")"));
    // Another error ends the attempts at once, as does a failed attempt that leaves `error` at 0.
    if (error != kDumpRetryError) return false;
  }
  return false;
}

}  // namespace pavoke::reporter
