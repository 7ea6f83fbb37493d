// What the companion's windows ask of the rest of the program: one command to the converter
// server through the client the event hub owns, and the desktop-app action reports.
#pragma once

#include <cstdint>

namespace sorq::commands {
class Input;
class Output;
}  // namespace sorq::commands

namespace pavoke::app {

// UI thread. False when the server did not answer; `output` then holds no reply.
bool SendToServer(const sorq::commands::Input& input, sorq::commands::Output* output);

// ReportPcAppCommonAction through the hub window's reporter; nothing without a hub window.
void ReportAppAction(int32_t scene, int32_t action);

}  // namespace pavoke::app
