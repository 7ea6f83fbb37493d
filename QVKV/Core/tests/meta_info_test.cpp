/*
 * Pins the byte layout of the MetaInfo record, since files already written depend on it. Each
 * version fills in more fields than the one before, and the fields it lacks are expected as zeros.
 * The partial writers are checked apart, for touching nothing but their own bytes.
 */
#include "QVKV/Core/MetaInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace pavoke::qvkv {
namespace {

std::string hexOf(const uint8_t* p, size_t n) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out.push_back(kHex[p[i] >> 4]);
    out.push_back(kHex[p[i] & 15]);
  }
  return out;
}

TEST(MetaInfo, RecordsOfEachVersionAreByteExactAndReadBack) {
  struct Case {
    uint32_t version;
    const char* hex;  // the 40 bytes before the reserved words
  } cases[] = {
      {0,
       "00000000"
       "00000000"
       "00000000"
       "00000000000000000000000000000000"
       "00000000"
       "00000000"
       "00000000"},
      {1,
       "78563412"
       "01000000"
       "05000000"
       "00000000000000000000000000000000"
       "00000000"
       "00000000"
       "00000000"},
      {2,
       "78563412"
       "02000000"
       "05000000"
       "000102030405060708090a0b0c0d0e0f"
       "00000000"
       "00000000"
       "00000000"},
      {3,
       "78563412"
       "03000000"
       "05000000"
       "000102030405060708090a0b0c0d0e0f"
       "22010000"
       "04000000"
       "efbeadde"},
  };
  for (const Case& c : cases) {
    MetaInfo meta;
    meta.m_version = c.version;
    if (c.version >= 1) {
      // Numbers are stored lowest byte first, so 0x12345678 appears as 78563412 in the hex text.
      meta.m_crcDigest = 0x12345678;
      meta.m_sequence = 5;
    }
    if (c.version >= 2) {
      for (int i = 0; i < 16; ++i) meta.m_iv[i] = static_cast<uint8_t>(i);
    }
    if (c.version >= 3) {
      meta.actualSize = 0x122;
      meta.lastActualSize = 4;
      meta.lastActualCRC = 0xDEADBEEF;
    }
    // The last reserved word sits at 40 + 15 * 4 = 100, so the record must be carried through to
    // its end at byte 104.
    meta.reserved[15] = 0x01020304;
    uint8_t bytes[MetaInfo::kSize];
    meta.write(bytes);
    EXPECT_EQ(hexOf(bytes, 40), c.hex) << c.version;
    EXPECT_EQ(hexOf(bytes + 40, 60), std::string(120, '0'));
    EXPECT_EQ(hexOf(bytes + 100, 4), "04030201");

    // Comparing a second write with the first covers every stored field without naming each one.
    MetaInfo back;
    back.read(bytes);
    uint8_t again[MetaInfo::kSize];
    back.write(again);
    EXPECT_EQ(hexOf(again, MetaInfo::kSize), hexOf(bytes, MetaInfo::kSize));
  }
}

TEST(MetaInfo, AnAppendTouchesOnlyTheCrcAndTheActualSize) {
  MetaInfo meta;
  meta.m_crcDigest = 0xAABBCCDD;
  meta.actualSize = 0x1000;
  uint8_t bytes[MetaInfo::kSize];
  // The filler makes any stray write visible: only bytes 0 to 3 and 28 to 31 may differ from 0x77.
  memset(bytes, 0x77, sizeof(bytes));
  meta.writeCrc(bytes);
  meta.writeActualSize(bytes);
  EXPECT_EQ(hexOf(bytes, 8), "ddccbbaa77777777");
  EXPECT_EQ(hexOf(bytes + 24, 12),
            "7777777700100000"
            "77777777");
}

}  // namespace
}  // namespace pavoke::qvkv
