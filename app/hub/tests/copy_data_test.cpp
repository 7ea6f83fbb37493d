/*
 * Runs CheckCopyData over a table of command, pointer and size, and compares the verdict and the
 * payload view with what each row expects. The rows cover the size limit from both sides, null
 * data with and without a size, and command numbers that are not known.
 */
#include "app/hub/copy_data.h"

#include <gtest/gtest.h>

namespace pavoke::app {
namespace {

TEST(CheckCopyData, RefusesWhatCannotBeReadSafely) {
  // One byte longer than the limit, so the oversized row still points at real storage of the size
  // it claims.
  static const char bytes[kMaxCopyDataBytes + 1] = {1, 2, 3};
  struct Case {
    uint64_t command;
    const void* data;
    size_t size;
    CopyDataVerdict want;
    size_t payload;
  } cases[] = {
      {kCopyDataShowMenu, bytes, 3, CopyDataVerdict::kAccepted, 3},
      {kCopyDataCloudCandidateReport, bytes, kMaxCopyDataBytes, CopyDataVerdict::kAccepted,
       kMaxCopyDataBytes},
      {kCopyDataKeyboardActiveReport, bytes, kMaxCopyDataBytes + 1,
       CopyDataVerdict::kOversizedPayload, 0},
      {kCopyDataCandidateClickReport, nullptr, 5, CopyDataVerdict::kNullPayload, 0},
      // No bytes is an empty message.
      {kCopyDataShowMenu, bytes, 0, CopyDataVerdict::kAccepted, 0},
      {kCopyDataCandidateClickReport, nullptr, 0, CopyDataVerdict::kAccepted, 0},
      // The peer-handle command carries nothing and reads nothing.
      {kCopyDataPeerHandle, nullptr, 0, CopyDataVerdict::kAccepted, 0},
      {kCopyDataPeerHandle, nullptr, 99, CopyDataVerdict::kAccepted, 0},
      {5, bytes, 3, CopyDataVerdict::kUnknownCommand, 0},
      {7, nullptr, 0, CopyDataVerdict::kUnknownCommand, 0},
      {~0ull, bytes, 3, CopyDataVerdict::kUnknownCommand, 0},
  };
  for (const Case& c : cases) {
    const CheckedCopyData got = CheckCopyData(c.command, c.data, c.size);
    EXPECT_EQ(got.verdict, c.want) << c.command << " " << c.size;
    EXPECT_EQ(got.payload.size(), c.payload) << c.command << " " << c.size;
    // Equal pointers show the payload refers to the caller's bytes, not a copy; for an empty
    // payload only the size is checked.
    if (c.payload > 0) {
      EXPECT_EQ(got.payload.data(), static_cast<const char*>(c.data));
    }
  }
}

}  // namespace
}  // namespace pavoke::app
