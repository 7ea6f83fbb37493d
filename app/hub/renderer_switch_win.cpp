// The generated messages come before the Windows headers, whose A/W macros clash with them.
#include "ime/client/client_interface.h"

#include "app/hub/renderer_switch.h"
#include "app/hub/util_window.h"

namespace pavoke::app {

namespace {
constexpr UINT kRendererTimeoutMs = 400;
constexpr WPARAM kRendererStatusSwitch = 9;
constexpr WPARAM kRendererRefresh = 10;
}  // namespace

void SendStatusSwitch(sorq::ClientInterface* client, bool show) {
  sorq::commands::Input input;
  input.set_type(sorq::commands::Input::STATUS_SWITCH);
  input.set_status_switch(show);
  sorq::commands::Output output;
  if (client != nullptr) client->SendCommand(&input, &output);
  SendRendererMessage(kRendererStatusSwitch, show ? 1 : 0, kRendererTimeoutMs);
}

void SendRendererRefresh() { SendRendererMessage(kRendererRefresh, 0, kRendererTimeoutMs); }

}  // namespace pavoke::app
