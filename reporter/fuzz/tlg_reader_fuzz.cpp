// A ".tlg" file: the reader keeps whole records of the file, never more bytes than it holds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "reporter/core/tlg_record.h"

using namespace pavoke::reporter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tlg_reader_fuzz_" + std::to_string(getpid()));
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  uint32_t session = 1;
  if (size >= 52) std::memcpy(&session, data + 48, 4);
  for (std::u16string_view filter : {u"", u"bug"}) {
    const std::string kept = ReadTlgRecords(file, session, filter, 3);
    if (kept.size() > size) abort();
  }
  return 0;
}
