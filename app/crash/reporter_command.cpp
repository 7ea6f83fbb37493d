/*
 * Builds the reporter's path and command line, refusing a result that is relative or too long
 * instead of cutting it.
 */
#include "app/crash/reporter_command.h"

#include "ime/base/wide_format.h"

namespace pavoke::app {
namespace {

bool IsAbsolute(const std::u16string& path) {
  const auto letter = [](char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  };
  // A drive letter and colon are not enough: "C:Pavoke" is relative to that drive's current
  // directory, so a slash must follow.
  if (path.size() >= 3 && letter(path[0]) && path[1] == u':' &&
      (path[2] == u'\\' || path[2] == u'/')) {
    return true;
  }
  return path.size() >= 3 && path[0] == u'\\' && path[1] == u'\\' && path[2] != u'\\';
}

}  // namespace

std::u16string ReporterPathIn(const std::optional<std::u16string>& install_folder) {
  if (!install_folder || !IsAbsolute(*install_folder)) return std::u16string();
  std::u16string path = *install_folder + kReporterFileName;
  // size() leaves out the terminator, hence the 1: a folder of 243 units plus the 17 of the file
  // name just fits, 244 does not.
  if (path.size() + 1 > kReporterPathUnits) return std::u16string();
  return path;
}

int32_t FormatReporterCommandLine(char16_t* out, size_t units, const char16_t* reporter,
                                  const void* event, const void* process, const void* block,
                                  uint32_t process_id, const void* ext_info) {
  return ime::FormatWide(out, units, u"\"%s\" /buginfo:%p:%p:%p:%lu /extinfo:%p", reporter, event,
                         process, block, process_id, ext_info);
}

}  // namespace pavoke::app
