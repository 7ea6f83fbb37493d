/*
 * Ties a test's folder to the life of one object and supplies the path and file helpers used in
 * it. The constructor creates the folder; the destructor, in the Winelib build, first ends
 * programs still running from it, then removes it. Windows code gets its paths through one
 * conversion that only widens the text in the native build.
 */
#include "testing/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

#ifdef PAVOKE_WINELIB
#include "testing/process_win.h"
#include "testing/wait.h"
#endif

namespace pavoke::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "tmp";
  // Parameterized tests have '/' in their names, which would otherwise nest folders.
  for (char& c : name) {
    if (c == '/' || c == '\\' || c == ' ') c = '_';
  }
  // The process id separates test programs running in parallel, the counter separates objects
  // within one program.
  path_ =
      fs::path(PAVOKE_TEST_TMP) / (name + "-" + std::to_string(getpid()) + "-" +
                                   std::to_string(counter++) + "-" + std::to_string(rd() % 100000));
  fs::create_directories(path_);
}

TempDir::~TempDir() {
#ifdef PAVOKE_WINELIB
  // What a test started from its folder ends with it; a program still running here after a
  // grace is one the test (or the product) failed to end, and fails the test by name.
  for (const std::string& left : EndProcessesRunningFrom(path_, ScaledMs(5000))) {
    ADD_FAILURE() << "still running when the test's folder went, and ended: " << left;
  }
#endif
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  if (!getenv("PAVOKE_KEEP_TMP")) fs::remove_all(path_, ec);
}

std::u16string TempDir::win() const { return WinPath(path_); }

std::u16string WinPath(const fs::path& unix_path) {
  std::string s = unix_path.string();
  std::u16string out;
#ifdef PAVOKE_WINELIB
  // /tmp/a becomes Z:\tmp\a.
  out = u"Z:";
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
#endif
  // Test folders are ASCII.
  for (char c : s) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return out;
}

fs::path InstallBin() { return PAVOKE_INSTALL_BIN; }
fs::path SourceDir() { return PAVOKE_SOURCE_DIR; }

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace pavoke::testing
