// Statistics reports to the back end: each travels through the business library as a name
// and the text "<name>, <Base64 of the serialised report>".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pavoke::app {

inline constexpr char kKeyboardActiveReport[] = "pk_stat_keyboard_active_report";
inline constexpr char kCandidateClickReport[] = "pk_stat_candidate_click_report";
inline constexpr char kCloudCandidateActionReport[] = "pk_stat_cloud_candidate_action_report";
inline constexpr char kPcAppCommonActionReport[] = "pk_stat_pc_app_common_action_report";

// Standard Base64 with padding; returns the number of characters written to `out`, which is
// left untouched for empty input.
size_t ToBase64(const void* data, size_t length, std::string* out);

// "<name>, <Base64>".
std::string ReportText(const std::string& name, std::string_view bytes);

// Scene and action pairs of a report file: records "scene:action" separated by ";". Empty
// pieces are dropped at both splits; a record that does not give exactly two parts is
// skipped; each part reads as its leading decimal digits (0 when there are none).
std::vector<std::pair<int32_t, int32_t>> ParseReportFile(const std::string& text);

class StatReporter {
 public:
  struct Env {
    // Sends (name, text) to business_report_single, or business_report_instantly when `now`.
    std::function<void(const std::string& name, const std::string& text, bool now)> send;
    std::function<uint64_t()> account_number;
    std::function<int64_t()> unix_time;
    std::function<std::string()> device_type;  // OS version text + " x64" / " x86"
    std::function<std::string()> tip_version;  // "a.b.c.d", empty when not installed
  };

  explicit StatReporter(Env env) : env_(std::move(env)) {}

  void SendStatReport(const std::string& name, std::string_view bytes);
  void ReportPcAppCommonAction(int32_t scene, int32_t action);
  // WM_COPYDATA commands 2, 3 and 4 from the input method; other commands are not reports.
  bool ForwardCopyDataReport(uint32_t command, std::string_view bytes);

  // Set by the settings window's report action; reports then go out at once.
  static bool& ReportInstantly();

 private:
  Env env_;
};

}  // namespace pavoke::app
