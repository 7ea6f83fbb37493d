// The standard file streams, opened by a UTF-8 path under the file's wide name, so that
// names outside the active code page are reached. An open failure leaves the stream in the
// failed state (test it as a boolean) and logs nothing.
#pragma once

#include <fstream>
#include <ios>
#include <string>

namespace sorq {

class InputFileStream : public std::ifstream {
 public:
  // Opens with `mode` plus input mode. A path that is not valid UTF-8 fails to open.
  explicit InputFileStream(const std::string& path,
                           std::ios_base::openmode mode = std::ios_base::in);
};

class OutputFileStream : public std::ofstream {
 public:
  // Opens with `mode` plus output mode. A path that is not valid UTF-8 fails to open.
  explicit OutputFileStream(const std::string& path,
                            std::ios_base::openmode mode = std::ios_base::out);
};

}  // namespace sorq
