// Natively the fatal structured exception is an abort, so these run as death tests.
#include <gtest/gtest.h>

#include "ime/base/logging.h"
#include "ime/base/singleton_finalizer.h"

namespace sorq {
namespace {

void Nothing() {}

TEST(LoggingDeathTest, FatalStatementsEndTheProcess) {
  EXPECT_DEATH(LOG(FATAL) << "bye", "");
  EXPECT_DEATH(DLOG(FATAL) << "disabled, still fatal", "");
  EXPECT_DEATH(LOG_IF(FATAL, 1 > 0) << "bye", "");
}

TEST(LoggingDeathTest, FinalizerPastTheLimitIsFatal) {
  EXPECT_DEATH(
      {
        for (int i = 0; i <= SingletonFinalizer::kMaxFinalizers; ++i) {
          SingletonFinalizer::AddFinalizer(&Nothing);
        }
      },
      "");
}

}  // namespace
}  // namespace sorq
