// The two-hourly program-update check: the query to the back end and the handling of its
// reply (event 4) on the UI thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/event/event_center.h"
#include "app/update/update_info.h"
#include "protocol/update.pb.h"

namespace pavoke::app {

// Event 4's parameter: one features reply.
struct QueryUpdateInfoResp : EventParam {
  pavoke::update::GetKBFeaturesRsp rsp;
  // Set by ParseFeaturesReply, which leaves `rsp` without its features text: the offer in it,
  // already read. A reply made otherwise has its features read on the UI thread.
  bool offer_read = false;
  std::optional<UpdateInfo> offer;
};

// A reply's bytes as the parameter of event 4, with the offer read from its features (on the
// calling thread, the business library's); a reply that does not parse is kept as far as it
// got. What the event then holds is bounded whatever the reply's size.
QueryUpdateInfoResp* ParseFeaturesReply(const char* data, int32_t length);

class UpdateCheck {
 public:
  struct Env {
    // Hands the serialised GetKBFeaturesReq to the business library (task 4814/13).
    std::function<void(const std::string& request)> start_query;
    // The installed text service's version words; all zero when it is missing.
    std::function<std::array<uint32_t, 4>()> installed_version;
    std::function<void()> show_about_window;
  };

  explicit UpdateCheck(Env env) : env_(std::move(env)) {}

  // The timer's work: asks the back end unless the business library is not ready.
  void Query(bool business_ready);
  // Event 4.
  void OnReply(EventParam* param);
  // The installer reported success: the next query starts from sync key 0.
  void ResetSyncKey() { sync_key_ = 0; }

  const UpdateInfo& info() const { return info_; }
  bool update_available() const { return update_available_; }
  uint64_t sync_key() const { return sync_key_; }

  // The configuration menu shows its "update" icon while this is set and clears it when
  // the user opens the about entry.
  static bool& Badge();

 private:
  Env env_;
  UpdateInfo info_;
  bool update_available_ = false;
  uint64_t sync_key_ = 0;
};

}  // namespace pavoke::app
