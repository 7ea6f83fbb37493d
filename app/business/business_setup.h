// The records handed to the business library at initialisation, with the texts they point at.
#pragma once

#include <cstdint>
#include <string>

#include "app/business/business_api.h"

namespace pavoke::app {

inline constexpr int32_t kBusinessNetCommand = 4814;
inline constexpr int32_t kBusinessSubDictList = 5;
inline constexpr int32_t kBusinessSubHotDictList = 6;
inline constexpr int32_t kBusinessSubFeatures = 13;

class BusinessSetup {
 public:
  // `work_folder` and `version` are UTF-8; the account number becomes decimal text.
  BusinessSetup(std::string work_folder, bool debug_net, uint64_t uin, std::string version,
                BusinessLogCallback log);
  BusinessSetup(const BusinessSetup&) = delete;
  BusinessSetup& operator=(const BusinessSetup&) = delete;

  const BusinessConfigRecord* config() const { return &config_; }
  const BusinessAppRecord* app() const { return &app_; }

 private:
  const std::string work_folder_;
  const std::string uin_text_;
  const std::string version_;
  BusinessAppRecord app_{};
  BusinessConfigRecord config_{};
};

// Initialises the business library with the account number and the debug-network switch
// (UI thread). The work folder (data folder + "business\") is created first; the records
// stay alive for the rest of the run, since the library may keep their pointers. The
// library reports readiness to `ready` on a thread of its own.
void InitBusiness(uint64_t uin, bool debug_net, BusinessLogCallback log,
                  BusinessReadyCallback ready);

}  // namespace pavoke::app
