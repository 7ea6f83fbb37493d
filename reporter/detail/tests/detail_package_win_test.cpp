// The reporter's own detail package under Wine, read back by Python's zipfile.
#include "reporter/detail/detail_package_win.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "reporter/common/text_helpers.h"
#include "reporter/core/tlg_record.h"
#include "testing/test_support.h"
#include "testing/unix_process.h"

namespace pavoke::reporter {
namespace {

namespace fs = std::filesystem;
using pavoke::testing::ReadFile;
using pavoke::testing::WinPath;
using pavoke::testing::WriteFile;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Each entry as Python's zipfile reads it (after testzip()) into <out>/<n>, and the names in
// order in <out>/names.txt.
std::vector<std::string> ReadBack(const std::string& package, const fs::path& out) {
  fs::create_directories(out);
  WriteFile(out / "package.zip", package);
  pavoke::testing::UnixProcess python;
  const bool started =
      python.Start({"python3", "-c",
                    "import os, sys, zipfile\n"
                    "z = zipfile.ZipFile(sys.argv[1])\n"
                    "assert z.testzip() is None\n"
                    "names = z.namelist()\n"
                    "for n, name in enumerate(names):\n"
                    "    open(os.path.join(sys.argv[2], str(n)), 'wb').write(z.read(name))\n"
                    "open(os.path.join(sys.argv[2], 'names.txt'), 'w').write('\\n'.join(names))\n",
                    (out / "package.zip").string(), out.string()});
  EXPECT_TRUE(started);
  // A failed assert in the script, such as a CRC mismatch that testzip() reports, makes Python
  // exit with a nonzero code, so a damaged package is caught here and not only by comparing names.
  EXPECT_EQ(python.Wait(30000), 0);
  std::vector<std::string> names;
  // The names file is missing when the script stops early; the empty text then gives an empty list
  // instead of a read of a file that is not there.
  const std::string text = fs::exists(out / "names.txt") ? ReadFile(out / "names.txt") : "";
  for (size_t at = 0; at < text.size();) {
    // The script puts no newline after the last name, so find() returns npos there and min() cuts
    // it to the end of the text. For "a\nb" the ends are 1 and 3, and the step to 4 leaves the
    // loop.
    const size_t end = std::min(text.find('\n', at), text.size());
    names.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

// The seed is fixed, so every run gets the same bytes and a shorter result is the beginning of a
// longer one. Noise like this hardly compresses, which keeps the size of a package close to the
// size of its input.
std::string Random(size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Builds three packages from one DetailSources that is changed in between: a dump with everything
// around it, a dump with only the text report, and paths that all lead to no file. Fields not
// reassigned keep their value from the build before.
TEST(DetailZip, HoldsTheDumpTextInventoryAndExtraFilesByteForByte) {
  pavoke::testing::TempDir dir;
  const fs::path reports = dir.path() / "reports";
  fs::create_directories(reports);
  WriteFile(reports / "mid.dmp", "MDMP mid dump");
  WriteFile(reports / "mini.dmp", "MDMP mini dump");
  WriteFile(reports / "app.txt", "\xEF\xBB\xBFtext report");
  // Must stay large and incompressible: it alone lifts the package over kDetailSizeThreshold,
  // which the log line expected below depends on.
  WriteFile(reports / "extra.log", Random(720000));

  std::vector<std::string> lines;
  const UploadLog log = [&](const std::string& line) { lines.push_back(line); };
  DetailSources sources;
  sources.app_name = u"PavokeTool";
  sources.dump_path = WinPath(reports / "mid.dmp");
  sources.text_path = WinPath(reports / "app.txt");
  // No such file exists yet. It appears only when wait_for_inventory runs, so the inventory entry
  // below proves that the callback is called before the file is read.
  sources.inventory_path = WinPath(reports / "FMD5.txt");
  // The inventory is written while the package waits for it.
  sources.wait_for_inventory = [&] { WriteFile(reports / "FMD5.txt", "Total Files: 1"); };
  // missing.log is never created: an extra file that cannot be read is left out and the rest of
  // the package still gets built.
  sources.extra_files = {WinPath(reports / "extra.log"), WinPath(reports / "missing.log")};
  const std::string mid = BuildDetailZip(sources, log);
  // Dump, text and inventory are named after app_name, while extra files keep their own names. The
  // dump gets the MidDump suffix with the default dump_type and loses it with type 32 in the next
  // build.
  EXPECT_THAT(
      ReadBack(mid, dir.path() / "mid"),
      ElementsAre("PavokeToolMidDump.dmp", "PavokeTool.txt", "PavokeToolFMD5.txt", "extra.log"));
  EXPECT_EQ(ReadFile(dir.path() / "mid" / "0"), "MDMP mid dump");
  EXPECT_EQ(ReadFile(dir.path() / "mid" / "1"), "\xEF\xBB\xBFtext report");
  EXPECT_EQ(ReadFile(dir.path() / "mid" / "2"), "Total Files: 1");
  EXPECT_EQ(ReadFile(dir.path() / "mid" / "3"), ReadFile(reports / "extra.log"));
  // Passing the threshold only adds a log line; the package is still returned whole, as the
  // entries read back above show. The assert stops the test if the input ever becomes too small to
  // reach that case.
  ASSERT_GE(mid.size(), kDetailSizeThreshold);
  EXPECT_THAT(lines,
              Contains("detail2 over FILE_MAX_SIZE " + std::to_string(mid.size()) + " 00000960"));

  // For the mini dump, without inventory or extras: small enough, nothing logged.
  lines.clear();
  // inventory_path stays set, so this also covers an inventory that is named but absent, together
  // with a null wait callback.
  fs::remove(reports / "FMD5.txt");
  sources.dump_type = 32;
  sources.dump_path = WinPath(reports / "mini.dmp");
  sources.wait_for_inventory = nullptr;
  sources.extra_files.clear();
  const std::string mini = BuildDetailZip(sources, log);
  EXPECT_THAT(ReadBack(mini, dir.path() / "mini"), ElementsAre("PavokeTool.dmp", "PavokeTool.txt"));
  EXPECT_THAT(lines, Not(Contains(HasSubstr("FILE_MAX_SIZE"))));

  // Nothing to add: no package at all.
  sources.dump_path = WinPath(reports / "gone.dmp");
  // With the inventory removed earlier and no extra files left, none of the sources exists. The
  // result is then an empty string, not a valid archive without entries.
  sources.text_path = WinPath(reports / "gone.txt");
  EXPECT_EQ(BuildDetailZip(sources, log), "");
}

TEST(DetailZip, TheExtraFilesShareOneBudget) {
  pavoke::testing::TempDir dir;
  const fs::path reports = dir.path() / "reports";
  fs::create_directories(reports);
  WriteFile(reports / "app.txt", "text");
  // Each file far under the per-file limit; together past the budget: what is left decides.
  constexpr uint64_t kBudget = 100000;
  // Files are taken in order against what is left of 100000: a.log leaves 60000 and b.log 20000.
  // big.log needs 20001 and is skipped without being charged, so c.log still fits exactly and
  // leaves 0. After that d.log fails on a single byte.
  const struct {
    const char* name;
    size_t size;
    bool packed;
  } files[] = {
      {"a.log", 40000, true}, {"b.log", 40000, true}, {"big.log", 20001, false},
      {"c.log", 20000, true}, {"d.log", 1, false},    {"empty.log", 0, true},
  };
  DetailSources sources;
  sources.app_name = u"PavokeTool";
  sources.text_path = WinPath(reports / "app.txt");
  sources.extra_files_budget = kBudget;
  std::vector<std::string> packed = {"PavokeTool.txt"};
  for (const auto& f : files) {
    WriteFile(reports / f.name, Random(f.size));
    sources.extra_files.push_back(WinPath(reports / f.name));
    // empty.log fits any remainder, yet the expected list leaves it out: a file of no bytes gets
    // no entry.
    if (f.packed && f.size > 0) packed.push_back(f.name);
  }
  // Also covers a null log function, with files being skipped on the way.
  const std::string package = BuildDetailZip(sources, nullptr);
  EXPECT_EQ(ReadBack(package, dir.path() / "out"), packed);
  // The test set its own budget above, so the default of 64 MiB (67108864 bytes) is pinned
  // separately.
  EXPECT_EQ(kExtraFilesBudget, 64u << 20);
}

std::vector<uint8_t> Record(uint32_t session, const std::u16string& module,
                            const std::u16string& message) {
  TlgHead head;
  head.session = session;
  return MakeTlgRecord(head, module, message);
}

// A rule names a module and a record count, and applies when the crash matches one of its lists:
// modules on the call stack, crash hashes or addresses. Of the four rules here three apply, each
// through a different list, and two of those find records to pack.
TEST(DetailZip, LogRulesAddTheRecordsOfTheirModuleWhenTheyMatchTheCrash) {
  pavoke::testing::TempDir dir;
  const fs::path log_file = dir.path() / "KX.tlg";
  // KXNet has three records in session 7 and one in session 8 between them, so a limit of two has
  // to give "two" and "three" and pass over "other run".
  const std::vector<std::vector<uint8_t>> records = {
      Record(7, u"KXNet", u"one"), Record(7, u"KXNet", u"two"), Record(8, u"KXNet", u"other run"),
      Record(7, u"Audio", u"beep"), Record(7, u"KXNet", u"three")};
  ASSERT_TRUE(AppendTlgRecords(log_file, records));
  WriteFile(dir.path() / "app.txt", "text");

  DetailSources sources;
  sources.app_name = u"KX";
  sources.dump_path = WinPath(dir.path() / "none.dmp");
  sources.text_path = WinPath(dir.path() / "app.txt");
  sources.apply_log_filters = true;
  // The stack has NetMod.dll where the rule has netmod.dll, and the hash differs in case from its
  // rule as well: both comparisons have to ignore case.
  sources.call_stack = "KX.exe!Main\r\nNetMod.dll!Send\r\n";
  sources.crash_hash = u"0123456789ABCDEF0123456789ABCDEF";
  sources.address_text = PointerText(0x1234);
  sources.session = 7;
  int copies = 0;
  sources.copied_log = [&] {
    ++copies;
    return WinPath(log_file);
  };
  LogFilter by_module{"KXNet", 2, {"netmod.dll"}, {}, {}};
  // Fails on all three lists. It shares its module name with by_hash, so the Audio.tlg entry has
  // to come from that later rule, and a refused rule must not block another one for the same
  // module.
  LogFilter no_match{"Audio", 5, {"other.dll"}, {"ffff"}, {"0x1"}};
  LogFilter by_hash{"Audio", 5, {}, {"0123456789abcdef0123456789abcdef"}, {}};
  // Applies to the crash, but no record has this module: the outcome is a log line and no entry.
  LogFilter by_address{"Nobody", 3, {}, {}, {ToUtf8(PointerText(0x1234))}};
  sources.log_filters = {by_module, no_match, by_hash, by_address};
  std::vector<std::string> lines;
  const std::string package =
      BuildDetailZip(sources, [&](const std::string& line) { lines.push_back(line); });

  EXPECT_THAT(ReadBack(package, dir.path() / "out"),
              ElementsAre("KX.txt", "KXNet.tlg", "Audio.tlg"));
  // The last two records of the module in the crashed run, as the log holds them.
  const std::string wanted(reinterpret_cast<const char*>(records[1].data()), records[1].size());
  const std::string last(reinterpret_cast<const char*>(records[4].data()), records[4].size());
  // The entry is the raw records joined in log order, oldest first, with nothing added between
  // them.
  EXPECT_EQ(ReadFile(dir.path() / "out" / "1"), wanted + last);
  EXPECT_EQ(TlgMessages(ReadFile(dir.path() / "out" / "2")), std::vector<std::u16string>{u"beep"});
  // Three rules needed records, yet the log was asked for once: the copy is shared by all rules of
  // a package.
  EXPECT_EQ(copies, 1);
  EXPECT_THAT(lines, Contains("GetDetail2: invalid filter. FilterName[Audio] LogCount[5]"));
  EXPECT_THAT(lines, Contains("add KXNet.tlg to zip success"));
  EXPECT_THAT(lines, Contains("filter [Nobody] max item[3] session[7] log is null"));

  // Not the messenger: no rule is looked at.
  sources.apply_log_filters = false;
  // The rules and copied_log are still set, so apply_log_filters alone decides here.
  EXPECT_THAT(ReadBack(BuildDetailZip(sources, {}), dir.path() / "plain"), ElementsAre("KX.txt"));
}

// Puts one matching record ahead of the tail and one inside it, and expects only the second. The
// filler belongs to another session and module, so it cannot show up in the result itself.
TEST(DetailZip, LogRulesReadOnlyTheLogsTailOfSixteenMebibytes) {
  pavoke::testing::TempDir dir;
  const fs::path log_file = dir.path() / "KX.tlg";
  // A record before the tail, then filler of another session past the limit, then the newest.
  std::vector<std::vector<uint8_t>> records = {Record(7, u"KXNet", u"before the tail")};
  const std::vector<uint8_t> filler = Record(8, u"Other", std::u16string(3000, u'f'));
  size_t size = records[0].size();
  // The extra 4096 bytes push the first record out of the last kCopiedLogTailLimit bytes. The tail
  // can begin in the middle of a filler record, and the reader has to find the next whole one.
  while (size < kCopiedLogTailLimit + 4096) {
    records.push_back(filler);
    size += filler.size();
  }
  records.push_back(Record(7, u"KXNet", u"in the tail"));
  ASSERT_TRUE(AppendTlgRecords(log_file, records));
  DetailSources sources;
  // Neither a dump nor a text report is set: log records alone are enough for a package.
  sources.app_name = u"KX";
  sources.apply_log_filters = true;
  sources.call_stack = "NetMod.dll!Send\r\n";
  sources.session = 7;
  sources.copied_log = [&] { return WinPath(log_file); };
  // The limit of five is above the two matching records in the file, so only the tail limit can
  // keep the older one out.
  sources.log_filters = {LogFilter{"KXNet", 5, {"netmod.dll"}, {}, {}}};
  EXPECT_THAT(ReadBack(BuildDetailZip(sources, {}), dir.path() / "out"), ElementsAre("KXNet.tlg"));
  EXPECT_EQ(TlgMessages(ReadFile(dir.path() / "out" / "0")),
            std::vector<std::u16string>{u"in the tail"});
}

TEST(CopyLogFiles, TitlesAreNamedByTheReportFileRules) {
  pavoke::testing::TempDir dir;
  WCHAR roaming[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, roaming, CSIDL_APPDATA, TRUE));
  const std::u16string logs = std::u16string(roaming) + u"\\Veltrix\\Logs\\";
  // CreateDirectoryW makes one level at a time, so the parent comes first. The results are ignored
  // because the folders may already exist.
  CreateDirectoryW((std::u16string(roaming) + u"\\Veltrix").c_str(), nullptr);
  CreateDirectoryW(logs.c_str(), nullptr);
  const std::u16string id = DecimalText(uint64_t{GetCurrentProcessId()});
  // ':' would name a stream of another file; a device or ".." no file at all.
  const std::u16string colon = u"C:\\x\\log" + id + u":stream.exe";
  // With process id 42 the program name log42:stream.exe gives log42_stream.tlg: the colon becomes
  // an underscore and the extension is replaced.
  const std::u16string copied_name = u"log" + id + u"_stream.tlg";
  HANDLE file = CreateFileW((logs + copied_name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The :: on the next call selects the Win32 function; the plain name is the test helper from the
  // using-declaration.
  DWORD written = 0;
  ::WriteFile(file, "the log", 7, &written, nullptr);
  CloseHandle(file);
  std::u16string out;
  EXPECT_TRUE(CopyLogFiles(colon, WinPath(dir.path()), out));
  EXPECT_EQ(out, WinPath(dir.path()) + u"\\" + copied_name);
  EXPECT_EQ(ReadFile(dir.path() / ToUtf8(copied_name)), "the log");
  // Windows reserves device names with an extension too, so con.exe and aux.tlg have to be refused
  // just like the bare nul.
  for (const char16_t* program :
       {u"C:\\x\\con.exe", u"C:\\x\\nul", u"C:\\x\\..", u"C:\\x\\aux.tlg"}) {
    std::u16string ignored;
    EXPECT_FALSE(CopyLogFiles(program, WinPath(dir.path() / "devices"), ignored));
  }
  EXPECT_FALSE(fs::exists(dir.path() / "devices"));
  // The log lies in the roaming folder, outside the TempDir, so it has to be deleted by hand.
  DeleteFileW((logs + copied_name).c_str());
}

TEST(CopyLogFiles, CopiesTheProgramsRoamingLogIntoTheReportFolder) {
  pavoke::testing::TempDir dir;
  // A log of this test's own name in the prefix's roaming folder.
  WCHAR roaming[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, roaming, CSIDL_APPDATA, TRUE));
  const std::u16string title = u"DetailCopy" + DecimalText(uint64_t{GetCurrentProcessId()});
  const std::u16string logs = std::u16string(roaming) + u"\\Veltrix\\Logs\\";
  CreateDirectoryW((std::u16string(roaming) + u"\\Veltrix").c_str(), nullptr);
  CreateDirectoryW(logs.c_str(), nullptr);
  const std::u16string source = logs + title + u".tlg";
  const std::u16string program = u"C:\\Program Files\\x\\" + title + u".exe";
  std::u16string out;
  // The source log does not exist yet, so there is nothing to copy.
  EXPECT_FALSE(CopyLogFiles(program, WinPath(dir.path()), out));

  HANDLE file = CreateFileW(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ::WriteFile(file, "records", 7, &written, nullptr);
  // The file was opened with share mode 0, so nobody else can open it for reading until this
  // handle is closed.
  CloseHandle(file);
  // An older copy already in the report folder must be overwritten, not kept or reported as a
  // failure.
  WriteFile(dir.path() / (ToUtf8(title) + ".tlg"), "older copy");

  EXPECT_TRUE(CopyLogFiles(program, WinPath(dir.path()), out));
  EXPECT_EQ(out, WinPath(dir.path()) + u"\\" + title + u".tlg");
  EXPECT_EQ(ReadFile(dir.path() / (ToUtf8(title) + ".tlg")), "records");
  // Without a report folder the records are read where they are.
  EXPECT_TRUE(CopyLogFiles(program, u"", out));
  EXPECT_EQ(out, source);
  // An empty program path gives no title to look for.
  EXPECT_FALSE(CopyLogFiles(u"", WinPath(dir.path()), out));
  DeleteFileW(source.c_str());
}

}  // namespace
}  // namespace pavoke::reporter
