#include "app/zip/zip_utils.h"

namespace pavoke::app {

bool ZipEntryTarget(const ime::WideString& folder, const std::u16string& name,
                    ime::WideString* target) {
  if (name.empty() || name.find(u'\0') != std::u16string::npos) return false;
  // "/x" and "\x" are rooted on the current drive, "\\host\share" is another machine.
  if (name.front() == u'/' || name.front() == u'\\') return false;
  // "C:x", "C:\x", and "name:stream" (a second stream of a file).
  if (name.find(u':') != std::u16string::npos) return false;

  std::u16string joined = folder.ToStdWString();
  if (!joined.empty() && joined.back() != u'\\' && joined.back() != u'/') joined.push_back(u'\\');
  for (char16_t c : name) joined.push_back(c == u'/' ? u'\\' : c);
  ime::WideString path;
  path.Assign(joined.c_str(), static_cast<int32_t>(joined.size()));
  if (!path.IsSafePath()) return false;
  *target = std::move(path);
  return true;
}

}  // namespace pavoke::app
