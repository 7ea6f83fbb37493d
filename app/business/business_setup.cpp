/*
 * Fills the two records for the business library as views into strings that the object itself
 * owns. The app record hangs off the config record, so one pointer hands over both.
 */
#include "app/business/business_setup.h"

#include <utility>

namespace pavoke::app {

namespace {
// The library's own constants; their meaning is not ours.
constexpr int32_t kConfigKind = 2;
constexpr int32_t kConfigLevel = 2;
constexpr int32_t kAppKind = 6;
constexpr char kDeviceName[] = "my pc";
constexpr char kAppExtra[] = "";
}  // namespace

BusinessSetup::BusinessSetup(std::string work_folder, bool debug_net, uint64_t uin,
                             std::string version, BusinessLogCallback log)
    : work_folder_(std::move(work_folder)),
      uin_text_(std::to_string(uin)),
      version_(std::move(version)) {
  app_.kind = kAppKind;
  // The pointer comes from the member and not the moved-from parameter; it stays valid as long as
  // the object does.
  app_.version = version_.c_str();
  app_.device_name = kDeviceName;
  app_.extra = kAppExtra;
  config_.kind = kConfigKind;
  config_.log = log;
  config_.work_folder = work_folder_.c_str();
  config_.debug_net = debug_net;
  config_.uin = uin_text_.c_str();
  config_.level = kConfigLevel;
  config_.app = &app_;
}

}  // namespace pavoke::app
