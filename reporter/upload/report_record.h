// The key=value records of the crash summary (CMD3), the details (CMD4) and the user's choices
// (CMD5), from what the reporter has learnt of the crash.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pavoke::reporter {

// Keys in ordinal order of their bytes (upper-case before lower-case), each at most once.
class ReportRecord {
 public:
  void Set(std::string key, std::string value) { pairs_[std::move(key)] = std::move(value); }
  const std::map<std::string, std::string>& pairs() const { return pairs_; }
  // key=value pairs joined by "&".
  std::string Text() const;
  // The keys with the lengths of their values, for the log: values never go there.
  std::string LogText() const;

 private:
  std::map<std::string, std::string> pairs_;
};

// What the records carry of the crash, the crashed program and the machine.
struct ReportFields {
  std::u16string account_text;  // the crash block's account text
  uint32_t account_number = 0;  // the block's UIN
  std::u16string app_name;
  uint16_t version_major = 0, version_minor = 0;
  uint32_t version_build = 0;  // the block's whole 32-bit build number
  std::string tool_version;    // the block's tool version text; "4.2" when empty
  uint32_t lcid = 0;
  bool silent = false;  // the block's flags bit 1
  uint64_t exception_address = 0;
  std::u16string restart_command_line;
  uint32_t block_word_48 = 0;  // the block's u32 at offset 48
  std::string crash_info;      // already URL-safe Base64
  std::string error_offset;    // the error module offset text
  std::u16string first_module;
  uint32_t ext1 = 0, ext2 = 0;  // 0 without an ext-info record
  std::u16string ext3;
  std::u16string cafe_tag;  // the internet-cafe tag
  bool internal_mode = false;
  std::optional<std::u16string> host_name;  // the session user name, when obtained
  uint32_t machine_id = 0;
  uint32_t os_platform = 0, os_major = 0, os_minor = 0, os_build = 0;
};

// What CMD4 adds: the user's texts and, with the detail flag, the crash text and the package.
struct DetailInput {
  std::u16string description;
  std::u16string account;
  bool detail = false;
  std::u16string full_dump_stem;  // the full dump's file name without folder and extension,
                                  // empty when there is no full dump file
  std::u16string crash_text;
  // Builds the detail package for the mid dump (true) or the mini dump (false).
  std::function<std::string(bool mid_dump)> package;
};

// Packages of the mid dump larger than this are built again for the mini dump.
inline constexpr size_t kMidPackageLimit = 716800;
// The crash text goes as "detail1" up to this many bytes of UTF-8 (its first ones, whole
// characters), as the package's zip takes a file of 5 MiB at most.
inline constexpr size_t kDetailTextLimit = 5u << 20;

ReportRecord BuildCMD3(const ReportFields& fields);
ReportRecord BuildCMD4(const ReportFields& fields, const DetailInput& input);
// Actions of 0xFFFFFFFF are left out.
ReportRecord BuildCMD5(const ReportFields& fields, const uint32_t (&actions)[5]);

}  // namespace pavoke::reporter
