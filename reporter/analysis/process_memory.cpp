/*
 * Decodes the crash block's saved context and exception record, and reads the crashed process's
 * memory through CrashedProcess, for 64-bit and 32-bit layouts alike. The layout picks the word
 * size and the offsets, and values are widened to 64 bits, so callers handle one type. What is
 * read from the process may be damaged: a short read counts as a failure, and lists and counts are
 * bounded before they are followed or allocated for. The loader walks, the program's range list
 * and the register text are all built on the same small word readers.
 */
#include "reporter/analysis/process_memory.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "reporter/analysis/text_format.h"

namespace pavoke::reporter {
namespace {

// Offsets in the system's 64-bit CONTEXT record.
constexpr size_t kRax = 0x78, kRcx = 0x80, kRdx = 0x88, kRbx = 0x90, kRsp = 0x98, kRbp = 0xA0,
                 kRsi = 0xA8, kRdi = 0xB0, kRip = 0xF8;

// Copied rather than cast, since the block's bytes carry no promise of alignment.
uint64_t ContextWord(const CrashBlockCopy& block, size_t offset) {
  uint64_t value = 0;
  std::memcpy(&value, block.Bytes(field::kContext) + offset, 8);
  return value;
}

uint32_t ContextU32(const CrashBlockCopy& block, size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, block.Bytes(field::kContext) + offset, 4);
  return value;
}

// Copies four or eight bytes into a zeroed 64-bit value. On little-endian Windows the 32-bit bytes
// 78 56 34 12 give 0x12345678 with the upper half zero.
uint64_t WordAt(const uint8_t* bytes, BlockLayout layout) {
  uint64_t value = 0;
  std::memcpy(&value, bytes, WordSize(layout));
  return value;
}

// An empty result means the word could not be read in full; a word that was read and holds zero is
// returned as zero, and callers treat the two differently.
std::optional<uint64_t> ReadWord(CrashedProcess& process, uint64_t address, BlockLayout layout) {
  uint8_t bytes[8] = {};
  const size_t size = WordSize(layout);
  if (process.Read(address, bytes, size) != size) return std::nullopt;
  return WordAt(bytes, layout);
}

// Offsets of the loader's records, in the 64-bit and the 32-bit layout.
struct LoaderLayout {
  // Each offset has its own base: peb_ldr counts from the PEB, ldr_load_order from the loader
  // data, the entry and name offsets from the list entry, and string_buffer from the start of a
  // UNICODE_STRING.
  uint64_t peb_ldr, ldr_load_order, entry_base, entry_size, full_name, base_name, string_buffer;
  // How much of an entry is fetched in one read; it must reach past the end of the base name's
  // string, the last field taken.
  size_t entry_bytes;
};
// The base name's string starts at 0x58 and its buffer pointer ends at 0x58 + 8 + 8 = 0x68,
// exactly the bytes read.
constexpr LoaderLayout kLoader64{0x18, 0x10, 0x30, 0x40, 0x48, 0x58, 8, 0x68};
// The x86 reporter reads 72 bytes of each entry, more than the fields it takes.
constexpr LoaderLayout kLoader32{0x0C, 0x0C, 0x18, 0x20, 0x24, 0x2C, 4, 72};

// A UNICODE_STRING of the entry, read to exactly its length.
std::optional<std::u16string> ReadCountedString(CrashedProcess& process, const uint8_t* entry,
                                                uint64_t at, const LoaderLayout& l,
                                                BlockLayout layout) {
  // The length counts bytes, not characters: 26 means 13 UTF-16 units.
  uint16_t length = 0;
  std::memcpy(&length, entry + at, 2);
  const uint64_t buffer = WordAt(entry + at + l.string_buffer, layout);
  const size_t units = length / 2;
  // Only what is kept is read.
  std::u16string text(std::min(units, kLoaderNameUnits), u'\0');
  // An empty name is a valid result, distinct from the empty optional returned when the buffer
  // cannot be read.
  if (text.empty()) return text;
  if (buffer == 0 || process.Read(buffer, text.data(), text.size() * 2) != text.size() * 2) {
    return std::nullopt;
  }
  // The mark makes the text longer than kLoaderNameUnits, and ReadLoaderModules tells a cut name
  // by that.
  if (units > kLoaderNameUnits) text += kCutNameMark;
  return text;
}

// The bytes ReadCountedString reads of the name.
uint64_t NameBytes(const uint8_t* entry, uint64_t at) {
  uint16_t length = 0;
  std::memcpy(&length, entry + at, 2);
  // Must round and cap as ReadCountedString does, or the name budget would drift from what is
  // read: a length of 7 gives 3 units, so 6 bytes.
  return 2 * std::min<size_t>(length / 2, kLoaderNameUnits);
}

}  // namespace

// The x86 CONTEXT keeps Ebp, Eip and Esp at 0xB4, 0xB8 and 0xC4.
uint64_t ContextRip(const CrashBlockCopy& block) {
  return block.layout() == BlockLayout::k64 ? ContextWord(block, kRip) : ContextU32(block, 0xB8);
}
uint64_t ContextRsp(const CrashBlockCopy& block) {
  return block.layout() == BlockLayout::k64 ? ContextWord(block, kRsp) : ContextU32(block, 0xC4);
}
uint64_t ContextRbp(const CrashBlockCopy& block) {
  return block.layout() == BlockLayout::k64 ? ContextWord(block, kRbp) : ContextU32(block, 0xB4);
}

// Unpacks the block's copy of the exception record without touching the process. The parameter
// count is passed on as recorded, so a user of the facts must bound it by the 15 slots.
ExceptionFacts ExceptionOf(const CrashBlockCopy& block) {
  // EXCEPTION_RECORD: code, flags, record, address, count, then the parameters, each at its
  // natural alignment for the layout.
  const uint8_t* record = block.Bytes(field::kExceptionRecord);
  const BlockLayout layout = block.layout();
  const size_t word = WordSize(layout);
  ExceptionFacts facts;
  std::memcpy(&facts.code, record, 4);
  // Taken from the block's own address field, not from the record.
  facts.address = block.Word(field::kExceptionAddress);
  // After two 4-byte fields and two words: 8 + 16 = 24 in the 64-bit layout, 8 + 8 = 16 in the
  // 32-bit one.
  const size_t count_at = 8 + 2 * word;
  std::memcpy(&facts.parameter_count, record + count_at, 4);
  // In the 64-bit layout the count ends at 28 and the 8-byte parameters are aligned up to 32; in
  // the 32-bit one they follow directly at 20.
  const size_t params_at = layout == BlockLayout::k64 ? 32 : 20;
  for (size_t i = 0; i < 15; ++i)
    facts.parameters[i] = WordAt(record + params_at + i * word, layout);
  return facts;
}

// Follows the pointers as a dump writer would: the pair, then the whole exception record, then the
// whole context. True needs each read to be complete and the parameter count to be at most 15.
bool ExceptionPointersReadable(CrashedProcess& process, const CrashBlockCopy& block) {
  const BlockLayout layout = block.layout();
  const size_t word = WordSize(layout);
  const uint64_t pointers = block.Word(field::kExceptionPointers);
  if (pointers == 0) return false;
  const std::optional<uint64_t> record = ReadWord(process, pointers, layout);
  // EXCEPTION_POINTERS is two words, the record's address and then the context's.
  const std::optional<uint64_t> context = ReadWord(process, pointers + word, layout);
  if (!record || !context || *record == 0 || *context == 0) return false;
  const bool wide = layout == BlockLayout::k64;
  std::vector<uint8_t> bytes(wide ? kExceptionRecordBytes64 : kExceptionRecordBytes32);
  if (process.Read(*record, bytes.data(), bytes.size()) != bytes.size()) return false;
  uint32_t count = 0;
  std::memcpy(&count, bytes.data() + 8 + 2 * word, 4);
  if (count > 15) return false;
  // The buffer is reused: the record's bytes are no longer needed once the count has been checked.
  bytes.resize(wide ? kContextBytes64 : kContextBytes32);
  return process.Read(*context, bytes.data(), bytes.size()) == bytes.size();
}

std::u16string UnreadablePointersNote(CrashedProcess& process, const CrashBlockCopy& block) {
  if (ExceptionPointersReadable(process, block)) return {};
  return u"ExceptionPointers=" +
         WidenBytes(PointerText(block.Word(field::kExceptionPointers), block.layout())) +
         u" unreadable: the exception record and the registers are the crash block's copy\r\n";
}

// All or nothing: if the full span cannot be read, no words are shown, only the failure text.
std::u16string PointerWordsText(CrashedProcess& process, uint64_t address, size_t count,
                                BlockLayout layout) {
  const size_t word = WordSize(layout);
  std::vector<uint8_t> bytes(count * word);
  if (process.Read(address, bytes.data(), bytes.size()) != bytes.size()) {
    return u"(failed to read)";
  }
  std::string text;
  for (size_t i = 0; i < count; ++i)
    text += PointerText(WordAt(&bytes[i * word], layout), layout) + " ";
  return WidenBytes(text);
}

std::u16string FormatRegisters(const CrashBlockCopy& block, CrashedProcess& process) {
  const BlockLayout layout = block.layout();
  struct Register {
    const char* name;
    size_t offset;
  };
  // In the section's order: AX, BX, CX, DX, then SI, DI, BP, SP, IP.
  static constexpr Register k64[] = {{"RAX", kRax}, {"RBX", kRbx}, {"RCX", kRcx},
                                     {"RDX", kRdx}, {"RSI", kRsi}, {"RDI", kRdi},
                                     {"RBP", kRbp}, {"RSP", kRsp}, {"RIP", kRip}};
  // The x86 CONTEXT: Edi, Esi, Ebx, Edx, Ecx, Eax, Ebp, Eip from 0x9C, Esp at 0xC4.
  static constexpr Register k32[] = {{"EAX", 0xB0}, {"EBX", 0xA4}, {"ECX", 0xAC},
                                     {"EDX", 0xA8}, {"ESI", 0xA0}, {"EDI", 0x9C},
                                     {"EBP", 0xB4}, {"ESP", 0xC4}, {"EIP", 0xB8}};
  // Both tables hold nine rows in the same order, so one loop and one line-break rule serve either
  // layout.
  const Register* regs = layout == BlockLayout::k64 ? k64 : k32;
  std::string text = "Regs:\r\n";
  for (size_t i = 0; i < 9; ++i) {
    const uint64_t value = layout == BlockLayout::k64 ? ContextWord(block, regs[i].offset)
                                                      : ContextU32(block, regs[i].offset);
    text += std::string(regs[i].name) + "=" + PointerText(value, layout);
    // Breaks the line after the fourth and the ninth register, and puts commas between the others.
    text += i == 3 || i == 8 ? "\r\n" : ", ";
  }
  text += "\r\nDWORD_PTRs at CS:EIP:\r\n";
  std::u16string out = WidenBytes(text);
  // The registers come from the block, but these words come from the process's memory at the
  // instruction pointer and may be unreadable.
  out += PointerWordsText(process, ContextRip(block), kWordsAtIp, layout);
  out += u"\r\n";
  out += WidenBytes("pid=" + HexText(block.U32(field::kProcessId), 8) +
                    " init_tid=" + HexText(block.U32(field::kInitThreadId), 8) +
                    " crashtid=" + HexText(block.U32(field::kCrashThreadId), 8) + "\r\n");
  out += u"\r\nDWORD_PTRs at teb:\r\n";
  out += PointerWordsText(process, block.Word(field::kCrashThreadTeb), kTebWords, layout);
  out += u"\r\n";
  if (!block.extended_text().empty()) {
    out += u"Extended Info:\r\n" + block.extended_text() + u"\r\n";
  }
  return out;
}

std::vector<LoaderModule> ReadLoaderModules(CrashedProcess& process, uint64_t peb,
                                            BlockLayout layout, const AnalysisLog& log,
                                            LoaderListEnd* end, uint64_t* name_bytes_left) {
  const LoaderLayout& l = layout == BlockLayout::k64 ? kLoader64 : kLoader32;
  std::vector<LoaderModule> modules;
  // Starts as unreadable, so the early returns and a failed read inside the loop need not set it.
  LoaderListEnd ended = LoaderListEnd::kUnreadable;
  if (end != nullptr) *end = ended;
  if (peb == 0) return modules;
  const std::optional<uint64_t> ldr = ReadWord(process, peb + l.peb_ldr, layout);
  if (!ldr || *ldr == 0) return modules;
  const uint64_t head = *ldr + l.ldr_load_order;
  std::optional<uint64_t> next = ReadWord(process, head, layout);
  std::unordered_set<uint64_t> seen;
  std::vector<uint8_t> entry(l.entry_bytes);
  uint64_t own_budget = kLoaderNameBytes;
  // With a caller's counter, several walks draw on one shared budget for names; without one, this
  // walk has the full amount to itself.
  uint64_t& names_left = name_bytes_left != nullptr ? *name_bytes_left : own_budget;
  size_t names_cut = 0;
  for (;;) {
    if (!next) break;
    // The list is circular and normally comes back to its head; a zero link is also taken as its
    // end.
    if (*next == head || *next == 0) {
      ended = LoaderListEnd::kHead;
      break;
    }
    // Tested before the entry is added, so no more than kLoaderEntryLimit entries are read.
    if (seen.size() >= kLoaderEntryLimit) {
      log(u"module list longer than " + WidenBytes(DecimalDigits(kLoaderEntryLimit)) +
          u" entries, walk ended");
      ended = LoaderListEnd::kTooLong;
      break;
    }
    if (!seen.insert(*next).second) {
      log(u"module list loops at 0x" + WidenBytes(PointerText(*next, layout)) + u", walk ended");
      ended = LoaderListEnd::kLoop;
      break;
    }
    // The links come first in the entry, so the entry's address is the link's.
    if (process.Read(*next, entry.data(), entry.size()) != entry.size()) break;
    // The link is taken before the names, so that skipping an entry with an unreadable name still
    // moves the walk on.
    next = WordAt(entry.data(), layout);
    const uint64_t name_bytes =
        NameBytes(entry.data(), l.full_name) + NameBytes(entry.data(), l.base_name);
    // Checked before the names are read, so a list of huge names cannot cost more reading than the
    // budget. The modules found so far are still returned.
    if (name_bytes > names_left) {
      log(u"module names past " + WidenBytes(DecimalDigits(kLoaderNameBytes)) +
          u" bytes, walk ended");
      ended = LoaderListEnd::kTooLong;
      break;
    }
    names_left -= name_bytes;
    std::optional<std::u16string> full =
        ReadCountedString(process, entry.data(), l.full_name, l, layout);
    std::optional<std::u16string> base =
        ReadCountedString(process, entry.data(), l.base_name, l, layout);
    // An entry is dropped if either name cannot be read, and its bytes stay charged to the budget.
    if (!full || !base) continue;
    if (full->size() > kLoaderNameUnits || base->size() > kLoaderNameUnits) ++names_cut;
    LoaderModule module;
    module.base = WordAt(entry.data() + l.entry_base, layout);
    std::memcpy(&module.size, entry.data() + l.entry_size, 4);
    module.full_path = std::move(*full);
    module.base_name = std::move(*base);
    modules.push_back(std::move(module));
  }
  if (names_cut != 0) {
    log(WidenBytes(DecimalDigits(names_cut)) + u" module names cut at " +
        WidenBytes(DecimalDigits(kLoaderNameUnits)) + u" units");
  }
  if (end != nullptr) *end = ended;
  return modules;
}

// Follows the links alone, without reading names or sizes, which makes it cheap enough to check
// each of the three lists before a dump.
LoaderListEnd WalkLoaderLinks(CrashedProcess& process, uint64_t peb, BlockLayout layout,
                              LoaderList list, size_t* links) {
  const LoaderLayout& l = layout == BlockLayout::k64 ? kLoader64 : kLoader32;
  // Also spaces the list heads below: for list values 0, 1 and 2 they lie at 0x10, 0x20 and 0x30
  // in the 64-bit loader data, and at 0x0C, 0x14 and 0x1C in the 32-bit one.
  const uint64_t word = WordSize(layout);
  if (links != nullptr) *links = 0;
  if (peb == 0) return LoaderListEnd::kUnreadable;
  const std::optional<uint64_t> ldr = ReadWord(process, peb + l.peb_ldr, layout);
  if (!ldr || *ldr == 0) return LoaderListEnd::kUnreadable;
  // The three list heads follow each other, two words apart.
  const uint64_t head = *ldr + l.ldr_load_order + 2 * word * static_cast<uint64_t>(list);
  std::optional<uint64_t> next = ReadWord(process, head, layout);
  std::unordered_set<uint64_t> seen;
  for (;;) {
    if (!next) return LoaderListEnd::kUnreadable;
    if (*next == head || *next == 0) return LoaderListEnd::kHead;
    if (seen.size() >= kLoaderEntryLimit) return LoaderListEnd::kTooLong;
    if (!seen.insert(*next).second) return LoaderListEnd::kLoop;
    // Updated at each step, so the caller has the number of distinct links even when the walk ends
    // in a loop or an unreadable link.
    if (links != nullptr) *links = seen.size();
    // A link points at the next entry's link for the same list, whose first word is again the
    // forward link, so no entry offset is needed.
    next = ReadWord(process, *next, layout);
  }
}

std::vector<MemoryRange> ReadProgramRanges(CrashedProcess& process, uint64_t list,
                                           BlockLayout layout) {
  std::vector<MemoryRange> ranges;
  if (list == 0) return ranges;
  const size_t word = WordSize(layout);
  const std::optional<uint64_t> count = ReadWord(process, list + word, layout);
  // The count comes from the crashed process, so it is bounded before it sizes an allocation.
  if (!count || *count == 0 || *count > kProgramRangeReadLimit) return ranges;
  std::vector<uint8_t> bytes(static_cast<size_t>(*count) * 2 * word);
  // The pairs start two words in: three ranges in the 64-bit layout are 3 * 2 * 8 = 48 bytes from
  // list + 16. A short read yields no ranges at all.
  if (process.Read(list + 2 * word, bytes.data(), bytes.size()) != bytes.size()) return ranges;
  ranges.resize(static_cast<size_t>(*count));
  for (size_t i = 0; i < ranges.size(); ++i) {
    // Address and size alternate: in the 64-bit layout range 1 has its address at byte 16 and its
    // size at byte 24.
    ranges[i].address = WordAt(&bytes[2 * i * word], layout);
    ranges[i].size = WordAt(&bytes[(2 * i + 1) * word], layout);
  }
  return ranges;
}

}  // namespace pavoke::reporter
