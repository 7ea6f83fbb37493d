// The features text of the back end's reply, and the "win_config" text inside it. The input
// is the outer text; after the first NUL, the rest is also tried as the inner text wrapped
// the way the back end sends it, so the inner parser is reached without escaping by hand.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/update/update_info.h"

namespace {

// Every text within its limit, whatever the input.
void CheckBounds(const std::optional<pavoke::app::UpdateInfo>& offer) {
  if (!offer) return;
  pavoke::app::IsNewerVersion(offer->words(), {1, 2, 3, 4});
  if (offer->update_desc.size() > pavoke::app::kMaxUpdateDescBytes ||
      offer->version_desc.size() > pavoke::app::kMaxVersionTextBytes ||
      offer->version_joint.size() > pavoke::app::kMaxVersionTextBytes ||
      offer->url.size() > pavoke::app::kMaxUpdateUrlBytes ||
      offer->md5.size() > pavoke::app::kMaxUpdateMd5Bytes) {
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  CheckBounds(pavoke::app::ParseUpdateOffer(input.substr(0, split)));
  if (split == std::string_view::npos) return 0;

  const std::string_view inner = input.substr(split + 1);
  rapidjson::StringBuffer out;
  rapidjson::Writer<rapidjson::StringBuffer> writer(out);
  writer.StartObject();
  writer.Key("win_config");
  writer.String(inner.data(), static_cast<rapidjson::SizeType>(inner.size()));
  writer.EndObject();
  CheckBounds(pavoke::app::ParseUpdateOffer(std::string_view(out.GetString(), out.GetSize())));
  return 0;
}
