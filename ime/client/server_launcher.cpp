/*
 * Maps the launcher's error types to the words that OnFatal hands to the tool; other values give
 * null, and OnFatal then logs without opening a dialog.
 */
#include "ime/client/server_launcher.h"

namespace sorq {

const char* ServerErrorTypeText(int32_t type) {
  switch (type) {
    case ServerLauncherInterface::SERVER_TIMEOUT:
      return "server_timeout";
    case ServerLauncherInterface::SERVER_BROKEN_MESSAGE:
      return "server_broken_message";
    case ServerLauncherInterface::SERVER_VERSION_MISMATCH:
      return "server_version_mismatch";
    case ServerLauncherInterface::SERVER_SHUTDOWN:
      return "server_shutdown";
    case ServerLauncherInterface::SERVER_FATAL:
      return "server_fatal";
    default:
      return nullptr;
  }
}

}  // namespace sorq
