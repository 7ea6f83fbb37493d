/*
 * Exercises the life cycle of the QVKV stores: lookup before init, init with an unusable folder,
 * normal use, shut-down, and a second init. The tests judge the outcome by returned pointers,
 * files on disk and captured log lines. The open or closed state sits behind static QVKVUtils
 * calls and not in the fixture, so a test that opens the system also closes it before it ends.
 */
#include "app/base/qvkv_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/base/log.h"
#include "app/base/tests/log_capture.h"
#include "generated/settings.h"
#include "testing/test_support.h"

namespace pavoke::app {
namespace {

class QVKVUtilsTest : public testing::LogCaptureTest {
 protected:
  // Level, tag, function and text must all be equal, so a reworded log line fails the tests that
  // look for it.
  bool Logged(int32_t level, const std::string& tag, const std::string& function,
              const std::string& text) const {
    return std::any_of(captured_.begin(), captured_.end(), [&](const auto& l) {
      return l.level == level && l.tag == tag && l.function == function && l.text == text;
    });
  }
  size_t CountTagged(const std::string& tag) const {
    return std::count_if(captured_.begin(), captured_.end(),
                         [&](const auto& l) { return l.tag == tag; });
  }
  // The data folder always ends with a separator.
  std::u16string DataFolder() const { return pavoke::testing::WinPath(dir_.path()) + u"\\"; }

  pavoke::testing::TempDir dir_;
};

TEST_F(QVKVUtilsTest, StoreAccessBeforeInitYieldsNoStore) {
  EXPECT_EQ(QVKVUtils::GetSafeQVKV(kUpdateInfoStore), nullptr);
  EXPECT_TRUE(Logged(kLogError, "QV_PAVOKEQVKVUtils", "QVKVUtils::GetSafeQVKV",
                     "GetSafeQVKV Error, QVKV not init"));
  // Shutting down a system that was not opened must only log an error.
  QVKVUtils::UnInitQVKV();
  EXPECT_TRUE(
      Logged(kLogError, "QV_PAVOKEQVKVUtils", "QVKVUtils::UnInitQVKV", "UnInitQVKV, not init"));
}

TEST_F(QVKVUtilsTest, BlankDataFolderLeavesTheSystemClosed) {
  for (const std::u16string& blank : {std::u16string(), std::u16string(u" \t\r\n")}) {
    // Without this, the second pass could match the line logged by the first and pass without
    // proof.
    captured_.clear();
    QVKVUtils::InitQVKV(blank);
    EXPECT_TRUE(
        Logged(kLogError, "QV_PAVOKEPavokeUpdate", "initQVKV", "Init failed, invalid info dir"));
    EXPECT_EQ(QVKVUtils::GetSafeQVKV(kUpdateInfoStore), nullptr);
  }
}

TEST_F(QVKVUtilsTest, StoresLiveUnderTheDataFolderAndSurviveShutDown) {
  QVKVUtils::InitQVKV(DataFolder());
  EXPECT_TRUE(Logged(kLogInfo, "QV_PAVOKEQVKVUtils", "QVKVUtils::InitQVKV", "InitQVKV"));
  qvkv::QVKV* info = QVKVUtils::GetSafeQVKV(kUpdateInfoStore);
  qvkv::QVKV* dict = QVKVUtils::GetSafeQVKV(kUpdateDictStore);
  ASSERT_NE(info, nullptr);
  ASSERT_NE(dict, nullptr);
  // Different store names give different objects, while a repeated lookup gives the same pointer
  // back.
  EXPECT_NE(info, dict);
  EXPECT_EQ(QVKVUtils::GetSafeQVKV(kUpdateInfoStore), info);
  ASSERT_TRUE(info->setUInt64(123456789, kUinKey));
  ASSERT_TRUE(info->setBool(true, kIsDebugNetKey));
  ASSERT_TRUE(dict->setUInt64(1700000000, kNormalDictNextUpdateTimeKey));
  // The key was written to the other store only, so the false default shows that the two stores do
  // not share keys.
  EXPECT_FALSE(dict->getBool(kUinKey));

  // The store's own lines reach the companion's log through the bridge.
  EXPECT_GT(CountTagged("QV_PAVOKEQVKV"), 0u);
  // The store key must not leak into the log; a failing line is printed whole.
  for (const auto& line : captured_) {
    EXPECT_EQ(line.text.find(settings::kStoreKey), std::string::npos) << line.text;
  }

  const auto root = dir_.path() / "QVKV";
  EXPECT_TRUE(std::filesystem::exists(root / "PavokeUpdateInfo"));
  EXPECT_TRUE(std::filesystem::exists(root / "PavokeUpdateInfo.crc"));
  EXPECT_TRUE(std::filesystem::exists(root / "PavokeUpdateDict.crc"));

  QVKVUtils::UnInitQVKV();
  EXPECT_TRUE(Logged(kLogInfo, "QV_PAVOKEQVKVUtils", "QVKVUtils::UnInitQVKV", "UnInitQVKV"));
  // Lookup after shut-down behaves as it does before init.
  EXPECT_EQ(QVKVUtils::GetSafeQVKV(kUpdateInfoStore), nullptr);
}

TEST_F(QVKVUtilsTest, SecondInitKeepsTheFirstRoot) {
  QVKVUtils::InitQVKV(DataFolder());
  pavoke::testing::TempDir other;
  QVKVUtils::InitQVKV(pavoke::testing::WinPath(other.path()) + u"\\");
  EXPECT_TRUE(
      Logged(kLogError, "QV_PAVOKEQVKVUtils", "QVKVUtils::InitQVKV", "InitQVKV, already init"));
  ASSERT_NE(QVKVUtils::GetSafeQVKV(kUpdateDictStore), nullptr);
  // The second init named another folder, yet the store's file appears under the first and nothing
  // is created under the second.
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "QVKV" / "PavokeUpdateDict"));
  EXPECT_FALSE(std::filesystem::exists(other.path() / "QVKV"));
  QVKVUtils::UnInitQVKV();
}

}  // namespace
}  // namespace pavoke::app
