/*
 * Tests the window in which log lines are compressed, enciphered and kept until a flush, for both
 * compressors, and the mapped file that can hold it. Lines go in through Write, Flush hands out a
 * finished block, and a separate decoder turns it back into text with the development private key.
 * A crash is played by dropping a buffer without a flush and building another over the same
 * memory, whose constructor takes up the block it finds. That makes the memory's content before
 * construction part of each test's setup. The header is 73 bytes long, the payload follows, and
 * one end byte closes a block.
 */
#include <gtest/gtest.h>

#include "testing/raw_deflate.h"
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "log/detail/write_steps.h"
#include "log/log_zlib_buffer.h"
#include "log/log_zstd_buffer.h"
#include "log/tests/capture.h"
#include "testing/test_support.h"
#include "tools/qlog_decode/qlog_decoder.h"

namespace kesk::qlog {
namespace {

constexpr size_t kWindow = 153600;

// Fixed hours in place of the clock, so that the begin and end hours stored in a block can be told
// apart.
int Hour13() { return 13; }
int Hour14() { return 14; }

std::string Bytes(const comm::AutoBuffer& out) {
  return std::string(reinterpret_cast<const char*>(out.Ptr()), out.Length());
}

pavoke::qlog_decode::DecodeResult Decode(const std::string& bytes) {
  return pavoke::qlog_decode::DecodeLog(bytes, testing::DevPrivateKey());
}

enum class Kind { kZlib, kZstd };

// The buffer works directly in `memory`, which must outlive it. Whatever lies there already is
// examined as a possible leftover block, so a clean start needs zeroed memory.
std::unique_ptr<LogBaseBuffer> MakeBuffer(Kind kind, std::vector<uint8_t>& memory,
                                          const char* pubkey, LogCrypt::HourFunc hour = Hour13) {
  if (kind == Kind::kZlib) {
    return std::make_unique<LogZlibBuffer>(memory.data(), memory.size(), true, pubkey, hour);
  }
  return std::make_unique<LogZstdBuffer>(memory.data(), memory.size(), true, pubkey, 6, hour);
}

class LogBufferTest : public ::testing::TestWithParam<Kind> {
 protected:
  std::vector<uint8_t> memory_ = std::vector<uint8_t>(kWindow, 0);
  std::string key_ = testing::DevPublicKey();
};

TEST_P(LogBufferTest, LinesRoundTripThroughTheIndependentDecoder) {
  auto buffer = MakeBuffer(GetParam(), memory_, key_.c_str());
  const std::vector<std::string> lines = {"first line\n", "second line, a bit longer\n",
                                          std::string(1000, 'x') + "\n", "last\n"};
  for (const auto& line : lines) ASSERT_TRUE(buffer->Write(line.data(), line.size()));
  // Payload is enciphered in groups of eight bytes, and what does not fill a group stays plain at
  // the end: a payload of 21 bytes would leave a tail of 5.
  EXPECT_EQ(buffer->PlainTailLength(), LogCrypt::PayloadLength(memory_.data(), kWindow) % 8);
  comm::AutoBuffer out(128);
  buffer->Flush(out);
  const auto result = Decode(Bytes(out));
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  ASSERT_EQ(result.blocks.size(), 1u);
  EXPECT_TRUE(result.blocks[0].key_agreed);
  EXPECT_EQ(result.blocks[0].magic, GetParam() == Kind::kZlib ? 7 : 12);
  EXPECT_EQ(result.Text(), lines[0] + lines[1] + lines[2] + lines[3]);
  // Flushing empties the window completely.
  EXPECT_EQ(buffer->GetData().Length(), 0u);
  // A leftover header would be salvaged as a block by the next buffer built here.
  EXPECT_TRUE(std::all_of(memory_.begin(), memory_.end(), [](uint8_t b) { return b == 0; }));
}

TEST_P(LogBufferTest, EachBlockGetsAFreshHeaderAndTheNextSequenceNumber) {
  auto buffer = MakeBuffer(GetParam(), memory_, key_.c_str());
  comm::AutoBuffer first(128), second(128);
  ASSERT_TRUE(buffer->Write("a\n", 2));
  buffer->Flush(first);
  ASSERT_TRUE(buffer->Write("b\n", 2));
  buffer->Flush(second);
  const auto a = Decode(Bytes(first));
  const auto b = Decode(Bytes(second));
  ASSERT_EQ(a.blocks.size(), 1u);
  ASSERT_EQ(b.blocks.size(), 1u);
  // Numbers run from 1 to 65535 and skip 0: after 9 comes 10, and 65535 % 65535 + 1 gives 1.
  EXPECT_EQ(b.blocks[0].seq, static_cast<uint16_t>(a.blocks[0].seq % 65535 + 1));
  EXPECT_EQ(b.Text(), "b\n");
}

TEST_P(LogBufferTest, FlushOfAnEmptyOrHeaderOnlyWindowHandsOutNothing) {
  auto buffer = MakeBuffer(GetParam(), memory_, key_.c_str());
  comm::AutoBuffer out(128);
  buffer->Flush(out);
  EXPECT_EQ(out.Length(), 0u);
  // A header without payload, as a block whose first line failed would leave.
  LogCrypt crypt(nullptr, Hour13);
  // Writes a header with a payload count of zero, which the new buffer does take up, as its length
  // of 73 shows. The flush then has no payload to hand out and just clears the window.
  crypt.StartHeader(memory_.data(), true, 9);
  auto over_header = MakeBuffer(GetParam(), memory_, key_.c_str());
  EXPECT_EQ(over_header->GetData().Length(), 73u);
  over_header->Flush(out);
  EXPECT_EQ(out.Length(), 0u);
  EXPECT_EQ(memory_[0], 0);
}

TEST_P(LogBufferTest, SalvagedBlockKeepsItsKeyAndBeginHourAndTakesTheNewEndHour) {
  const std::vector<std::string> lines = {"before the crash 1\n", "before the crash 2\n"};
  {
    auto crashed = MakeBuffer(GetParam(), memory_, key_.c_str(), Hour13);
    for (const auto& line : lines) ASSERT_TRUE(crashed->Write(line.data(), line.size()));
  }  // no flush: the process "died" with the block in the window
  // Read before the second buffer exists, to show that it takes up the same number of bytes.
  const uint32_t payload = LogCrypt::PayloadLength(memory_.data(), kWindow);
  auto restarted = MakeBuffer(GetParam(), memory_, key_.c_str(), Hour14);
  EXPECT_EQ(restarted->GetData().Length(), 73u + payload);
  comm::AutoBuffer out(128);
  restarted->Flush(out);
  // 73 bytes of header, the payload and the end byte written by the flush. The payload is not
  // compressed or enciphered again.
  ASSERT_EQ(out.Length(), 74u + payload);
  const auto result = Decode(Bytes(out));
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  ASSERT_EQ(result.blocks.size(), 1u);
  EXPECT_EQ(result.blocks[0].begin_hour, 13);
  EXPECT_EQ(result.blocks[0].end_hour, 14);
  EXPECT_EQ(result.Text(), lines[0] + lines[1]);
}

// The crash memory as a process ending at the append's kill point leaves it.
std::vector<uint8_t>* g_stored_window = nullptr;
// The step hook is a plain function without a context argument, so the window to copy and the copy
// itself are globals.
std::vector<uint8_t> g_window_at_store;

void KeepWindowAtStore(WriteStep step, const std::string&, const void*, size_t) {
  // Keeps the state at the first such step; later ones are ignored until the copy is cleared.
  if (step == WriteStep::kAppendStored && g_window_at_store.empty()) {
    g_window_at_store = *g_stored_window;
  }
}

TEST_P(LogBufferTest, AnAppendCutShortIsSalvagedAsTheLinesBeforeIt) {
  const std::vector<std::string> lines = {"first line of the block\n", "the second, plain tail\n"};
  // Ended between the stores, and inside the count's own store (a carry half made).
  for (const bool torn_count : {false, true}) {
    // The journal lies right behind the window in one vector, so the single copy made in the hook
    // holds both as they were at the same moment.
    std::vector<uint8_t> memory(kWindow + LogBaseBuffer::kAppendJournalLength, 0);
    uint8_t* journal = memory.data() + kWindow;
    {
      auto crashed = MakeBuffer(GetParam(), memory, key_.c_str());
      crashed->SetAppendJournal(journal);
      for (const auto& line : lines) ASSERT_TRUE(crashed->Write(line.data(), line.size()));
      // A plain tail belongs to lines already counted, and the next append overwrites it when it
      // fills and enciphers the group. Without a tail the test would not show that those bytes are
      // restored.
      ASSERT_NE(crashed->PlainTailLength(), 0u);
      g_stored_window = &memory;
      g_window_at_store.clear();
      // Installed around the third write alone, so the copy cannot come from the first two lines.
      SetWriteStepHook(KeepWindowAtStore);
      const std::string third = "the third line, never counted\n";
      ASSERT_TRUE(crashed->Write(third.data(), third.size()));
      SetWriteStepHook(nullptr);
      ASSERT_FALSE(g_window_at_store.empty());
      // Changes one bit of the payload count in the header, so the count in the window can no
      // longer be relied on and must come back from the journal.
      if (torn_count) g_window_at_store[6] ^= 1;
    }
    std::vector<uint8_t> left = g_window_at_store;
    // Must run before a buffer is built over the memory, because the constructor reads the payload
    // count to find where the block ends.
    LogBaseBuffer::RepairTornAppend(left.data(), kWindow, left.data() + kWindow);
    EXPECT_EQ(left[kWindow], 0) << "the journal is disarmed";
    auto restarted = MakeBuffer(GetParam(), left, key_.c_str());
    comm::AutoBuffer out(128);
    restarted->Flush(out);
    const auto result = Decode(Bytes(out));
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    EXPECT_EQ(result.Text(), lines[0] + lines[1]) << torn_count;
  }
}

TEST_P(LogBufferTest, NothingIsSalvagedFromForeignOrTooShortWindows) {
  // Values outside the magics in use here, 6 to 13, are not taken for a block even though a length
  // stands in the header.
  for (uint8_t magic : {0, 5, 14}) {
    memory_[0] = magic;
    memory_[5] = 10;
    auto buffer = MakeBuffer(GetParam(), memory_, key_.c_str());
    EXPECT_EQ(buffer->GetData().Length(), 0u) << int(magic);
  }
  // One byte less than a header, so the valid magic in front does not help.
  std::vector<uint8_t> small(72, 0);
  small[0] = 9;
  auto buffer = MakeBuffer(GetParam(), small, key_.c_str());
  EXPECT_EQ(buffer->GetData().Length(), 0u);
}

TEST_P(LogBufferTest, SalvagedLengthWithoutRoomForTheEndIsDropped) {
  LogCrypt crypt(nullptr, Hour13);
  const struct {
    uint32_t payload;
    bool kept;
  } cases[] = {{kWindow - 74, true}, {kWindow - 73, false}, {0xFFFFFFF0u, false}};
  for (const auto& c : cases) {
    // Clears what the previous case left; the payload count is added to, not set, so it has to
    // start from zero.
    std::fill(memory_.begin(), memory_.end(), 0);
    crypt.StartHeader(memory_.data(), true, 9);
    LogCrypt::AddPayloadLength(memory_.data(), c.payload);
    auto buffer = MakeBuffer(GetParam(), memory_, key_.c_str());
    EXPECT_EQ(buffer->GetData().Length(), c.kept ? 73u + c.payload : 0u) << c.payload;
    EXPECT_EQ(buffer->DroppedSalvageLength(), c.kept ? 0u : c.payload) << c.payload;
    comm::AutoBuffer out(128);
    buffer->Flush(out);
    EXPECT_EQ(out.Length(), c.kept ? kWindow : 0u) << c.payload;
  }
}

// A key that cannot be used does not fail the buffer: it goes on without enciphering and says so
// through a different magic, which the decoder needs to choose how to read the block.
TEST_P(LogBufferTest, MagicsFollowCompressorAndKey) {
  const bool zlib = GetParam() == Kind::kZlib;
  const struct {
    const char* key;
    uint8_t sync;
    uint8_t async;
  } cases[] = {{key_.c_str(), uint8_t(zlib ? 6 : 10), uint8_t(zlib ? 7 : 12)},
               {"not a key", uint8_t(zlib ? 8 : 11), uint8_t(zlib ? 9 : 13)}};
  for (const auto& c : cases) {
    auto buffer = MakeBuffer(GetParam(), memory_, c.key);
    comm::AutoBuffer sync(128);
    // This form writes a complete block of its own into the given buffer, with the text
    // uncompressed and plain behind the header, as the check of the five bytes at 73 shows.
    ASSERT_TRUE(buffer->Write("note\n", 5, sync));
    EXPECT_EQ(sync.Ptr()[0], c.sync);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sync.Ptr()) + 73, 5), "note\n");
    EXPECT_FALSE(buffer->Write(nullptr, 5, sync));
    EXPECT_FALSE(buffer->Write("x", 0, sync));
    ASSERT_TRUE(buffer->Write("line\n", 5));
    EXPECT_EQ(memory_[0], c.async);
    comm::AutoBuffer out(128);
    // Besides giving the bytes to decode, this empties the shared memory, so the next case's
    // buffer finds nothing to salvage.
    buffer->Flush(out);
    const auto result = Decode(Bytes(sync) + Bytes(out));
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    EXPECT_EQ(result.Text(), "note\nline\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Compressors, LogBufferTest, ::testing::Values(Kind::kZlib, Kind::kZstd),
                         [](const auto& info) {
                           return info.param == Kind::kZlib ? "Zlib" : "Zstd";
                         });

TEST(LogZlibBuffer, GroupsStayAlignedAndTheTailStaysPlain) {
  std::vector<uint8_t> memory(kWindow, 0);
  const std::string key = testing::DevPublicKey();
  LogZlibBuffer buffer(memory.data(), memory.size(), true, key.c_str(), Hour13);
  std::vector<std::string> lines;
  bool saw_tail = false;
  for (int i = 0; i < 40; ++i) {
    // The growing run of dots varies the length of the stream, so that tails of different lengths
    // occur.
    lines.push_back("line number " + std::to_string(i) + std::string(i, '.') + "\n");
    ASSERT_TRUE(buffer.Write(lines.back().data(), lines.back().size()));
    // The expected stream is compressed again from the first line on, since the window holds one
    // continuing stream and not a separate one for each line.
    const std::string plain = pavoke::testing::SyncFlushedDeflate(lines);
    const uint32_t payload = LogCrypt::PayloadLength(memory.data(), memory.size());
    ASSERT_EQ(payload, plain.size());
    const size_t tail = buffer.PlainTailLength();
    ASSERT_EQ(tail, plain.size() % 8);
    saw_tail = saw_tail || tail == 3;
    // The tail lies plain in the window; everything before it deciphers to the stream.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(memory.data()) + 73 + payload - tail, tail),
              plain.substr(plain.size() - tail));
    uint32_t tea[4];
    ASSERT_TRUE(
        pavoke::qlog_decode::AgreeBlockKey(testing::DevPrivateKey(), memory.data() + 9, tea));
    // Deciphering works in place, so it is done on a copy; in the window itself it would spoil the
    // block for the next append.
    std::vector<uint8_t> groups(memory.data() + 73, memory.data() + 73 + payload);
    pavoke::qlog_decode::DecipherPayload(groups.data(), groups.size(), tea);
    // The copy includes the plain tail, so equality also shows that deciphering leaves the
    // incomplete last group alone.
    ASSERT_EQ(std::string(groups.begin(), groups.end()), plain);
    // Sync-flushed after every line and never finished.
    ASSERT_EQ(plain.substr(plain.size() - 4), std::string("\0\0\xff\xff", 4));
  }
  EXPECT_TRUE(saw_tail);
}

TEST(CrashBufferFile, IsCreatedOrExtendedToTheWindowAndKeepsItsBytes) {
  pavoke::testing::TempDir dir;
  // The logger's code gets the path in its own form, while the file sizes below are read through
  // dir.path().
  const std::string path = testing::LogPath(dir) + "/QV_PAVOKE.mmap3";
  comm::MappedFile mapping;
  // A null path, an empty path and a size of zero are refused, and the mapping can still be used
  // for the successful open that follows.
  EXPECT_FALSE(OpenMmapFile(nullptr, kWindow, mapping));
  EXPECT_FALSE(OpenMmapFile("", kWindow, mapping));
  EXPECT_FALSE(OpenMmapFile(path.c_str(), 0, mapping));
  ASSERT_TRUE(OpenMmapFile(path.c_str(), kWindow, mapping));
  ASSERT_EQ(mapping.size(), kWindow);
  EXPECT_EQ(mapping.data()[kWindow - 1], 0);
  memcpy(mapping.data() + 100, "kept", 4);
  CloseMmapFile(mapping);
  EXPECT_FALSE(mapping.is_open());
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "QV_PAVOKE.mmap3"), kWindow);
  // Opening a file that already has the full size must not clear it, or a block left by a crash
  // would be lost.
  ASSERT_TRUE(OpenMmapFile(path.c_str(), kWindow, mapping));
  EXPECT_EQ(memcmp(mapping.data() + 100, "kept", 4), 0);
  CloseMmapFile(mapping);

  // A shorter file left by someone else is extended, never written past.
  const std::string short_path = testing::LogPath(dir) + "/short.mmap3";
  pavoke::testing::WriteFile(dir.path() / "short.mmap3", std::string(1000, 'q'));
  ASSERT_TRUE(OpenMmapFile(short_path.c_str(), kWindow, mapping));
  ASSERT_EQ(mapping.size(), kWindow);
  // Byte 999 is the last one the short file had and byte 1000 the first one added, which reads as
  // zero. The write to the window's last byte then shows that the extended part is really backed
  // by the file.
  EXPECT_EQ(mapping.data()[999], 'q');
  EXPECT_EQ(mapping.data()[1000], 0);
  mapping.data()[kWindow - 1] = 1;
  CloseMmapFile(mapping);
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "short.mmap3"), kWindow);
}

}  // namespace
}  // namespace kesk::qlog
