// svg_trial list | run <case> | write <case> <file> | file <path> <width> <height>
//           | sites [case] | corpus <side> <file>...
// One document per process: prints the case, whether it drew, the wall and CPU time of the
// draw, the process's peak resident memory and the units charged. `sites` times every case
// that loads one charge site, `corpus` a set of files, each with its nanoseconds per unit.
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
#include "ui/qvRender/detail/svg_render.h"
#include "ui/qvRender/image.h"

namespace {

const std::vector<svg_trial::Case>& All() {
  static const std::vector<svg_trial::Case> all = svg_trial::SiteCases();
  return all;
}

struct Measured {
  bool drawn = false;
  double ms = 0, cpu = 0;
  int64_t units = 0;
  qvr::detail::SvgBudget budget;
};

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

Measured Measure(const std::string& text, int w, int h) {
  Measured m;
  // For setting the weights: the work charged, none of it refused.
  if (std::getenv("SVG_TRIAL_UNBOUNDED")) m.budget.work = m.budget.layerPixels = int64_t(1) << 60;
  const double cpu0 = CpuMs();
  const auto start = std::chrono::steady_clock::now();
  m.drawn = bool(qvr::detail::SvgImageWithin(text, w, h, &m.budget));
  m.ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  m.cpu = CpuMs() - cpu0;
  for (int64_t s : m.budget.spent) m.units += s;
  return m;
}

// Nanoseconds of CPU per unit charged: 1 is a budget that predicts the time.
double NsPerUnit(const Measured& m) { return m.units > 0 ? m.cpu * 1e6 / double(m.units) : 0; }

const char* const kKindNames[] = {"walks",     "elements", "outlines", "pixels",
                                  "gradients", "bytes",    "parse"};

// The kind charged most, and its share of the units.
std::string Dominant(const Measured& m) {
  int best = 0;
  for (int k = 1; k < qvr::detail::SvgBudget::kKinds; ++k) {
    if (m.budget.spent[k] > m.budget.spent[best]) best = k;
  }
  char b[64];
  std::snprintf(b, sizeof b, "%s %.0f%%", kKindNames[best],
                m.units ? 100.0 * double(m.budget.spent[best]) / double(m.units) : 0.0);
  return b;
}

int Draw(const std::string& name, const std::string& text, int w, int h) {
  const Measured m = Measure(text, w, h);
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  std::printf(
      "%-20s %5dx%-5d %-7s %9.1f ms (%9.1f ms CPU) %7.1f MB peak, %zu bytes of text, "
      "%lld units (%s), %.2f ns/unit\n",
      name.c_str(), w, h, m.drawn ? "drawn" : "refused", m.ms, m.cpu, use.ru_maxrss / 1024.0,
      text.size(), static_cast<long long>(m.units), Dominant(m).c_str(), NsPerUnit(m));
  return 0;
}

// Every site case in this process, best of three, as a Markdown table.
int Sites(const char* only) {
  std::printf("| case | kind | result | CPU ms | units | main charge | ns/unit |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const auto& c : All()) {
    if (only && c.name != only) continue;
    Measured best;
    for (int i = 0; i < 3; ++i) {
      Measured m = Measure(c.text, c.width, c.height);
      if (i == 0 || m.cpu < best.cpu) best = m;
    }
    std::printf("| `%s` | %s | %s | %.1f | %.3g | %s | %.2f |\n", c.name.c_str(),
                c.art ? "ordinary" : "hostile", best.drawn ? "drawn" : "refused", best.cpu,
                double(best.units), Dominant(best).c_str(), NsPerUnit(best));
    std::fflush(stdout);
  }
  return 0;
}

// Files drawn at a size; the worst ratio of CPU time to units charged among those that took
// at least a millisecond (below it the clock's grain and the fixed costs dominate).
int Corpus(int side, int argc, char** argv) {
  double worst = 0;
  std::string worstName;
  for (int i = 0; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Measured m = Measure(text, side, side);
    std::printf("%-60s %-7s %8.2f ms CPU %12lld units (%s) %.2f ns/unit\n", argv[i],
                m.drawn ? "drawn" : "refused", m.cpu, static_cast<long long>(m.units),
                Dominant(m).c_str(), NsPerUnit(m));
    if (m.cpu >= 1 && NsPerUnit(m) > worst) {
      worst = NsPerUnit(m);
      worstName = argv[i];
    }
  }
  std::printf("worst %.2f ns/unit: %s\n", worst, worstName.c_str());
  return 0;
}

const svg_trial::Case* Find(const char* name) {
  for (const auto& c : All()) {
    if (c.name == name) return &c;
  }
  std::fprintf(stderr, "svg_trial: no case %s\n", name);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "list") == 0) {
    for (const auto& c : All()) {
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
  if (argc >= 2 && std::strcmp(argv[1], "sites") == 0) return Sites(argc >= 3 ? argv[2] : nullptr);
  if (argc >= 4 && std::strcmp(argv[1], "corpus") == 0) {
    return Corpus(std::atoi(argv[2]), argc - 3, argv + 3);
  }
  if (argc == 5 && std::strcmp(argv[1], "file") == 0) {
    std::ifstream in(argv[2], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Draw(argv[2], text, std::atoi(argv[3]), std::atoi(argv[4]));
  }
  std::fprintf(stderr,
               "usage: svg_trial list | run <case> | write <case> <file> | file <path> <w> <h> | "
               "sites [case] | corpus <side> <file>...\n");
  return 2;
}
