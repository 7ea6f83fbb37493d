// Everything a dump carries besides what the system writer gathers itself: the extra memory
// ranges handed out through the writer's memory callback, and the program's three user
// streams (the range table, the process summary and the GUI counts).
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "reporter/analysis/process_memory.h"
#include "reporter/core/crash_block_copy.h"

namespace pavoke::reporter {

inline constexpr uint32_t kDumpTypeMini = 32;
inline constexpr uint32_t kDumpTypeMid = 2400;
inline constexpr uint32_t kDumpTypeFull = 2407;

inline constexpr uint32_t kStreamRangeTable = 0x10FFF;
inline constexpr uint32_t kStreamProcessSummary = 0x11000;
inline constexpr uint32_t kStreamGuiCounts = 0x11001;
inline constexpr uint32_t kFirstUserStreamType = 0x10000;

inline constexpr size_t kRangeTableCapacity = 5000;

struct UserStream {
  uint32_t type = 0;
  std::vector<uint8_t> data;
};

// One dump's preparation; discarded after the write.
class DumpPreparation {
 public:
  explicit DumpPreparation(BlockLayout layout) : layout_(layout) {}

  // Refuses types below 0x10000 and empty data; a type already present is replaced only with
  // `replace`.
  bool AddDumpUserStream(uint32_t type, std::vector<uint8_t> data, bool replace);
  // Ignores a size of 0 and ranges beyond the table's capacity.
  void AddMemoryRange(uint64_t address, uint64_t size);
  // The memory callback: the next range of the table, false once the table is exhausted.
  bool NextRange(uint64_t* address, uint32_t* size);
  void ResetNextRange() { next_range_ = 0; }

  // The table as stream 0x10FFF: a count word, then an address word and a size word each.
  std::vector<uint8_t> RangeTableStream() const;

  const std::vector<UserStream>& streams() const { return streams_; }
  const std::vector<MemoryRange>& ranges() const { return ranges_; }
  BlockLayout layout() const { return layout_; }

 private:
  BlockLayout layout_;
  std::vector<UserStream> streams_;
  std::set<uint32_t> types_;
  std::vector<MemoryRange> ranges_;
  size_t next_range_ = 0;
};

// The ranges every dump gets from the crash itself: 512 bytes around the instruction pointer
// and, for an access violation with its two parameters, 1024 bytes around the faulting address
// unless that range would start at 0.
void AddCrashRanges(DumpPreparation& prep, uint64_t ip, const ExceptionFacts& exception);
// The program's own list is read for every dump type but the mini dump.
bool TakesProgramRanges(uint32_t dump_type);

struct ProcessSummary {
  uint64_t peak_working_set = 0;
  uint64_t working_set = 0;
  uint64_t private_pages = 0;
  uint32_t page_faults = 0;
  uint64_t peak_virtual_size = 0;
  uint64_t virtual_size = 0;
  uint64_t committed = 0;
  uint64_t reserved = 0;
  uint64_t free = 0;
  uint64_t image = 0;
  uint64_t mapped = 0;
  uint64_t private_bytes = 0;
  uint64_t largest_free = 0;
};

// A region of the address space as the memory query gives it (state and type values of the
// system).
struct MemoryRegion {
  uint64_t size = 0;
  uint32_t state = 0;
  uint32_t type = 0;
};
void AddRegion(ProcessSummary& summary, const MemoryRegion& region);

// Stream 0x11000: 112 bytes in the 64-bit layout, 56 in the 32-bit one.
std::vector<uint8_t> EncodeProcessSummary(const ProcessSummary& summary, BlockLayout layout);
// Stream 0x11001: the GDI count word, then the USER count word.
std::vector<uint8_t> EncodeGuiCounts(uint64_t gdi, uint64_t user, BlockLayout layout);

// The writer's attempts: one, and up to five in all while the system answers 0x80070057 (the
// writer stumbles on a thread that is still changing). Logs each failure.
inline constexpr uint32_t kDumpRetryError = 0x80070057;
inline constexpr int kDumpAttempts = 5;
bool RunDumpAttempts(const std::function<bool(uint32_t* error)>& attempt, const AnalysisLog& log);

}  // namespace pavoke::reporter
