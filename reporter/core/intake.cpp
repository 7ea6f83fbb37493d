/*
 * Turns the reporter's arguments into an Intake. TakeCrash walks them in order, strips the switch
 * and hands the rest to TakeBugInfo or TakeExtInfo, which parse it with a Scanner and copy the
 * crash block or the ext-info record through CrashedProcess. Both fill the same Intake and the
 * order matters: a record is read only once a bug-info argument has set `attached`. A refused
 * argument is logged and the walk goes on with the next. The log function is called without a
 * check, so it must hold a target.
 */
#include "reporter/core/intake.h"

#include <algorithm>
#include <cstring>

namespace pavoke::reporter {
namespace {

constexpr std::u16string_view kBugInfoSwitch = u"/buginfo:";
constexpr std::u16string_view kExtInfoSwitch = u"/extinfo:";
constexpr uint64_t kPage = 4096;

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The value of a hex digit, or -1 for any other character, so callers test for >= 0 before they
// use it.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// A scanner over the text, as sscanf walks it: white space before a number is skipped.
class Scanner {
 public:
  explicit Scanner(std::u16string_view text) : text_(text) {}

  std::optional<uint64_t> Pointer() {
    SkipSpace();
    // The prefix is skipped only when a hex digit follows it. "0x1F" gives 31, while a bare "0x"
    // scans as the number 0 and stops at the "x". The subtraction cannot wrap, because at_ stays
    // at or below the text's size.
    if (text_.size() - at_ > 2 && text_[at_] == u'0' &&
        (text_[at_ + 1] == u'x' || text_[at_ + 1] == u'X') && HexDigit(text_[at_ + 2]) >= 0) {
      at_ += 2;
    }
    uint64_t value = 0;
    size_t digits = 0;
    while (at_ < text_.size() && HexDigit(text_[at_]) >= 0) {
      // Tested before the shift, which would push the top digit out. Sixteen significant digits
      // fit, a seventeenth is refused, and leading zeros do not count.
      if (value >> 60 != 0) return std::nullopt;  // does not fit a word
      value = value << 4 | static_cast<uint64_t>(HexDigit(text_[at_]));
      ++at_;
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    return value;
  }

  std::optional<uint32_t> Decimal() {
    SkipSpace();
    uint64_t value = 0;
    size_t digits = 0;
    while (at_ < text_.size() && text_[at_] >= u'0' && text_[at_] <= u'9') {
      value = value * 10 + (text_[at_] - u'0');
      // Checked after each digit, so the product above starts from at most 4294967295 and cannot
      // overflow 64 bits. "4294967296" is refused at its last digit.
      if (value > UINT32_MAX) return std::nullopt;
      ++at_;
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    return static_cast<uint32_t>(value);
  }

  bool Literal(char16_t c) {
    // Skips no white space, unlike the numbers: "1: 2" scans as two fields, "1 :2" stops at the
    // blank.
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

 private:
  void SkipSpace() {
    while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
  }

  std::u16string_view text_;
  size_t at_ = 0;
};

std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::u16string Decimal(uint64_t value) { return Ascii(std::to_string(value)); }

// "%p" as the C run time prints it: upper-case, as many digits as a pointer has.
std::u16string Pointer(uint64_t value, BlockLayout layout) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text;
  // Starts at the word's top four bits: for an 8-byte word the shift runs from 60 down to 0 and
  // gives 16 digits. Bits above the layout's word are not printed.
  for (int shift = static_cast<int>(WordSize(layout)) * 8 - 4; shift >= 0; shift -= 4) {
    text.push_back(kDigits[(value >> shift) & 0xF]);
  }
  return text;
}

// The parts are views, often of temporary strings. Those live until the end of the full
// expression, so the list has to be built inside the call itself, not stored beforehand.
std::u16string Cat(std::initializer_list<std::u16string_view> parts) {
  std::u16string line;
  for (std::u16string_view p : parts) line += p;
  return line;
}

// Copies raw bytes into T, so T must be trivially copyable. A partial read counts as a failure.
template <typename T>
std::optional<T> ReadValue(CrashedProcess& process, uint64_t address) {
  T value{};
  if (process.Read(address, &value, sizeof(value)) != sizeof(value)) return std::nullopt;
  return value;
}

bool TakeBugInfo(std::u16string_view rest, CrashedProcess& process, BlockLayout layout,
                 const IntakeLog& log, Intake* intake) {
  const std::optional<BugInfo> info = ParseBugInfo(rest);
  if (!info) {
    log(Cat({u"Parse cmd line (bug info) failed, CmdLine=", rest}));
    return false;
  }
  // Stored before the block is read, so a later "/extinfo:" can still use the process when the
  // block itself is refused.
  intake->bug_info = *info;
  intake->attached = process.Attach(*info);
  if (!intake->attached) log(Cat({u"open process handle failed, cmd line=", rest}));

  const uint32_t fixed = FixedBlockSize(layout);
  const std::optional<uint32_t> size = ReadValue<uint32_t>(process, info->block_address);
  log(Cat({u"bReadBugReportInfoSizeSucc:", size ? u"1" : u"0", u",pid:", Decimal(info->process_id),
           u",addr:", Pointer(info->block_address, layout), u",SizeValue:",
           Decimal(size.value_or(0)), u",SizeOfStruct:", Decimal(fixed)}));
  // The lower bound guarantees that the fixed fields are there; the upper one bounds the copy
  // below. Both limits themselves are accepted.
  if (!size || *size < fixed || *size > kCrashBlockSizeLimit) {
    log(Cat({u"Read process bug info size failed, CmdLine=", rest}));
    return false;
  }

  // Grown as the reads deliver, so that a wild size costs no more than the memory behind it.
  std::vector<uint8_t> bytes;
  size_t got = 0;
  while (got < *size) {
    // At most 64 KiB at a time: a size of 150000 is read as 65536, 65536 and 18928 bytes.
    const size_t chunk = std::min<size_t>(*size - got, 0x10000);
    bytes.resize(got + chunk);
    const size_t n = process.Read(info->block_address + got, bytes.data() + got, chunk);
    got += n;
    if (n != chunk) break;
  }
  // Drops the part of the last chunk that was not delivered, so a short copy cannot pass for a
  // full one padded with zeros.
  bytes.resize(got);
  std::optional<CrashBlockCopy> copy;
  // The size may have changed between the two reads: Take checks the copy as it came.
  if (got == *size) copy = CrashBlockCopy::Take(layout, std::move(bytes));
  if (!copy) {
    log(Cat({u"Read process bug info string failed, CmdLine=", rest}));
    return false;
  }
  bool cut = false;
  // The address comes from the checked copy, not from a fresh read of the process. The text lies
  // outside the block and is therefore fetched on its own; an unreadable one leaves an empty text
  // and does not refuse the block.
  copy->set_extended_text(
      ReadRemoteString(process, copy->Word(field::kExtendedTextAddress), kExtendedTextUnits, &cut));
  if (cut) {
    log(Cat({u"extended text cut to its first ", Decimal(kExtendedTextUnits), u" characters"}));
  }
  intake->block = std::move(copy);
  return true;
}

void TakeExtInfo(std::u16string_view rest, CrashedProcess& process, BlockLayout layout,
                 const IntakeLog& log, Intake* intake) {
  const std::optional<uint64_t> address = ParseExtInfo(rest);
  // Without an attached process there is nothing to read from, so "/extinfo:" has to follow its
  // "/buginfo:" on the command line.
  if (!address || *address == 0 || !intake->attached) {
    log(Cat({u"Parse cmd line (ext info) failed, hProcess=", Pointer(process.Handle(), layout),
             u", CmdLine=", rest}));
    return;
  }
  const std::optional<uint32_t> size = ReadValue<uint32_t>(process, *address);
  // The limit itself is refused: 4095 is the largest size taken.
  if (!size || *size >= kExtInfoSizeLimit) {
    log(Cat({u"Read InfoSize failed! hProcess=", Pointer(process.Handle(), layout), u", err=",
             Decimal(process.LastError())}));
    return;
  }
  // Room for the fixed part and a terminator even when the record says it is smaller.
  std::vector<uint8_t> record(std::max<size_t>(*size, 12) + 2, 0);
  if (process.Read(*address, record.data(), *size) != *size) {
    log(Cat({u"Read ExtInfo failed! ptr=",
             Pointer(reinterpret_cast<uintptr_t>(record.data()), layout), u", err=",
             Decimal(process.LastError())}));
    return;
  }
  ExtInfo ext;
  // The record starts with its 4-byte size, then come the two numbers at 4 and 8 and the text from
  // 12. Bytes beyond a smaller size are still zero from the vector's fill, so a record of 8 bytes
  // gives an ext2 of 0.
  std::memcpy(&ext.ext1, record.data() + 4, 4);
  std::memcpy(&ext.ext2, record.data() + 8, 4);
  // Whole units only, up to a NUL or the record's end. A size of 16 allows two units, at 12 and
  // 14; a size of 13 allows none.
  for (size_t at = 12; at + 2 <= std::max<size_t>(*size, 12); at += 2) {
    char16_t unit;
    std::memcpy(&unit, record.data() + at, 2);
    if (unit == u'\0') break;
    ext.ext3.push_back(unit);
  }
  log(Cat({u"Ext1=", Decimal(ext.ext1), u", Ext2=", Decimal(ext.ext2), u", Ext3=", ext.ext3}));
  intake->ext_info = std::move(ext);
}

}  // namespace

std::optional<BugInfo> ParseBugInfo(std::u16string_view text) {
  // One scanner runs through all four fields, so each continues where the last one stopped.
  // "1A4:0:7FF6:77" gives event 0x1A4, process 0, block 0x7FF6 and process id 77, the last being
  // decimal.
  Scanner s(text);
  std::optional<uint64_t> event = s.Pointer();
  if (!event || !s.Literal(u':')) return std::nullopt;
  std::optional<uint64_t> process = s.Pointer();
  if (!process || !s.Literal(u':')) return std::nullopt;
  std::optional<uint64_t> block = s.Pointer();
  if (!block || !s.Literal(u':')) return std::nullopt;
  std::optional<uint32_t> pid = s.Decimal();
  if (!pid) return std::nullopt;
  return BugInfo{*event, *process, *block, *pid};
}

std::optional<uint64_t> ParseExtInfo(std::u16string_view text) { return Scanner(text).Pointer(); }

std::u16string ReadRemoteString(CrashedProcess& process, uint64_t address, size_t max_units,
                                bool* cut) {
  if (cut != nullptr) *cut = false;
  if (address == 0) return std::u16string();
  std::vector<uint8_t> bytes;
  uint64_t at = address;
  size_t searched = 0;  // bytes already looked at, always even
  bool terminated = false;
  // Reading stops at the terminator, at unreadable memory, or once more than the kept units
  // were looked at.
  while (!terminated && searched / 2 <= max_units) {
    // Up to the next page boundary, so an unreadable page cannot spoil the read of the one before
    // it. From 0x1FF0 the first chunk is 16 bytes, then whole pages follow.
    const uint64_t chunk = kPage - at % kPage;
    const size_t old = bytes.size();
    bytes.resize(old + chunk);
    const size_t got = process.Read(at, bytes.data() + old, chunk);
    bytes.resize(old + got);
    // `searched` carries over between chunks and stays even. At an odd address a unit can straddle
    // two pages; its first byte then waits here until the next chunk brings the second.
    for (; searched + 2 <= bytes.size(); searched += 2) {
      if (bytes[searched] == 0 && bytes[searched + 1] == 0) {
        bytes.resize(searched);
        terminated = true;
        break;
      }
    }
    if (got != chunk) break;
    at += chunk;
  }
  // Rounds down, so an odd last byte left by a failed read is dropped.
  size_t units = bytes.size() / 2;
  if (units > max_units) {
    units = max_units;
    if (cut != nullptr) *cut = true;
  }
  std::u16string text(units, u'\0');
  std::memcpy(text.data(), bytes.data(), units * 2);
  return text;
}

uint64_t ReadRemotePointer(CrashedProcess& process, uint64_t base, uint64_t offset,
                           BlockLayout layout) {
  if (base == 0) return 0;
  const uint32_t width = WordSize(layout);
  // Zeroed first, so a 4-byte word leaves the upper half 0.
  uint64_t value = 0;
  // Little-endian: the low bytes of the word come first.
  if (process.Read(base + offset, &value, width) != width) return 0;
  return value;
}

Intake TakeCrash(const std::vector<std::u16string>& arguments, std::u16string_view command_line,
                 CrashedProcess& process, BlockLayout layout, const IntakeLog& log) {
  Intake intake;
  if (arguments.size() <= 1) {
    log(Cat({u"PaseCmdLine: parameter is null.__argc:", Decimal(arguments.size()), u",cmdline:",
             command_line}));
    return intake;
  }
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::u16string_view arg = arguments[i];
    // Matched by their first nine characters, case-sensitively.
    if (arg.starts_with(kBugInfoSwitch)) {
      // On failure the flag is left alone, though bug_info and attached may already be filled;
      // callers that need the block have to look at the flag or at `block`.
      if (TakeBugInfo(arg.substr(kBugInfoSwitch.size()), process, layout, log, &intake)) {
        intake.bug_info_taken = true;
      }
    } else if (arg.starts_with(kExtInfoSwitch)) {
      TakeExtInfo(arg.substr(kExtInfoSwitch.size()), process, layout, log, &intake);
    } else {
      log(Cat({u"Invalid parameters: ", arg}));
    }
  }
  return intake;
}

}  // namespace pavoke::reporter
