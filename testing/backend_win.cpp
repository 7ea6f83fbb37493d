/*
 * Runs the Python back-end script as a separate process tied to one folder, and ends it by writing
 * a file there.
 */
#include "testing/backend_win.h"

#include <fstream>
#include <string>

#include "platform/win32.h"
#include "testing/process_win.h"
#include "testing/test_support.h"

namespace pavoke::testing {

BackendStandIn::BackendStandIn(const std::filesystem::path& folder) : folder_(folder) {
  std::filesystem::create_directories(folder_);
  // Files from an earlier run in the same folder must go before the start: an old stop file could
  // end the new server, and an old port number would be wrong.
  std::filesystem::remove(folder_ / "port");
  std::filesystem::remove(folder_ / "stop");
  // Wine starts Unix programs too; the script takes Unix paths.
  const std::filesystem::path script = SourceDir() / "stand-ins" / "backend" / "backend.py";
  std::u16string command = u"\"" + WinPath("/usr/bin/python3") + u"\" \"";
  const std::string tail = script.string() + "\" --dir \"" + folder_.string() + "\" --idle-exit 60";
  command += std::u16string(tail.begin(), tail.end());
  port_ = StartPortServer(command, folder_);
}

BackendStandIn::~BackendStandIn() { std::ofstream(folder_ / "stop") << "stop"; }

std::string BackendStandIn::endpoint() const { return "127.0.0.1:" + std::to_string(port_); }

}  // namespace pavoke::testing
