// Named points between the store's writes to its files, for crash trials: a hook set by a
// trial program sees every point as it is passed (and may end the process there). Without
// a hook each point costs one load of a null pointer.
#pragma once

#include <cstdint>

namespace pavoke::qvkv {

enum class WriteStep : uint8_t {
  kOpenMapped,          // construction: data file mapped, store lock not yet taken
  kAppendPlain,         // record written in clear into the mapping
  kAppendEncrypted,     // record encrypted in place
  kSizeWord,            // data file's size word updated (appends, recoveries)
  kMetaCrc,             // meta CRC updated, meta size not yet
  kAppendDone,          // meta size updated
  kGrowFilled,          // growth: half the new space written
  kGrowMapped,          // growth: file remapped at its new size
  kRewriteJournal,      // new region written to the journal, not yet flushed
  kRewriteJournalSync,  // journal flushed
  kRewriteSequence,     // meta sequence raised: others will reload
  kRewriteRegionHalf,   // half of the new region copied over the old
  kRewriteRegion,       // whole new region in place
  kRewriteMetaIv,       // meta IV and version written, sizes and CRC not yet
  kRewriteMeta,         // whole meta record written
  kRewriteFlushed,      // data and meta flushed
  kRewriteDone,         // journal removed
  kResetAside,          // undecodable files copied aside, store not yet reset
  kCount
};

const char* writeStepName(WriteStep step);

using WriteStepHook = void (*)(WriteStep step);
void setWriteStepHook(WriteStepHook hook);

namespace detail {
extern WriteStepHook g_writeStepHook;
}

inline void passWriteStep(WriteStep step) {
  if (WriteStepHook hook = detail::g_writeStepHook) hook(step);
}

}  // namespace pavoke::qvkv
