/*
 * Turns raw numbers into the fixed texts of a crash report: Windows version numbers into a product
 * name, and an exception record into a few lines of description. GetExceptionName takes its first
 * line from ExceptionCodeName and formats an accessed address with Hex8, while PointerText prints
 * the crash address and the codes that have no name. The functions keep no state between calls.
 */
#include "reporter/common/system_names.h"

#include "reporter/common/text_helpers.h"

namespace pavoke::reporter {

std::u16string OsNameFromVersion(uint32_t platform, uint32_t major, uint32_t minor,
                                 std::u16string_view service_pack) {
  // The service pack text is judged by its second character, so " A" with version 4.10 gives
  // Windows 98 SE. A text of fewer than two characters yields 0, which equals none of the letters
  // and leaves the plain name.
  const char16_t sp1 = service_pack.size() > 1 ? service_pack[1] : 0;
  switch (platform) {
    case 0:
      return u"Microsoft Win32s";
    case 1:
      if (major == 4 && minor == 0) {
        return sp1 == u'B' || sp1 == u'C' ? u"Microsoft Windows 95 OSR2" : u"Microsoft Windows 95";
      }
      if (major == 4 && minor == 10) {
        return sp1 == u'A' ? u"Microsoft Windows 98 SE" : u"Microsoft Windows 98";
      }
      if (major == 4 && minor == 90) return u"Microsoft Windows Me";
      return u"Microsoft Windows Me later";
    case 2:
      if (major <= 4) return u"Microsoft Windows NT";
      if (major == 5) {
        if (minor == 0) return u"Microsoft Windows 2000";
        if (minor == 1) return u"Microsoft Windows XP";
        if (minor == 2) return u"Microsoft Windows Server 2003";
        return u"Microsoft Windows Vista Later";
      }
      if (major == 6 && minor == 0) return u"Microsoft Windows Vista";
      if (major == 6 && minor == 1) return u"Microsoft Windows Longhorn Server";
      // Versions from 6.2 on end here, so 10.0 is also named "Microsoft Windows Vista Later".
      return u"Microsoft Windows Vista Later";
    default:
      return {};
  }
}

std::u16string ExceptionCodeName(uint32_t code) {
  struct Name {
    uint32_t code;
    const char16_t* name;
  };
  // "ERRO" is how the report server has always received this name.
  static constexpr Name kNames[] = {
      {0x80000001, u"EXCEPTION_GUARD_PAGE"},
      {0x80000002, u"EXCEPTION_DATATYPE_MISALIGNMENT"},
      {0x80000003, u"EXCEPTION_BREAKPOINT"},
      {0x80000004, u"EXCEPTION_SINGLE_STEP"},
      {0xC0000005, u"EXCEPTION_ACCESS_VIOLATION"},
      {0xC0000006, u"EXCEPTION_IN_PAGE_ERRO"},
      {0xC0000008, u"EXCEPTION_INVALID_HANDLE"},
      {0xC000001D, u"EXCEPTION_ILLEGAL_INSTRUCTION"},
      {0xC0000025, u"EXCEPTION_NONCONTINUABLE_EXCEPTION"},
      {0xC0000026, u"EXCEPTION_INVALID_DISPOSITION"},
      {0xC000008C, u"EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
      {0xC000008D, u"EXCEPTION_FLT_DENORMAL_OPERAND"},
      {0xC000008E, u"EXCEPTION_FLT_DIVIDE_BY_ZERO"},
      {0xC000008F, u"EXCEPTION_FLT_INEXACT_RESULT"},
      {0xC0000090, u"EXCEPTION_FLT_INVALID_OPERATION"},
      {0xC0000091, u"EXCEPTION_FLT_OVERFLOW"},
      {0xC0000092, u"EXCEPTION_FLT_STACK_CHECK"},
      {0xC0000093, u"EXCEPTION_FLT_UNDERFLOW"},
      {0xC0000094, u"EXCEPTION_INT_DIVIDE_BY_ZERO"},
      {0xC0000095, u"EXCEPTION_INT_OVERFLOW"},
      {0xC0000096, u"EXCEPTION_PRIV_INSTRUCTION"},
      {0xC00000FD, u"EXCEPTION_STACK_OVERFLOW"},
  };
  for (const Name& n : kNames) {
    if (n.code == code) return n.name;
  }
  // No row matched, so the number itself goes into the text and the code stays visible in the
  // report.
  return PointerText(code);
}

namespace {

std::u16string Hex8(uint32_t value) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string out(8, u'0');
  // Fills the eight places from the last to the first, taking the lowest four bits each time;
  // unused places keep their zero. 0x1A2B becomes "00001A2B".
  for (int i = 7; i >= 0; --i) {
    out[i] = kDigits[value & 0x0F];
    value >>= 4;
  }
  return out;
}

}  // namespace

std::u16string GetExceptionName(const ExceptionFacts* record) {
  if (record == nullptr) return {};
  std::u16string out = ExceptionCodeName(record->code) + u"\r\n";
  // The parameter count is checked first because parameters[1] holds the accessed address only
  // when the record carries two parameters. With parameters {1, 0x10} the added line is "Error:
  // Write address 0x00000010".
  if (record->code == 0xC0000005 && record->parameter_count > 1) {
    const std::u16string address = Hex8(static_cast<uint32_t>(record->parameters[1]));
    switch (record->parameters[0]) {
      case 0:
        out += u"Error: Read address 0x" + address + u"\r\n";
        break;
      case 1:
        out += u"Error: Write address 0x" + address + u"\r\n";
        break;
      case 8:
        out += u"Error: Execute address 0x" + address + u"\r\n";
        break;
      // Another kind of access adds no line; the name and the crash address are still reported.
      default:
        break;
    }
  }
  out += u"Address: " + PointerText(record->address);
  return out;
}

}  // namespace pavoke::reporter
