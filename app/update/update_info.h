// The program-update offer carried in the back end's features reply, and how it compares
// with the installed version.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pavoke::app {

struct UpdateInfo {
  std::string version_desc;
  std::string version_joint;
  uint32_t FileVersionMSHigh = 0;
  uint32_t FileVersionMSLow = 0;
  uint32_t FileVersionLSHigh = 0;
  uint32_t FileVersionLSLow = 0;
  std::string update_desc;
  std::string md5;
  std::string url;
  bool need_force_remind = false;
  bool need_reboot = false;

  // Major, minor, build, revision.
  std::array<uint32_t, 4> words() const {
    return {FileVersionMSHigh, FileVersionMSLow, FileVersionLSHigh, FileVersionLSLow};
  }
};

// Longest texts an offer keeps (UTF-8 bytes). A longer description or version text is cut at
// the last whole character within the limit; a longer URL or MD5 is no address or digest at
// all and keeps the default (empty).
inline constexpr size_t kMaxUpdateDescBytes = 32 << 10;
inline constexpr size_t kMaxVersionTextBytes = 256;
inline constexpr size_t kMaxUpdateUrlBytes = 4096;
inline constexpr size_t kMaxUpdateMd5Bytes = 64;

// The offer in a features JSON text: an object whose "win_config" is a string holding an
// object with a "version_new" object. Missing members, or members of another type, keep
// their defaults; texts are bounded as above. Nothing when the text does not carry an offer.
std::optional<UpdateInfo> ParseUpdateOffer(std::string_view features);
// The same, reading the text in place (it is left changed); `desc_bytes`, when given, receives
// the length of "update_desc" as sent (0 without one).
std::optional<UpdateInfo> ParseUpdateOffer(std::string&& features, size_t* desc_bytes = nullptr);

// True when the offered version is greater than the installed one, compared as the tuple
// (major, minor, build, revision).
bool IsNewerVersion(const std::array<uint32_t, 4>& offered,
                    const std::array<uint32_t, 4>& installed);

}  // namespace pavoke::app
