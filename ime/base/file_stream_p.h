// The platform half of the file streams.
#pragma once

#include <fstream>
#include <ios>
#include <string>

namespace sorq::detail {

// Opens `buffer` on the file named by the UTF-8 `path`; false when it cannot.
bool OpenFileBuffer(std::filebuf* buffer, const std::string& path, std::ios_base::openmode mode);

}  // namespace sorq::detail
