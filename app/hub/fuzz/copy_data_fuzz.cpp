// A WM_COPYDATA message of the input method, taken as the hub window takes it: the first
// byte gives the command (low half) and the taskbar's edge (high half), the rest is the
// payload. Accepted payloads are parsed as their command's message; the menu request is
// placed, the reports are forwarded and must go out as "<name>, <Base64>" of what came in.
#include <absl/strings/escaping.h>

#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/hub/copy_data.h"
#include "app/hub/menu_placement.h"
#include "app/report/stat_report.h"
#include "protocol/commands.pb.h"
#include "protocol/update.pb.h"

namespace {

using namespace pavoke::app;

constexpr uint64_t kAccount = 123456;

std::string g_name;
std::string g_text;

template <typename Message>
bool Parses(std::string_view payload, Message* message) {
  return message->ParseFromArray(payload.data(), static_cast<int>(payload.size()));
}

// The report carried by the last sent text.
std::string SentBytes(const char* name) {
  const std::string prefix = std::string(name) + ", ";
  if (g_name != name || g_text.compare(0, prefix.size(), prefix) != 0) abort();
  std::string bytes;
  if (!absl::Base64Unescape(g_text.substr(prefix.size()), &bytes)) abort();
  return bytes;
}

template <typename Report>
void CheckAccountSet(const char* name) {
  Report sent;
  sent.ParsePartialFromString(SentBytes(name));
  if (sent.base_log().vid() != kAccount) abort();
}

}  // namespace

// The library's complaints about what does not parse are expected here.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  google::protobuf::SetLogHandler(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static StatReporter reporter({[](const std::string& name, const std::string& text, bool) {
                                  g_name = name;
                                  g_text = text;
                                },
                                [] { return kAccount; }, [] { return int64_t{1700000000}; },
                                [] { return std::string("Windows 10.0.19045 x64"); },
                                [] { return std::string("1.2.3.4"); }});
  const uint64_t command = data[0] & 0x0F;
  const uint32_t edge = (data[0] >> 4) & 0x03;
  const CheckedCopyData checked = CheckCopyData(command, size > 1 ? data + 1 : nullptr, size - 1);
  if (checked.verdict != CopyDataVerdict::kAccepted) return 0;
  const std::string_view payload = checked.payload;
  if (payload.size() != (command == kCopyDataPeerHandle ? 0 : size - 1)) abort();

  g_name.clear();
  switch (command) {
    case kCopyDataShowMenu: {
      pavoke::update::ShowMenuWndReq request;
      if (!Parses(payload, &request)) break;
      MenuPlacement placement;
      placement.request_x = request.x();
      placement.request_y = request.y();
      placement.from_status = request.has_from_status() && request.from_status();
      placement.full_screen_height = 1040;
      if (placement.from_status && (data[0] & 0x40))
        placement.status_bar = MenuRect{1500, 990, 1700, 1030};
      placement.taskbar_edge = edge;
      for (int32_t dpi : {96, 144, 192}) PlaceConfigMenu(placement, DpiScale{dpi, dpi});
      break;
    }
    case kCopyDataKeyboardActiveReport: {
      sorq::commands::PkStatKeyboardActiveReport report;
      if (!Parses(payload, &report)) break;
      if (!reporter.ForwardCopyDataReport(command, payload)) abort();
      CheckAccountSet<sorq::commands::PkStatKeyboardActiveReport>(kKeyboardActiveReport);
      break;
    }
    case kCopyDataCandidateClickReport: {
      sorq::commands::PkStatCandidateClickReport report;
      if (!Parses(payload, &report)) break;
      if (!reporter.ForwardCopyDataReport(command, payload)) abort();
      if (SentBytes(kCandidateClickReport) != payload) abort();
      break;
    }
    case kCopyDataCloudCandidateReport: {
      sorq::commands::PkStatCloudCandidateActionReport report;
      if (!Parses(payload, &report)) break;
      if (!reporter.ForwardCopyDataReport(command, payload)) abort();
      CheckAccountSet<sorq::commands::PkStatCloudCandidateActionReport>(
          kCloudCandidateActionReport);
      break;
    }
    default:
      if (reporter.ForwardCopyDataReport(command, payload)) abort();
      break;
  }
  return 0;
}
