// Finding where the whole blocks of a log file end, so that a block torn by a crash or a
// short write can be cut back before the file is appended to.
#pragma once

#include <cstdint>

#include "log/comm/file_io.h"

namespace kesk::qlog {

// Where the torn last block of `file` (`size` bytes) starts, or `size` when there is none.
// A torn block is a block's start, after the last whole block, whose rest runs past the end.
// Blocks are followed by their lengths; past a damaged stretch the next whole block is
// searched for byte by byte, so damage in the middle keeps what follows it. Moves the
// file's position.
int64_t TornTailStart(comm::LogFile& file, int64_t size);

}  // namespace kesk::qlog
