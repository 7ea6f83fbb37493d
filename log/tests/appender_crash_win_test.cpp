/*
 * Checks crash recovery end to end: a child process logs and ends with its last lines still in the
 * crash buffer, this process opens the logger on the same directory to salvage them, and the
 * resulting files are decoded and compared with what the child wrote.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "log/qlog.h"
#include "log/tests/capture.h"
#include "testing/process_win.h"
#include "testing/test_support.h"
#include "tools/qlog_decode/qlog_decoder.h"

namespace kesk::qlog {
namespace {

namespace fs = std::filesystem;

// Widens byte by byte, which is correct for ASCII text only.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TEST(QlogCrash, BlockOfAKilledProcessIsSalvagedAtTheNextOpen) {
  pavoke::testing::TempDir dir;
  // Wine runs a module as a Windows process only under its Windows name.
  fs::copy_file(PAVOKE_CRASH_CHILD, dir.path() / "qlog_crash_child.exe");
  const std::string logdir = testing::LogPath(dir) + "\\log";
  // The program and directory are quoted so that spaces in the temporary path do not split them;
  // the hex key needs no quotes.
  const auto run =
      pavoke::testing::RunProcess(u"\"" + dir.win() + u"\\qlog_crash_child.exe\" \"" +
                                      Wide(logdir) + u"\" " + Wide(testing::DevPublicKey()),
                                  30000);
  ASSERT_TRUE(run.started);
  ASSERT_FALSE(run.timed_out);
  ASSERT_EQ(run.exit_code, 77u);

  LogConfig config;
  config.logdir = logdir;
  config.nameprefix = "QV_PAVOKE";
  // The child was given the same public key, so one private key decodes both its blocks and those
  // written here.
  config.pubkey = testing::DevPublicKey();
  qlog_open(config);
  qlog_close();

  std::string bytes;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir.path() / "log")) {
    if (e.path().extension() == ".qlog") files.push_back(e.path());
  }
  // Directory iteration has no defined order, and the check below depends on the order of the
  // lines.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) bytes += pavoke::testing::ReadFile(f);
  const auto result = pavoke::qlog_decode::DecodeLog(bytes, testing::DevPrivateKey());
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();

  // Every line of the child once and in order, whether its writer took it or it was salvaged;
  // the last ones lie between the two crash-buffer notes.
  std::vector<std::string> child;
  bool in_salvage = false, salvaged_last = false, saw_begin = false, saw_end = false;
  for (const auto& line : result.Lines()) {
    if (line == "~~~~~ begin of mmap ~~~~~") in_salvage = saw_begin = true;
    // Compared by prefix, so text after the note's closing tildes is allowed.
    if (line.rfind("~~~~~ end of mmap ~~~~~", 0) == 0) {
      in_salvage = false;
      saw_end = true;
    }
    const size_t at = line.find("[child line ");
    if (at == std::string::npos) continue;
    child.push_back(line.substr(at + 1));
    if (in_salvage && line.find("[child line 19") != std::string::npos) salvaged_last = true;
  }
  EXPECT_TRUE(saw_begin);
  EXPECT_TRUE(saw_end);
  EXPECT_TRUE(salvaged_last);
  // Fatal on a mismatch, since the loop below indexes 20 entries.
  ASSERT_EQ(child.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(child[i], "child line " + std::to_string(i));
}

}  // namespace
}  // namespace kesk::qlog
