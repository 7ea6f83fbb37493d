// Telling the converter server and the input method's renderer about a changed setting.
#pragma once

namespace sorq {
class ClientInterface;
}

namespace pavoke::app {

// STATUS_SWITCH with `show` through the converter-server client (its result is not read),
// then the renderer message code 9 with 1 (show) or 0 (hide) to the hub window's IME peer
// window, waiting at most 400 ms. A null client skips the server; the renderer is still told.
void SendStatusSwitch(sorq::ClientInterface* client, bool show);

// The renderer message code 10 to the IME peer window, waiting at most 400 ms.
void SendRendererRefresh();

}  // namespace pavoke::app
