// The report server's answer to the crash summary: two pairs, a payload inside, a configuration.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "reporter/upload/report_ack.h"

using namespace pavoke::reporter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);
  std::string v1, v2;
  if (ParseKeyValueA(reply, "&", "key", "data", v1, v2) && v1.size() + v2.size() > size) abort();
  size_t handed = 0;
  ProcessCMD3Ack(
      reply, "PLQWNRTBZXCVGMYUPLQWNRTBZXCVGMYUPLQWN",
      [&](const std::string& config, int) {
        handed = config.size();
        return true;
      },
      [](const std::string&) {});
  if (handed > size) abort();
  return 0;
}
