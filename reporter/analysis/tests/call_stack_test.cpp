/*
 * Checks the texts and module choices CallStackBuilder makes from hand-made frames, with no
 * process or stack walker behind them. The builder tests add frames in stack order and read the
 * result of Finish, while Statuses answers the module queries from a map and records them. The
 * last test calls the path and classification helpers directly.
 */
#include "reporter/analysis/call_stack.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace pavoke::reporter {
namespace {

// The last value has letters and few digits, so the expected lines show both the padding to 16
// digits and the upper case.
constexpr std::array<uint64_t, 4> kParams{1, 2, 3, 0xFFFF};

// The path doubles as the key in Statuses::by_path, so a test that sets a status must build it
// with the same name. Widening char by char suits ASCII names only.
FrameModule Module(uint64_t base, const std::string& name) {
  std::u16string path = u"C:\\m\\";
  for (char c : name) path += static_cast<char16_t>(c);
  return FrameModule{base, name, path};
}

// Statuses by module path, recording each query.
struct Statuses {
  std::map<std::u16string, ModuleStatus> by_path;
  std::vector<std::u16string> asked;
  // The lambda holds a pointer to this object, so a Statuses must outlive the builder that was
  // given its query.
  ErrorModuleQuery Query() {
    return [this](const std::u16string& path, ErrorModuleInfo* info) {
      // Recorded before the lookup, so paths missing from the map count as queries too.
      asked.push_back(path);
      *info = ErrorModuleInfo{true, path, path, u"", u""};
      const auto found = by_path.find(path);
      // An unlisted path is kOther, which lets the tests without special statuses leave the map
      // empty.
      return found == by_path.end() ? ModuleStatus::kOther : found->second;
    };
  }
};

TEST(CallStack, ErrorModuleSkipsSystemModulesAndMarksAProductCallerNotValid) {
  struct Case {
    const char* name;
    std::vector<ModuleStatus> statuses;  // of modules a, b, c in stack order
    std::string error_module;
    bool valid;
    // How many modules are asked about: the search ends at the first one that isn't a system
    // module, so "system then other" asks for a and b but not c.
    size_t queries;
  } cases[] = {
      {"plain",
       {ModuleStatus::kOther, ModuleStatus::kSystem, ModuleStatus::kOther},
       "a.dll",
       true,
       1},
      {"system then other",
       {ModuleStatus::kSystem, ModuleStatus::kOther, ModuleStatus::kProduct},
       "b.dll",
       true,
       2},
      {"system then product",
       {ModuleStatus::kSystem, ModuleStatus::kProduct, ModuleStatus::kOther},
       "b.dll",
       false,
       2},
      {"product first",
       {ModuleStatus::kProduct, ModuleStatus::kOther, ModuleStatus::kOther},
       "a.dll",
       true,
       1},
      {"all system",
       {ModuleStatus::kSystem, ModuleStatus::kSystem, ModuleStatus::kSystem},
       "",
       true,
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Statuses statuses;
    const char* names[] = {"a.dll", "b.dll", "c.dll"};
    // Only the path matters here, so the base is given as 0.
    for (size_t i = 0; i < 3; ++i) statuses.by_path[Module(0, names[i]).path] = c.statuses[i];
    CallStackBuilder builder(0x10000500, BlockLayout::k64, statuses.Query());
    // This frame has no path to ask about; if it reached the query, each expected count would be
    // one too low.
    builder.AddFrame(0x777, FrameModule{0x700, "unknown", u""}, kParams);  // tried, dropped
    for (size_t i = 0; i < 3; ++i) {
      // Gives the addresses 0x10000040, 0x20000040 and 0x30000040, each 0x40 into its own module.
      builder.AddFrame(0x10000000 * (i + 1) + 0x40, Module(0x10000000 * (i + 1), names[i]),
                       kParams);
    }
    const CallStackResult r = builder.Finish();
    // The first module with a known file is reported whatever its status, even where the error
    // module is b.dll or none.
    EXPECT_EQ(r.first_module, "a.dll");
    EXPECT_EQ(r.error_module, c.error_module);
    // The all-system case expects valid information with an empty error module, so the flag alone
    // doesn't say that a module was found.
    EXPECT_EQ(r.error_info.valid, c.valid);
    EXPECT_EQ(statuses.asked.size(), c.queries);
  }
}

TEST(CallStack, ErrorOffsetIsFromTheLastCandidateAndZeroBelowTheBase) {
  Statuses statuses;
  {
    CallStackBuilder builder(0x10000500, BlockLayout::k64, statuses.Query());
    builder.AddFrame(0x10000510, Module(0x10000000, "a.dll"), kParams);
    // The offset is taken from the crash address, not the frame's: 0x10000500 - 0x10000000 =
    // 0x500, decimal 1280. The frame's 0x10000510 would give 1296.
    EXPECT_EQ(builder.Finish().error_offset, "1280");
  }
  {
    CallStackBuilder builder(0x10000500, BlockLayout::k64, statuses.Query());
    builder.AddFrame(0x20000010, Module(0x20000000, "b.dll"), kParams);
    // The crash address lies below this base, and the result is 0 rather than a wrapped
    // difference.
    EXPECT_EQ(builder.Finish().error_offset, "0");
  }
  {
    // A candidate without a module file still sets the offset, from its allocation base.
    CallStackBuilder builder(0x10000500, BlockLayout::k64, statuses.Query());
    builder.AddFrame(0x10000510, FrameModule{0x10000400, "unknown", u""}, kParams);
    const CallStackResult r = builder.Finish();
    // 0x10000500 - 0x10000400 = 0x100, which is 256.
    EXPECT_EQ(r.error_offset, "256");
    EXPECT_TRUE(r.error_module.empty());
    EXPECT_EQ(r.call_stack.rfind("0x0000000010000510<unknown module>: ", 0), 0u);
  }
  {
    // The low 32 bits of the difference.
    CallStackBuilder builder(0x700000000 + 9, BlockLayout::k64, statuses.Query());
    builder.AddFrame(0x10, Module(0x100000000, "c.dll"), kParams);
    // 0x700000009 - 0x100000000 = 0x600000009, whose low 32 bits are 9.
    EXPECT_EQ(builder.Finish().error_offset, "9");
  }
}

TEST(CallStack, LinesAndAtMostTwelveSignatureFramesOfKnownModules) {
  Statuses statuses;
  CallStackBuilder builder(0, BlockLayout::k64, statuses.Query());
  builder.AddFrame(0, Module(0x1000, "zero.dll"), kParams);  // no line at all
  // A frame without a module gets a line but no signature entry, so it doesn't use up one of the
  // twelve.
  builder.AddFrame(0xDEAD, FrameModule{}, kParams);
  for (int i = 0; i < 14; ++i)
    builder.AddFrame(0x401000 + i, Module(0x400000, "crasher.exe"), kParams);
  const CallStackResult r = builder.Finish();
  const std::string first_lines =
      "0x000000000000DEAD<unknown module>: (0x0000000000000001,0x0000000000000002,"
      "0x0000000000000003,0x000000000000FFFF)\r\n"
      "crasher + 0x0000000000001000: (0x0000000000000001,0x0000000000000002,"
      "0x0000000000000003,0x000000000000FFFF)\r\n";
  // The lines name the module without its extension, whereas the signature entries keep
  // "crasher.exe".
  EXPECT_EQ(r.call_stack.substr(0, first_lines.size()), first_lines);
  size_t lines = 0;
  for (size_t at = 0; (at = r.call_stack.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  // One line for 0xDEAD and 14 for crasher.exe: the limit of twelve holds for the signature, not
  // for the lines.
  EXPECT_EQ(lines, 15u);
  std::string want;
  for (int i = 0; i < 12; ++i) {
    char entry[64];
    // Entries carry the offset in the module, 0x401000 + i - 0x400000 = 0x1000 + i, so addresses
    // don't depend on where it was loaded.
    std::snprintf(entry, sizeof entry, "crasher.exe::%016X;", 0x1000 + i);
    want += entry;
  }
  EXPECT_EQ(r.stack_signature, want);
}

TEST(CallStack, WithoutAnyModuleTheInformationIsNotValidAndTheTextsEmpty) {
  Statuses statuses;
  CallStackBuilder builder(0x500, BlockLayout::k64, statuses.Query());
  const CallStackResult r = builder.Finish();
  EXPECT_TRUE(r.call_stack.empty());
  EXPECT_TRUE(r.stack_signature.empty());
  EXPECT_FALSE(r.error_info.valid);
  EXPECT_EQ(FrameLimit(true), 50);
  EXPECT_EQ(FrameLimit(false), 5000);
}

TEST(CallStack, ModuleStatusByFolderAndMaker) {
  const std::u16string windows = u"C:\\windows";
  // The tree is two levels up: the file name and the version folder "1.0" are both dropped.
  const std::u16string product = ProductTreeOf(u"C:\\Program Files\\Pavoke\\1.0\\crashdesk_64.exe");
  EXPECT_EQ(product, u"C:\\Program Files\\Pavoke");
  struct Case {
    const char16_t* path;
    const char16_t* company;
    ModuleStatus want;
  } cases[] = {
      {u"C:\\windows\\system32\\ntdll.dll", u"Microsoft Corporation", ModuleStatus::kSystem},
      {u"D:\\other\\ntdll.dll", u"Microsoft Corporation", ModuleStatus::kOther},
      {u"C:\\WINDOWS\\system32\\ntdll.dll", u"Microsoft Corporation", ModuleStatus::kOther},
      {u"C:\\windows\\system32\\x.dll", u"microsoft", ModuleStatus::kOther},
      {u"C:\\Program Files\\Pavoke\\1.0\\p.dll", u"Veltrix Ltd", ModuleStatus::kProduct},
      {u"C:\\Program Files\\Pavoke\\1.0\\p.dll", u"Someone", ModuleStatus::kOther},
      {u"E:\\elsewhere\\p.dll", u"Veltrix Ltd", ModuleStatus::kOther},
  };
  // Folder and company must both match, and exactly: C:\WINDOWS against C:\windows, or "microsoft"
  // as the maker, falls back to kOther.
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyModule(c.path, windows, product, c.company), c.want);
  EXPECT_EQ(FileNameOf(u"C:\\a\\b.dll"), u"b.dll");
  EXPECT_EQ(FileNameOf(u"b.dll"), u"b.dll");
  // A bare file name has no folder above it, so the tree is empty.
  EXPECT_EQ(ProductTreeOf(u"crashdesk.exe"), u"");
}

}  // namespace
}  // namespace pavoke::reporter
