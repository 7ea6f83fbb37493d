// What the crash text and the dumps read out of the crashed process besides the block: words
// at an address, the loader's module list and the program's own memory-range list. Every read
// goes through CrashedProcess and counts only the bytes it returned.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reporter/core/crash_block_copy.h"
#include "reporter/core/intake.h"

namespace pavoke::reporter {

using AnalysisLog = std::function<void(const std::u16string& line)>;

// `count` pointer-sized words at `address`, each "%p" and a blank; "(failed to read)" when the
// read fails or comes back short.
std::u16string PointerWordsText(CrashedProcess& process, uint64_t address, size_t count,
                                BlockLayout layout);

inline constexpr size_t kWordsAtIp = 8;
inline constexpr size_t kTebWords = 17;

// The register section of the crash text from the block's context, in either layout:
// registers, the words at the instruction pointer, the ids, the TEB's first words and the
// extended text.
std::u16string FormatRegisters(const CrashBlockCopy& block, CrashedProcess& process);

// The registers of the block's context that the dumps and the walk need, in either layout.
uint64_t ContextRip(const CrashBlockCopy& block);
uint64_t ContextRsp(const CrashBlockCopy& block);
uint64_t ContextRbp(const CrashBlockCopy& block);

struct ExceptionFacts {
  uint32_t code = 0;
  uint64_t address = 0;
  uint32_t parameter_count = 0;
  uint64_t parameters[15] = {};
};
ExceptionFacts ExceptionOf(const CrashBlockCopy& block);

// Whether the exception pointers the block names can be handed to the system's dump writer as
// the crashed process's own: the pointer pair at the block's address, the record and the
// context it points to all read whole, and the record's parameter count within its 15 slots.
// The writer takes every word it reads there on trust (a failed read leaves its buffers as
// they were), so pointers that fail this are never handed to it.
bool ExceptionPointersReadable(CrashedProcess& process, const CrashBlockCopy& block);

// The line the crash text starts its register section with when the pointers are not readable:
// the record and the registers shown are then the block's copies. Empty when they are readable.
std::u16string UnreadablePointersNote(CrashedProcess& process, const CrashBlockCopy& block);

struct LoaderModule {
  uint64_t base = 0;
  uint32_t size = 0;
  std::u16string full_path;
  std::u16string base_name;
};

// A loader list beyond this many entries is taken as damaged.
inline constexpr size_t kLoaderEntryLimit = 4096;
// A module name longer than this many units is cut to them and ends in kCutNameMark, which
// holds a character no file name holds: a cut name is never opened as another file.
inline constexpr size_t kLoaderNameUnits = 1024;
inline constexpr char16_t kCutNameMark[] = u"<cut>";
// What the walks of one report read of names in all (or one walk, when it is given no budget
// to share): past it the walk ends, as for a list too long.
inline constexpr uint64_t kLoaderNameBytes = 4u << 20;

// How a walk of the loader list ended.
enum class LoaderListEnd {
  kHead,        // back at the list's head, or at a null link: the whole list
  kUnreadable,  // a link or an entry could not be read
  kLoop,        // at an entry met before
  kTooLong,     // past kLoaderEntryLimit entries, or past kLoaderNameBytes of names
};

// The modules of the loader's in-load-order list, from the PEB: entries or names that cannot be
// read are left out; an unreachable list gives none. A list that comes back to an entry it has
// met, or that runs past kLoaderEntryLimit entries or kLoaderNameBytes of names, ends the walk
// with a log line; names past kLoaderNameUnits are cut (one log line for all). `end` (when not
// null) says how the walk ended. `name_bytes_left` (when not null) is the budget the walk shares
// with the report's other walks, taken down by what this one reads; null: kLoaderNameBytes of
// its own.
std::vector<LoaderModule> ReadLoaderModules(CrashedProcess& process, uint64_t peb,
                                            BlockLayout layout, const AnalysisLog& log,
                                            LoaderListEnd* end = nullptr,
                                            uint64_t* name_bytes_left = nullptr);

// The loader's three lists of the same entries.
enum class LoaderList { kLoadOrder, kMemoryOrder, kInitializationOrder };

// Follows one of the loader's lists by its forward links alone, as the system's module
// functions do, with the same bounds as ReadLoaderModules; `links` (when not null) gets the
// number of entries passed.
LoaderListEnd WalkLoaderLinks(CrashedProcess& process, uint64_t peb, BlockLayout layout,
                              LoaderList list, size_t* links = nullptr);

struct MemoryRange {
  uint64_t address = 0;
  uint64_t size = 0;
};

// The largest list the reporter reads (16 MiB of entries in the 64-bit layout); a count above
// it is taken as damaged.
inline constexpr uint64_t kProgramRangeReadLimit = 1u << 20;

// The crashed program's own range list (capacity word, count word, entries): nothing when the
// list is absent, empty, unreadable in part or counts more than kProgramRangeReadLimit.
std::vector<MemoryRange> ReadProgramRanges(CrashedProcess& process, uint64_t list,
                                           BlockLayout layout);

}  // namespace pavoke::reporter
