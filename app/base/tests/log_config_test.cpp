#include "app/base/log_init.h"

#include <gtest/gtest.h>

#include "generated/settings.h"

namespace pavoke::app {
namespace {

TEST(LogConfig, AsynchronousZlibWithThePublicKeyAndNoCache) {
  const kesk::qlog::LogConfig c = MakeLogConfig("C:\\data\\log\\");
  EXPECT_EQ(c.mode, 0);
  EXPECT_EQ(c.logdir, "C:\\data\\log\\");
  EXPECT_EQ(c.nameprefix, "QV_PAVOKE");
  EXPECT_EQ(c.pubkey, settings::kLogPublicKey);
  EXPECT_EQ(c.pubkey.size(), 128u);
  EXPECT_EQ(c.compress_mode, 0);
  EXPECT_EQ(c.compress_level, 3);
  EXPECT_EQ(c.cachedir, "");
  EXPECT_EQ(c.cache_days, 0);
}

}  // namespace
}  // namespace pavoke::app
