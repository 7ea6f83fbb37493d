/*
 * Opens the streams through their buffers with a platform-specific helper. That bypasses the
 * streams' own open, so each constructor sets the success or failure state itself.
 */
#include "ime/base/file_stream.h"
#include "ime/base/file_stream_p.h"

namespace sorq {

InputFileStream::InputFileStream(const std::string& path, std::ios_base::openmode mode) {
  if (detail::OpenFileBuffer(rdbuf(), path, mode | std::ios_base::in)) {
    clear();
  } else {
    setstate(std::ios_base::failbit);
  }
}

OutputFileStream::OutputFileStream(const std::string& path, std::ios_base::openmode mode) {
  if (detail::OpenFileBuffer(rdbuf(), path, mode | std::ios_base::out)) {
    clear();
  } else {
    setstate(std::ios_base::failbit);
  }
}

}  // namespace sorq
