// log_trial write | run | fulldisk ...: see trial.h.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/log_trial/trial.h"

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  // Without a subcommand the range starts at argv + 1, which is its end when argc is 1, so the
  // list is empty.
  const std::vector<std::string> args(argv + (argc > 1 ? 2 : 1), argv + argc);
  if (what == "write") return pavoke::log_trial::RunWriter(args);
  if (what == "run") return pavoke::log_trial::RunTrials(args);
  if (what == "fulldisk") return pavoke::log_trial::RunFullDisk(args);
  fprintf(stderr,
          "usage: log_trial run [--wine] <writer module> <mode 0|1> <compress 0|1> <kills>\n"
          "       log_trial fulldisk <log folder> <filler file> <mode> <compress>\n"
          "       log_trial write ... (started by run)\n");
  // The same code that RunTrials and RunFullDisk return for too few arguments.
  return 2;
}
