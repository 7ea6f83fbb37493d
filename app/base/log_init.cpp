/*
 * Fills the appender's configuration from the given folder and fixed values; it opens nothing
 * itself, as InitLogIn passes the result to qlog_open.
 */
#include "app/base/log_init.h"

#include <utility>

#include "generated/settings.h"

namespace pavoke::app {

kesk::qlog::LogConfig MakeLogConfig(std::string log_folder_utf8) {
  kesk::qlog::LogConfig config;
  config.mode = 0;
  config.logdir = std::move(log_folder_utf8);
  config.nameprefix = "QV_PAVOKE";
  config.pubkey = settings::kLogPublicKey;
  config.compress_mode = 0;
  config.compress_level = 3;
  config.cachedir.clear();
  config.cache_days = 0;
  return config;
}

}  // namespace pavoke::app
