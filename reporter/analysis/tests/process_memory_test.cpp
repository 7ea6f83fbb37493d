#include "reporter/analysis/process_memory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/crash/block/crash_block.h"
#include "reporter/analysis/tests/fake_process.h"

namespace pavoke::reporter {
namespace {

using ::testing::HasSubstr;

constexpr uint64_t kPeb = 0x7000;
constexpr uint64_t kLdr = 0x8000;
constexpr uint64_t kHead = kLdr + 0x10;

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// An x64 loader entry at `at` with its names behind it.
void MapEntry(FakeProcess& p, uint64_t at, uint64_t next, uint64_t base, uint32_t size,
              std::u16string_view full, std::u16string_view name) {
  std::vector<uint8_t> entry(0x68, 0);
  auto put = [&](size_t off, auto v) { std::memcpy(entry.data() + off, &v, sizeof v); };
  put(0x00, next);
  put(0x30, base);
  put(0x40, size);
  put(0x48, static_cast<uint16_t>(full.size() * 2));
  put(0x50, at + 0x100);
  put(0x58, static_cast<uint16_t>(name.size() * 2));
  put(0x60, at + 0x400);
  p.Map(at, entry);
  p.MapText(at + 0x100, full);
  p.MapText(at + 0x400, name);
}

void MapList(FakeProcess& p, uint64_t first) {
  p.Put<uint64_t>(kPeb + 0x18, kLdr);
  p.Put<uint64_t>(kHead, first);
}

TEST(LoaderModules, WalksTheListInLoadOrderAndLeavesOutUnreadableEntries) {
  FakeProcess p;
  MapList(p, 0x10000);
  MapEntry(p, 0x10000, 0x20000, 0x400000, 0x3000, u"C:\\app\\crasher.exe", u"crasher.exe");
  MapEntry(p, 0x20000, 0x30000, 0x7FF800000000, 0x1F0000, u"C:\\windows\\system32\\ntdll.dll",
           u"ntdll.dll");
  // Its full name points nowhere: left out, the walk goes on.
  MapEntry(p, 0x30000, 0x40000, 0x1000000, 0x1000, u"C:\\gone.dll", u"gone.dll");
  p.Map(0x30100, {});
  MapEntry(p, 0x40000, kHead, 0x2000000, 0x2000, u"C:\\last.dll", u"last.dll");
  std::vector<std::u16string> log;
  const auto modules = ReadLoaderModules(p, kPeb, BlockLayout::k64,
                                         [&](const std::u16string& l) { log.push_back(l); });
  ASSERT_EQ(modules.size(), 3u);
  EXPECT_EQ(modules[0].full_path, u"C:\\app\\crasher.exe");
  EXPECT_EQ(modules[0].base_name, u"crasher.exe");
  EXPECT_EQ(modules[0].base, 0x400000u);
  EXPECT_EQ(modules[0].size, 0x3000u);
  EXPECT_EQ(modules[1].base, 0x7FF800000000u);
  EXPECT_EQ(modules[2].base_name, u"last.dll");
  EXPECT_TRUE(log.empty());
}

TEST(LoaderModules, ALoopOrAnEndlessListEndsTheWalkWithALogLine) {
  {
    FakeProcess p;
    MapList(p, 0x10000);
    MapEntry(p, 0x10000, 0x20000, 0x1000, 0x10, u"C:\\a.dll", u"a.dll");
    MapEntry(p, 0x20000, 0x10000, 0x2000, 0x10, u"C:\\b.dll", u"b.dll");  // back to a
    std::vector<std::u16string> log;
    const auto modules = ReadLoaderModules(p, kPeb, BlockLayout::k64,
                                           [&](const std::u16string& l) { log.push_back(l); });
    EXPECT_EQ(modules.size(), 2u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(Narrow(log[0]), HasSubstr("loops"));
  }
  {
    FakeProcess p;
    MapList(p, 0x100000);
    const uint64_t stride = 0x1000;
    for (uint64_t i = 0; i < kLoaderEntryLimit + 10; ++i) {
      const uint64_t at = 0x100000 + i * stride;
      MapEntry(p, at, at + stride, 0x1000, 0x10, u"C:\\m.dll", u"m.dll");
    }
    std::vector<std::u16string> log;
    const auto modules = ReadLoaderModules(p, kPeb, BlockLayout::k64,
                                           [&](const std::u16string& l) { log.push_back(l); });
    EXPECT_EQ(modules.size(), kLoaderEntryLimit);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(Narrow(log[0]), HasSubstr("4096"));
  }
}

TEST(LoaderModules, AnUnreachableListGivesNone) {
  FakeProcess p;
  const AnalysisLog ignore = [](const std::u16string&) {};
  EXPECT_TRUE(ReadLoaderModules(p, 0, BlockLayout::k64, ignore).empty());
  EXPECT_TRUE(ReadLoaderModules(p, kPeb, BlockLayout::k64, ignore).empty());
  p.Put<uint64_t>(kPeb + 0x18, kLdr);  // the list head itself is unreadable
  EXPECT_TRUE(ReadLoaderModules(p, kPeb, BlockLayout::k64, ignore).empty());
  MapList(p, kHead);  // an empty list points to itself
  EXPECT_TRUE(ReadLoaderModules(p, kPeb, BlockLayout::k64, ignore).empty());
}

TEST(ProgramRanges, AreTakenOnlyWhenEveryEntryIsRead) {
  FakeProcess p;
  const uint64_t list = 0x9000;
  std::vector<uint64_t> words = {1023, 2, 0xAAAA0000, 0x100, 0xBBBB0000, 0x40};
  std::vector<uint8_t> bytes(words.size() * 8);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  p.Map(list, bytes);
  const auto ranges = ReadProgramRanges(p, list, BlockLayout::k64);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[1].address, 0xBBBB0000u);
  EXPECT_EQ(ranges[1].size, 0x40u);

  bytes[8] = 3;  // counts one entry more than is there
  p.Map(list, bytes);
  EXPECT_TRUE(ReadProgramRanges(p, list, BlockLayout::k64).empty());
  bytes[8] = 0;
  p.Map(list, bytes);
  EXPECT_TRUE(ReadProgramRanges(p, list, BlockLayout::k64).empty());
  std::memset(bytes.data() + 8, 0xFF, 8);  // a count whose bytes would not fit memory
  p.Map(list, bytes);
  EXPECT_TRUE(ReadProgramRanges(p, list, BlockLayout::k64).empty());
  EXPECT_TRUE(ReadProgramRanges(p, 0, BlockLayout::k64).empty());
}

CrashBlockCopy Block(uint64_t teb, const std::u16string& extended) {
  const app::CrashBlockStrings strings{u"app", u"App", u"app.exe", u"", u"C:\\app\\app.exe"};
  std::vector<uint8_t> bytes(app::CrashBlockSize(strings), 0);
  auto* block = reinterpret_cast<app::CrashReportBlock*>(bytes.data());
  app::WriteCrashBlockStrings(block, strings);
  block->ProcessId = 0x1234;
  block->InitThreadId = 0x20;
  block->CrashThreadId = 0xABC;
  block->CrashThreadTeb = teb;
  const uint64_t regs[] = {0x1111, 0x3333, 0x4444, 0x2222, 0x5000, 0x6000, 0x7777, 0x8888};
  std::memcpy(block->Context + 0x78, regs, sizeof regs);  // RAX RCX RDX RBX RSP RBP RSI RDI
  const uint64_t rip = 0x401000;
  std::memcpy(block->Context + 0xF8, &rip, 8);
  auto copy = CrashBlockCopy::Take(BlockLayout::k64, bytes);
  copy->set_extended_text(extended);
  return *copy;
}

TEST(Registers, FormatsTheContextTheWordsAndTheIds) {
  FakeProcess p;
  std::vector<uint8_t> code(64);
  for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i);
  p.Map(0x401000, code);
  std::vector<uint8_t> teb(136, 0);
  teb[0] = 0x11;
  teb[135] = 0x99;
  p.Map(0x3000, teb);
  const std::string text = Narrow(FormatRegisters(Block(0x3000, u"more"), p));
  EXPECT_EQ(text.rfind("Regs:\r\nRAX=0000000000001111, RBX=0000000000002222, "
                       "RCX=0000000000003333, RDX=0000000000004444\r\nRSI=0000000000007777, "
                       "RDI=0000000000008888, RBP=0000000000006000, ",
                       0),
            0u);
  EXPECT_THAT(text, HasSubstr("RSP=0000000000005000, RIP=0000000000401000\r\n\r\n"
                              "DWORD_PTRs at CS:EIP:\r\n0706050403020100 0F0E0D0C0B0A0908 "));
  EXPECT_THAT(text, HasSubstr("3F3E3D3C3B3A3938 \r\npid=00001234 init_tid=00000020 "
                              "crashtid=00000ABC\r\n\r\nDWORD_PTRs at teb:\r\n0000000000000011 "));
  EXPECT_THAT(text, HasSubstr("9900000000000000 \r\nExtended Info:\r\nmore\r\n"));
}

TEST(Registers, AShortReadIsAFailedRead) {
  FakeProcess p;
  p.Map(0x401000, std::vector<uint8_t>(63));
  p.Map(0x3000, std::vector<uint8_t>(135));
  const std::string text = Narrow(FormatRegisters(Block(0x3000, u""), p));
  EXPECT_THAT(text, HasSubstr("CS:EIP:\r\n(failed to read)\r\npid="));
  EXPECT_THAT(text, HasSubstr("at teb:\r\n(failed to read)\r\n"));
  EXPECT_EQ(text.find("Extended"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

}  // namespace
}  // namespace pavoke::reporter
