// The features text of the back end's reply, and the "win_config" text inside it. The input
// is the outer text; after the first NUL, the rest is also tried as the inner text wrapped
// the way the back end sends it, so the inner parser is reached without escaping by hand.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/update/update_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  if (auto offer = pavoke::app::ParseUpdateOffer(input.substr(0, split))) {
    pavoke::app::IsNewerVersion(offer->words(), {1, 2, 3, 4});
  }
  if (split == std::string_view::npos) return 0;

  const std::string_view inner = input.substr(split + 1);
  rapidjson::StringBuffer out;
  rapidjson::Writer<rapidjson::StringBuffer> writer(out);
  writer.StartObject();
  writer.Key("win_config");
  writer.String(inner.data(), static_cast<rapidjson::SizeType>(inner.size()));
  writer.EndObject();
  if (auto offer =
          pavoke::app::ParseUpdateOffer(std::string_view(out.GetString(), out.GetSize()))) {
    pavoke::app::IsNewerVersion(offer->words(), {1, 2, 3, 4});
  }
  return 0;
}
