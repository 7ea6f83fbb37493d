// pavoke_demo.exe <command>: the Win32 half of the dictionary road; demo/run_road.py runs the
// servers, makes the fixtures, reads the journals and prints the summary.
#include <cstdio>
#include <string>
#include <vector>

#include "demo/commands.h"
#include "ime/base/util.h"
#include "platform/utf.h"

namespace {

// Exit code 2 tells the caller that no command was run, as distinct from the 1 that RunProgram or
// StopServer returns when a step fails.
int Usage() {
  std::fprintf(stderr,
               "usage: pavoke_demo.exe run | crash | menu | paths | state | install-path get|set "
               "<path>|delete"
               " | stop-server <server path> | log <folder> <private key file> | tlg <file>\n");
  return 2;
}

}  // namespace

extern "C" int wmain(int argc, char16_t** argv) {
  // Drops the program name, so "log a b" gives three entries here and two once the command is
  // erased below.
  std::vector<std::u16string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  // A copy, not a reference: the erase on the next line shifts the elements, and a reference would
  // then no longer name the command.
  const std::u16string command = args.front();
  args.erase(args.begin());
  // A command matches only with its own argument count, so "run x" falls through every test to
  // Usage.
  if (command == u"run" && args.empty()) return pavoke::demo::RunProgram();
  if (command == u"crash" && args.empty()) return pavoke::demo::RunCrash();
  if (command == u"menu" && args.empty()) return pavoke::demo::RunMenuRoad();
  if (command == u"paths" && args.empty()) return pavoke::demo::PrintPaths();
  if (command == u"state" && args.empty()) return pavoke::demo::PrintState();
  if (command == u"install-path" && !args.empty()) return pavoke::demo::InstallPath(args);
  if (command == u"stop-server" && args.size() == 1) return pavoke::demo::StopServer(args[0]);
  if (command == u"log" && args.size() == 2) {
    return pavoke::demo::PrintLog(pavoke::platform::Utf16ToUtf8(args[0]),
                                  pavoke::platform::Utf16ToUtf8(args[1]));
  }
  if (command == u"tlg" && args.size() == 1) {
    return pavoke::demo::PrintTlg(pavoke::platform::Utf16ToUtf8(args[0]));
  }
  return Usage();
}
