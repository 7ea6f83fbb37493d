/*
 * Formats the fixed pieces of the crash report without asking the system for anything. The
 * template carries $KEY$ marks for a caller to replace, and the line functions return finished
 * lines, ending in CRLF, to be joined into the values. Numbers are formatted as narrow text and
 * then widened, with pointers printed for the layout passed in.
 */
#include "reporter/analysis/crash_text.h"

#include "reporter/analysis/call_stack.h"
#include "reporter/analysis/text_format.h"

namespace pavoke::reporter {
namespace {

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

// Fills with zeros up to `width` digits and never cuts: 7 at width 2 gives "07", 123 stays "123".
// A negative value counts as 0.
std::u16string Padded(int value, int width) {
  std::string text = DecimalDigits(static_cast<uint64_t>(value < 0 ? 0 : value));
  if (text.size() < static_cast<size_t>(width)) text.insert(0, width - text.size(), '0');
  return WidenBytes(text);
}

}  // namespace

std::u16string CrashTextTemplate() {
  return u"$OSINFO$\r\n$APPCALLNAME$ $VERINFO$ $TIME$\r\n" + Repeat(u'-', 40) +
         u"\r\nType: $Exception$\r\n\r\nCallStack:\r\n$CALLSTACK$\r\n$CONTEXT$\r\n"
         u"Modules(By Load Order):\r\n$MODULES$\r\n" +
         Repeat(u'-', 107) + u"\r\nWindows:\r\n$WINDOWS$\r\n" + Repeat(u'-', 107) + u"\r\n\r\n";
}

std::u16string VersionText(const CrashBlockCopy& block) {
  return WidenBytes(DecimalDigits(block.U16(field::kVersionMajor))) + u"." +
         Padded(block.U16(field::kVersionMinor), 2) + u"." + WidenBytes([&] {
           // The build is a full u32, and Padded's int holds nothing above 2147483647, so it is
           // padded here: 57 becomes "0057".
           std::string b = DecimalDigits(block.U32(field::kVersionBuild));
           if (b.size() < 4) b.insert(0, 4 - b.size(), '0');
           return b;
         }());
}

std::u16string ReportTimeText(int year, int month, int day, int hour, int minute, int second) {
  return Padded(year, 1) + u"/" + Padded(month, 1) + u"/" + Padded(day, 1) + u" " +
         Padded(hour, 2) + u":" + Padded(minute, 2) + u":" + Padded(second, 2);
}

std::u16string ModuleLine(uint64_t base, uint32_t size, std::u16string_view path,
                          std::u16string_view file_info, uint64_t file_size, BlockLayout layout) {
  std::string size_text = HexText(size, 8);
  // Drops at most two leading zeros of the eight digits: 0x1F000 gives "01F000", and 0x12345678
  // keeps all eight. For a size of 0 the search returns npos, which the minimum turns into 2,
  // leaving six zeros.
  size_text.erase(0, std::min(size_text.find_first_not_of('0'), size_t{2}));  // "%06X"
  return u"[" + WidenBytes(PointerText(base, layout)) + u"," + WidenBytes(size_text) + u"] " +
         std::u16string(path) + u" [" + std::u16string(file_info) + u"] [" +
         WidenBytes(DecimalDigits(file_size)) + u"]\r\n";
}

std::u16string ThirdPartyLine(std::u16string_view path, std::u16string_view copyright,
                              std::u16string_view signer) {
  return std::u16string(path) + u"," + std::u16string(copyright) + u"," + std::u16string(signer) +
         u"\r\n";
}

std::u16string WindowLine(bool top_level, const WindowFacts& w, BlockLayout layout) {
  auto p = [&](uint64_t v) { return WidenBytes(PointerText(v, layout)); };
  return (top_level ? u"TopLevelHwnd " : u"   ChildHwnd ") + p(w.handle) + u":" + p(w.ex_style) +
         u"," + p(w.style) + u"," + p(w.procedure) + u"," + p(w.instance) + u"," + p(w.parent) +
         u"," + p(w.id) + u"," + p(w.user_data) + u",    " + w.class_name + u"," + w.text + u"\r\n";
}

std::string GetReportModuleName(const CrashBlockCopy& block, const std::string& first_module) {
  std::u16string command = block.String(BlockString::kRestartCommandLine);
  for (char16_t& c : command) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  // The whole command line must match, in any ASCII letter case; with an argument after the name
  // the first module is reported.
  if (command == u"dorvelapp.exe") return DecimalDigits(block.U32(field::kUin2));
  return first_module;
}

bool IsKXApp(std::u16string_view program_path) {
  std::u16string name = FileNameOf(program_path);
  const size_t dot = name.rfind(u'.');
  // Only the last extension goes: "KX.exe" matches, while "KX.1.exe" leaves "KX.1" and does not.
  if (dot != name.npos) name.erase(dot);
  return name == u"KX";
}

}  // namespace pavoke::reporter
