// Start-up and shut-down of the companion's logger.
#pragma once

#include <string>

#include "log/qlog.h"

namespace pavoke::app {

// The appender's configuration for the given log folder (UTF-8): asynchronous, file prefix
// "QV_PAVOKE", the log public key, zlib, no cache folder.
kesk::qlog::LogConfig MakeLogConfig(std::string log_folder_utf8);

// Start-up: opens the logger in the data folder's "log\" with InitLogIn. When the data
// folder is unknown nothing is opened, and WriteLog writes nothing for the whole run.
void InitLog();

// Creates `log_folder` when missing, sets the file limits (30,000,000 bytes, two days), opens
// the appender, sets the level Info and starts the flush thread, which makes WriteLog write.
// When the thread cannot be started, WriteLog writes nothing for the rest of the run. False,
// with nothing opened or created, for a folder that is not absolute ("X:\..." or "\\host\...").
bool InitLogIn(const std::u16string& log_folder);

// Shut-down step 4: asks the flush thread to stop and waits for it. WriteLog keeps treating
// the logger as set up; the appender is closed next (kesk::qlog::qlog_close).
void StopLogFlushThread();

}  // namespace pavoke::app
