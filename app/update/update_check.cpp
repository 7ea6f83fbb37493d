/*
 * Turns reply bytes into an event parameter with the offer already read, and keeps the state of
 * the update check. Query sends the stored sync key; OnReply replaces that key, then stores the
 * reply's offer and compares it with the installed version. The badge is shared by the whole
 * process, the rest belongs to one UpdateCheck.
 */
#include "app/update/update_check.h"

#include "app/base/log.h"

namespace pavoke::app {

QueryUpdateInfoResp* ParseFeaturesReply(const char* data, int32_t length) {
  auto* param = new QueryUpdateInfoResp;
  if (data && length > 0) param->rsp.ParsePartialFromArray(data, length);
  // Moved out because ParseUpdateOffer decodes its buffer in place, and so that the event does not
  // carry the text along.
  std::string features = std::move(*param->rsp.mutable_features());
  param->rsp.clear_features();
  size_t desc_bytes = 0;
  param->offer = ParseUpdateOffer(std::move(features), &desc_bytes);
  param->offer_read = true;
  if (param->offer && desc_bytes > param->offer->update_desc.size()) {
    PV_LOG(kLogInfo, "UtilWindow", "OnQueryUpdateInfoReply", "update_desc of {} bytes cut to {}",
           desc_bytes, param->offer->update_desc.size());
  }
  return param;
}

bool& UpdateCheck::Badge() {
  static bool badge = false;
  return badge;
}

void UpdateCheck::Query(bool business_ready) {
  if (!business_ready) return;
  pavoke::update::GetKBFeaturesReq req;
  req.set_type(pavoke::update::Keyboard);
  req.set_synckey(sync_key_);
  std::string bytes;
  req.SerializeToString(&bytes);
  PV_LOG(kLogInfo, "UtilWindow", "UtilWindow::QueryUpdateTimerProc", "query update, synckey={}",
         sync_key_);
  env_.start_query(bytes);
}

void UpdateCheck::OnReply(EventParam* param) {
  auto* reply = dynamic_cast<QueryUpdateInfoResp*>(param);
  if (!reply) return;
  sync_key_ = reply->rsp.synckey();
  // offer_read tells a reply already found to hold no offer from one not yet parsed.
  auto offer =
      reply->offer_read ? std::move(reply->offer) : ParseUpdateOffer(reply->rsp.features());
  if (!offer) {
    PV_LOG(kLogInfo, "UtilWindow", "UtilWindow::eventProc", "no update offer in the reply");
    return;
  }
  // Must come before info_ is overwritten, or every offer would look like a repeat and the badge
  // would stay unset.
  const bool same_offer = offer->words() == info_.words();
  info_ = std::move(*offer);
  const bool is_update = IsNewerVersion(info_.words(), env_.installed_version());
  update_available_ = is_update;
  PV_LOG(kLogInfo, "UtilWindow", "UtilWindow::eventProc", "update offer {}.{}.{}.{} update={}",
         info_.FileVersionMSHigh, info_.FileVersionMSLow, info_.FileVersionLSHigh,
         info_.FileVersionLSLow, is_update);
  if (info_.need_force_remind) env_.show_about_window();
  if (is_update && !same_offer) Badge() = true;
}

}  // namespace pavoke::app
