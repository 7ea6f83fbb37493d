/*
 * Pins down the byte format and the error behaviour of the coded streams, the pair encoder and
 * KVBuffer. The varint tests write a value, compare bytes and computed size, and read it back. The
 * error tests compare exception types and exact message texts, so rewording a message in the
 * streams breaks them. The rest check cursor movement, one complete encoded record, and which
 * buffers own their bytes.
 */
#include "QVKV/Core/CodedStream.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "QVKV/Core/KVBuffer.h"
#include "QVKV/Core/MiniPBCoder.h"

namespace pavoke::qvkv {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes put32(uint32_t v) {
  // Five bytes are the most a 32-bit varint takes, at 7 bits each; the vector is then cut to what
  // was written.
  Bytes out(5);
  CodedWriter w(out.data(), out.size());
  w.putVarint32(v);
  out.resize(w.position());
  return out;
}

Bytes put64(uint64_t v) {
  // Nine bytes carry 63 bits, so a value with bit 63 set needs a tenth.
  Bytes out(10);
  CodedWriter w(out.data(), out.size());
  w.putVarint64(v);
  out.resize(w.position());
  return out;
}

TEST(Varint, EncodingsAtEveryWidthBoundary) {
  struct Case {
    uint64_t value;
    Bytes bytes;
  } cases32[] = {
      {0, {0x00}},
      {0x7F, {0x7F}},
      {0x80, {0x80, 0x01}},
      {0x3FFF, {0xFF, 0x7F}},
      {0x4000, {0x80, 0x80, 0x01}},
      {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
      {0x200000, {0x80, 0x80, 0x80, 0x01}},
      {0x00FFFFFF, {0xFF, 0xFF, 0xFF, 0x07}},
      {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
      {0x10000000, {0x80, 0x80, 0x80, 0x80, 0x01}},
      {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
  };
  // Each byte holds 7 bits, lowest first, with the top bit set when more follow: 0x80 has seven
  // zero low bits, giving 0x80, then 0x01.
  for (const Case& c : cases32) {
    EXPECT_EQ(put32(static_cast<uint32_t>(c.value)), c.bytes) << c.value;
    EXPECT_EQ(varint32Size(static_cast<uint32_t>(c.value)), c.bytes.size()) << c.value;
    CodedReader r(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(static_cast<uint32_t>(r.getVarint32()), c.value);
    EXPECT_EQ(r.position(), c.bytes.size());
  }
  // varint64 widths: one more byte every 7 bits, 10 from 2^63.
  for (int bits = 0; bits <= 64; ++bits) {
    // A shift by 64 is undefined for a 64-bit type, so the all-ones value is written out for that
    // round.
    const uint64_t below = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    // Rounds up bits / 7: 7 gives 1, 8 gives 2, 64 gives 10. Zero is set apart because the formula
    // gives 0, yet the value 0 takes one byte.
    const size_t expected = bits == 0 ? 1 : static_cast<size_t>((bits + 6) / 7);
    EXPECT_EQ(put64(below).size(), expected) << bits;
    EXPECT_EQ(varint64Size(below), expected) << bits;
    CodedReader r(put64(below).data(), put64(below).size());
    Bytes bytes = put64(below);
    CodedReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(static_cast<uint64_t>(reader.getVarint64()), below);
  }
  EXPECT_EQ(put64(uint64_t{1} << 63).size(), 10u);
}

TEST(Varint, Varint32OfALongVarintKeepsTheLowBitsAndConsumesAll) {
  const uint64_t big = 0xFEDCBA9876543210ull;
  Bytes bytes = put64(big);
  ASSERT_EQ(bytes.size(), 10u);
  CodedReader r(bytes.data(), bytes.size());
  EXPECT_EQ(static_cast<uint32_t>(r.getVarint32()), 0x76543210u);
  // All ten bytes must be consumed, or the next read would start inside this varint.
  EXPECT_EQ(r.position(), 10u);
  // 2^32 reads as 0 through the 32-bit reader.
  Bytes pow32 = put64(uint64_t{1} << 32);
  CodedReader r2(pow32.data(), pow32.size());
  EXPECT_FALSE(r2.getBoolean());
}

// Runs fn and returns the text of what it threw. A wrong type is reported but the text still comes
// back, so the caller's comparison runs too; if nothing is thrown, the result is empty.
template <typename Fn>
std::string errorOf(Fn&& fn, const char* expectedType) {
  try {
    fn();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(expectedType, "range") << e.what();
    return e.what();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(expectedType, "argument") << e.what();
    return e.what();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "unexpected " << e.what();
    return e.what();
  }
  ADD_FAILURE() << "nothing thrown";
  return {};
}

TEST(CodedStreams, ErrorTexts) {
  uint8_t five[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(errorOf(
                [&] {
                  CodedReader r(five, 5);
                  // Five reads succeed and the sixth fails, with the position still at 5.
                  for (int i = 0; i < 6; ++i) r.getByte();
                },
                "range"),
            "reach end, m_position: 5, m_size: 5");

  uint8_t malformed32[10];
  memset(malformed32, 0xFF, sizeof(malformed32));
  // With 0xFF the continuation bit stays set, so ten bytes in a row are malformed. The same bytes
  // cut to 3 run out first and give a range error instead.
  EXPECT_EQ(errorOf([&] { CodedReader(malformed32, 10).getVarint32(); }, "argument"),
            "InvalidProtocolBuffer malformed varint32");
  EXPECT_EQ(errorOf([&] { CodedReader(malformed32, 10).getVarint64(); }, "argument"),
            "InvalidProtocolBuffer malformedInt64");
  EXPECT_EQ(errorOf([&] { CodedReader(malformed32, 3).getVarint32(); }, "range"),
            "reach end, m_position: 3, m_size: 3");

  EXPECT_EQ(errorOf(
                [&] {
                  CodedReader r(five, 5);
                  r.skip(2);
                  // After skipping 2 of 5 bytes only 3 are left, so 4 is too many.
                  r.skip(4);
                },
                "range"),
            "OutOfSpace");

  uint8_t out[10];
  EXPECT_EQ(errorOf(
                [&] {
                  CodedWriter w(out, 2);
                  w.putByte(1);
                  w.putByte(2);
                  w.putByte(3);
                },
                "range"),
            "m_position: 2 m_size: 2");
  // The value needs 5 bytes; three are written before the fourth fails, so the position in the
  // text is 3.
  EXPECT_EQ(errorOf([&] { CodedWriter(out, 3).putVarint32(0xFFFFFFFF); }, "range"),
            "m_position: 3 m_size: 3");
  {
    CodedWriter w(out, 10);
    // Leaves 3 bytes: the length takes index 7, and the 3 value bytes no longer fit in the 2 after
    // it.
    w.skip(7);
    uint8_t three[3] = {9, 9, 9};
    KVBuffer value(three, 3, KVBuffer::Mode::kView);
    EXPECT_EQ(errorOf([&] { w.putBytes(value); }, "range"),
              "m_position: 8, numberOfBytes: 3, m_size: 10");
    EXPECT_EQ(out[7], 3);  // the length went out first
  }
  EXPECT_EQ(errorOf(
                [&] {
                  CodedWriter w(out, 10);
                  w.skip(11);
                },
                "range"),
            "OutOfSpace");
  // The length byte takes one of the 4 bytes, leaving 3 for four characters.
  EXPECT_EQ(errorOf([&] { CodedWriter(out, 4).putText("abcd"); }, "range"),
            "m_position: 1, numberOfBytes: 4, m_size: 4");
}

TEST(CodedStreams, WriterRemainingAndCursor) {
  uint8_t out[8];
  CodedWriter w(out, 8);
  w.putBoolean(true);
  w.putBoolean(false);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(w.remaining(), 6u);
  EXPECT_EQ(w.cursor(), out + 2);
  EXPECT_THROW(w.skip(7), std::out_of_range);
  // The failed skip does not leave the cursor where it was: 6 bytes remained before it and none do
  // after.
  EXPECT_EQ(w.remaining(), 0u);
}

TEST(MiniPBCoder, EncodesTheUinRecord) {
  uint8_t zero = 0;
  MiniPBCoder::Pairs pairs;
  pairs.emplace_back("uin", KVBuffer(&zero, 1, KVBuffer::Mode::kView));
  pairs.emplace_back("", KVBuffer(&zero, 1, KVBuffer::Mode::kView));  // left out
  KVBuffer encoded = MiniPBCoder::encodeDataWithObject(pairs);
  // 6 is the length of what follows: key length 3, "uin", value length 1 and the zero byte.
  EXPECT_EQ(Bytes(encoded.data(), encoded.data() + encoded.length()),
            (Bytes{0x06, 0x03, 0x75, 0x69, 0x6E, 0x01, 0x00}));
}

TEST(KVBuffer, FormsAndMoves) {
  // 16 bytes is the largest size held inside the object; 17 goes to the heap.
  KVBuffer small(16);
  EXPECT_TRUE(small.isInline());
  KVBuffer big(17);
  EXPECT_FALSE(big.isInline());
  const char text[] = "hello";
  KVBuffer copy(text, 5, KVBuffer::Mode::kCopy);
  KVBuffer view(text, 5, KVBuffer::Mode::kView);
  EXPECT_TRUE(copy.isInline());
  EXPECT_NE(copy.data(), reinterpret_cast<const uint8_t*>(text));
  EXPECT_EQ(view.data(), reinterpret_cast<const uint8_t*>(text));
  KVBuffer moved(std::move(copy));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(moved.data()), moved.length()), "hello");
  // The moved-from buffer must read as empty, so that the bytes have one owner.
  EXPECT_EQ(copy.length(), 0u);
  // Hands the heap block to the caller, who now owns it, and leaves the buffer empty.
  HeapBlock block = big.releaseHeap();
  EXPECT_TRUE(block);
  EXPECT_EQ(big.length(), 0u);
}

}  // namespace
}  // namespace pavoke::qvkv
