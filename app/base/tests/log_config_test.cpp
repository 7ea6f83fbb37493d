// The logger opened with the companion's configuration, read back from its file: the file
// carries the product prefix, every block is encrypted to the configured public key (the
// development private key decodes it) and compressed with zlib, and lines are buffered for
// the writer thread rather than written synchronously.
#include "app/base/log_init.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "log/qlog.h"
#include "platform/utf.h"
#include "testing/decoded_log.h"
#include "testing/test_support.h"

namespace pavoke::app {
namespace {

namespace fs = std::filesystem;

#ifdef PAVOKE_WINELIB
constexpr char16_t kSeparator[] = u"\\";
#else
constexpr char16_t kSeparator[] = u"/";
#endif

TEST(LogConfig, TheLoggerWritesEncryptedZlibBlocksUnderTheProductPrefix) {
  pavoke::testing::TempDir dir;
  kesk::qlog::qlog_open(MakeLogConfig(platform::Utf16ToUtf8(dir.win() + kSeparator)));
  kesk::qlog::LogEntryInfo info{
      kesk::qlog::Info, "QV_PAVOKEM", "f.cpp", "f", 1, {}, -1, -1, -1, false};
  kesk::qlog::logger_write(&info, "configured line");
  kesk::qlog::qlog_close();

  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    if (entry.path().extension() == ".qlog") files.push_back(entry.path());
  }
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().rfind("QV_PAVOKE", 0), 0u) << files[0];

  const qlog_decode::DecodeResult result =
      qlog_decode::DecodeLogFile(files[0], pavoke::testing::DevLogPrivateKey());
  ASSERT_TRUE(result.errors.empty()) << result.errors.front();
  ASSERT_FALSE(result.blocks.empty());
  for (const qlog_decode::DecodedBlock& block : result.blocks) {
    EXPECT_TRUE(block.key_agreed) << block.offset;
    EXPECT_EQ(block.compressor, qlog_decode::Compressor::kZlib) << block.offset;
    EXPECT_FALSE(block.synchronous) << block.offset;
  }
  EXPECT_NE(result.Text().find("configured line"), std::string::npos) << result.Text();
}

}  // namespace
}  // namespace pavoke::app
