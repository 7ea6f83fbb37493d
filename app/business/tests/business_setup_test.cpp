/*
 * Checks the records as the library would see them, reading raw bytes at fixed x64 offsets, and
 * then checks what empty input turns into.
 */
#include "app/business/business_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace pavoke::app {
namespace {

// Copying with memcpy makes the check depend on the layout alone, not on field names, and works
// for any offset.
template <typename T>
T At(const void* record, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof(T));
  return value;
}

void PV_BUSINESS_CALL NoLog(void*, const char*) {}

TEST(BusinessSetup, RecordsHoldTheirFieldsAtTheX64Offsets) {
  // The account number is 2^64 - 1, the largest value, so a signed or narrowed conversion to text
  // would show.
  const BusinessSetup setup("C:\\data\\business\\", true, 18446744073709551615ull, "1.0.3.17",
                            NoLog);
  const void* config = setup.config();
  EXPECT_EQ(sizeof(BusinessConfigRecord), 56u);
  EXPECT_EQ(At<int32_t>(config, 0), 2);
  EXPECT_EQ(At<BusinessLogCallback>(config, 8), &NoLog);
  EXPECT_STREQ(At<const char*>(config, 16), "C:\\data\\business\\");
  // The flag is read as one byte; the padding after it is not checked.
  EXPECT_EQ(At<uint8_t>(config, 24), 1);
  EXPECT_STREQ(At<const char*>(config, 32), "18446744073709551615");
  EXPECT_EQ(At<int32_t>(config, 40), 2);
  const void* app = At<const void*>(config, 48);
  ASSERT_EQ(app, setup.app());
  EXPECT_EQ(sizeof(BusinessAppRecord), 32u);
  EXPECT_EQ(At<int32_t>(app, 0), 6);
  EXPECT_STREQ(At<const char*>(app, 8), "1.0.3.17");
  EXPECT_STREQ(At<const char*>(app, 16), "my pc");
  EXPECT_STREQ(At<const char*>(app, 24), "");
}

TEST(BusinessSetup, EmptyValuesStayEmptyTexts) {
  // Account number 0 still becomes the text "0", not an empty one.
  const BusinessSetup setup("", false, 0, "", nullptr);
  EXPECT_STREQ(setup.config()->work_folder, "");
  EXPECT_FALSE(setup.config()->debug_net);
  EXPECT_STREQ(setup.config()->uin, "0");
  EXPECT_STREQ(setup.app()->version, "");
  EXPECT_EQ(setup.config()->log, nullptr);
}

}  // namespace
}  // namespace pavoke::app
