// svg_trial list | run <case> | write <case> <file> | file <path> <width> <height>
// One document per process: prints the case, whether it drew, the wall and CPU time of the
// draw and the process's peak resident memory.
#include <sys/resource.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/svg_trial/cases.h"
#include "ui/qvRender/image.h"

namespace {

int Draw(const std::string& name, const std::string& text, int w, int h) {
  timespec cpu0{}, cpu1{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
  const auto start = std::chrono::steady_clock::now();
  auto image = qvr::Image::MakeFromSVG(text, w, h);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
  const double cpu = (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  std::printf("%-20s %5dx%-5d %-7s %9.1f ms (%9.1f ms CPU) %7.1f MB peak, %zu bytes of text\n",
              name.c_str(), w, h, image ? "drawn" : "refused", ms, cpu, use.ru_maxrss / 1024.0,
              text.size());
  return 0;
}

const svg_trial::Case* Find(const char* name) {
  for (const auto& c : svg_trial::Cases()) {
    if (c.name == name) return &c;
  }
  std::fprintf(stderr, "svg_trial: no case %s\n", name);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "list") == 0) {
    for (const auto& c : svg_trial::Cases()) {
      std::printf("%-20s %s %s\n", c.name.c_str(), c.art ? "art    " : "hostile", c.what.c_str());
    }
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "run") == 0) {
    const svg_trial::Case* c = Find(argv[2]);
    return c ? Draw(c->name, c->text, c->width, c->height) : 2;
  }
  if (argc == 4 && std::strcmp(argv[1], "write") == 0) {
    const svg_trial::Case* c = Find(argv[2]);
    if (!c) return 2;
    std::ofstream(argv[3], std::ios::binary) << c->text;
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "file") == 0) {
    std::ifstream in(argv[2], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Draw(argv[2], text, std::atoi(argv[3]), std::atoi(argv[4]));
  }
  std::fprintf(stderr,
               "usage: svg_trial list | run <case> | write <case> <file> | file <path> <w> <h>\n");
  return 2;
}
