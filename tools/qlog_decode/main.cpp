// qlog_decode [--key <hex or file>] <file.qlog>...: prints the decoded lines of each file and
// reports every fault on stderr; exits 1 when a fault was found.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/qlog_decode/qlog_decoder.h"

namespace {

std::string ReadKey(const std::string& arg) {
  std::ifstream in(arg);
  if (!in) return arg;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string key;
  int status = 0;
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--key" && i + 1 < argc) {
      key = ReadKey(argv[++i]);
      continue;
    }
    ++files;
    const auto result = pavoke::qlog_decode::DecodeLogFile(arg, key);
    fwrite(result.Text().data(), 1, result.Text().size(), stdout);
    for (const auto& error : result.errors) {
      fprintf(stderr, "%s: %s\n", arg.c_str(), error.c_str());
      status = 1;
    }
  }
  if (files == 0) {
    fprintf(stderr, "usage: qlog_decode [--key <private key hex or file>] <file.qlog>...\n");
    return 2;
  }
  return status;
}
