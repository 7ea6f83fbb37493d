/*
 * Passes the path on unconverted, since POSIX file names are plain byte strings.
 */
#include "ime/base/file_stream.h"
#include "ime/base/file_stream_p.h"

namespace sorq::detail {

bool OpenFileBuffer(std::filebuf* buffer, const std::string& path, std::ios_base::openmode mode) {
  return !path.empty() && buffer->open(path, mode) != nullptr;
}

}  // namespace sorq::detail
