// The generated messages come before the Windows headers, whose A/W macros clash with them.
#include "protocol/commands.pb.h"

#include "app/windows/companion_services.h"

#include "app/event/event_center.h"
#include "app/hub/util_window.h"

namespace pavoke::app {

bool SendToServer(const sorq::commands::Input& input, sorq::commands::Output* output) {
  return EventCenter::getInstance()->sendCommand(&input, output);
}

void ReportAppAction(int32_t scene, int32_t action) {
  UtilWindow* hub = GetUtilWindow();
  if (hub == nullptr || hub->reporter() == nullptr) return;
  hub->reporter()->ReportPcAppCommonAction(scene, action);
}

}  // namespace pavoke::app
