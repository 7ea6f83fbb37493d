#include <climits>

#include "ime/base/file_stream.h"
#include "ime/base/file_stream_p.h"
#include "platform/win32.h"

namespace sorq::detail {

bool OpenFileBuffer(std::filebuf* buffer, const std::string& path, std::ios_base::openmode mode) {
  if (path.empty() || path.size() > INT_MAX) return false;
  const int length = static_cast<int>(path.size());
  // Strict: a path with invalid UTF-8 names no file, rather than one with U+FFFD in it.
  const int size =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, nullptr, 0);
  if (size <= 0) return false;
  std::u16string wide(size, u'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, wide.data(), size) !=
      size) {
    return false;
  }
  // The C++ library here is the host's and opens host names: Wine maps the wide Windows
  // name to the host file it stands for (also for a file not created yet).
  char* host = wine_get_unix_file_name(wide.c_str());
  if (host == nullptr) return false;
  const bool opened = buffer->open(host, mode) != nullptr;
  HeapFree(GetProcessHeap(), 0, host);
  return opened;
}

}  // namespace sorq::detail
