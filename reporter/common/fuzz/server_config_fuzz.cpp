// The report server's configuration XML, as the acknowledgement of a crash summary carries it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "reporter/common/server_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  pavoke::reporter::ReportConfig config;
  pavoke::reporter::ParseConfigInfo(config, text.c_str(), 0);
  int regflag = 0;
  pavoke::reporter::NeedSetFDumpFlag(config, 42, regflag);
  pavoke::reporter::NeedUpdateForBug(config, 42, 3000000);
  pavoke::reporter::NeedAssistToolForBug(config, 42);
  for (const auto& filter : config.log_filters) {
    pavoke::reporter::IsValidLogFilter(filter, "x.dll", u"ABC", u"0000000000001000");
  }
  return 0;
}
