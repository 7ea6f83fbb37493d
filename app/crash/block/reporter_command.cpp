/*
 * Works out the crash reporter's path and formats the command line that starts it. The formatter
 * writes into the caller's buffer through a small bounded writer and reports a cut text as -1.
 */
#include "app/crash/block/reporter_command.h"

#include <string_view>

namespace pavoke::app {
namespace {

// Accepts "C:\x", "C:/x" and "\\server"; rejects "C:x", "\x" and anything shorter than three
// units.
bool IsAbsolute(const std::u16string& path) {
  const auto letter = [](char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  };
  if (path.size() >= 3 && letter(path[0]) && path[1] == u':' &&
      (path[2] == u'\\' || path[2] == u'/')) {
    return true;
  }
  return path.size() >= 3 && path[0] == u'\\' && path[1] == u'\\' && path[2] != u'\\';
}

// Appends what fits before the terminator's unit and remembers whether anything was cut. No
// allocation: the crash path formats with it.
class Writer {
 public:
  Writer(char16_t* out, size_t units) : out_(out), units_(units) {}

  void Text(std::u16string_view text) {
    for (char16_t c : text) Unit(c);
  }
  void Hex(const void* value) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    const uint64_t bits = reinterpret_cast<uintptr_t>(value);
    // Takes the highest four bits first and keeps leading zeros, so an x64 pointer always gives 16
    // digits and null gives sixteen zeros.
    for (int shift = static_cast<int>(sizeof(value)) * 8 - 4; shift >= 0; shift -= 4) {
      Unit(kDigits[(bits >> shift) & 0xF]);
    }
  }
  void Decimal(uint32_t value) {
    // Ten digits hold the largest value, 4294967295. They come out lowest first and are written in
    // reverse; 0 still yields one digit.
    char16_t digits[10];
    int n = 0;
    do {
      digits[n++] = static_cast<char16_t>(u'0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0) Unit(digits[--n]);
  }
  // The terminator; the length written, or -1 when the text did not fit.
  int32_t End() {
    if (units_ > 0) out_[used_] = u'\0';
    return fits_ ? static_cast<int32_t>(used_) : -1;
  }

 private:
  void Unit(char16_t c) {
    // One unit stays free for the terminator: a buffer of 5 takes four characters. With 0 units
    // nothing is written.
    if (used_ + 1 >= units_) {
      fits_ = false;
      return;
    }
    out_[used_++] = c;
  }

  char16_t* out_;
  size_t units_;
  size_t used_ = 0;
  bool fits_ = true;
};

}  // namespace

std::u16string ReporterPathIn(const std::optional<std::u16string>& install_folder) {
  if (!install_folder || !IsAbsolute(*install_folder)) return std::u16string();
  std::u16string path = *install_folder + kReporterFileName;
  // The limit counts the terminator; a path that is too long gives an empty string, not a
  // shortened one.
  if (path.size() + 1 > kReporterPathUnits) return std::u16string();
  return path;
}

int32_t FormatReporterCommandLine(char16_t* out, size_t units, const char16_t* reporter,
                                  const void* event, const void* process, const void* block,
                                  uint32_t process_id, const void* ext_info) {
  Writer w(out, units);
  // The quotes keep a reporter path with spaces together as one argument.
  w.Text(u"\"");
  w.Text(reporter);
  w.Text(u"\" /buginfo:");
  w.Hex(event);
  w.Text(u":");
  w.Hex(process);
  w.Text(u":");
  w.Hex(block);
  w.Text(u":");
  w.Decimal(process_id);
  w.Text(u" /extinfo:");
  w.Hex(ext_info);
  return w.End();
}

}  // namespace pavoke::app
