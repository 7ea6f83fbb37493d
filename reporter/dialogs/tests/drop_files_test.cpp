// The CF_HDROP block of the report files, byte for byte, and the names and order around it.
#include "reporter/dialogs/drop_files.h"

#include <gtest/gtest.h>

namespace pavoke::reporter {
namespace {

TEST(DropFiles, HeaderWidePathsAndTheClosingNul) {
  const std::vector<uint8_t> block = BuildDropFiles({u"C:\\a.txt", u"D:\\b"});
  const std::vector<uint8_t> expected = {
      20,  0, 0,    0, 0,    0, 0,   0, 0,   0, 0,   0, 0,   0, 0,   0, 1, 0, 0,   0,  // DROPFILES
      'C', 0, ':',  0, '\\', 0, 'a', 0, '.', 0, 't', 0, 'x', 0, 't', 0, 0, 0, 'D', 0,
      ':', 0, '\\', 0, 'b',  0, 0,   0, 0,   0};
  EXPECT_EQ(block, expected);
  // The data object's size rule: 22 bytes and (length + 1) * 2 for each path.
  EXPECT_EQ(block.size(), 22u + 9 * 2 + 5 * 2);
  EXPECT_EQ(BuildDropFiles({}).size(), 22u);
}

TEST(DropFiles, ListNamesTakeTheLastComponentOfEitherSeparator) {
  EXPECT_EQ(FileListName(u"C:\\r\\x.txt"), u"x.txt");
  EXPECT_EQ(FileListName(u"C:/r/y.dmp"), u"y.dmp");
  EXPECT_EQ(FileListName(u"C:\\r/s\\z.tlg"), u"z.tlg");
  EXPECT_EQ(FileListName(u"plain"), u"plain");
}

TEST(DropFiles, TheSelectionFollowsTheFixedOrderWhateverTheListOrder) {
  const std::vector<std::u16string> files = {u"C:\\r\\a.txt", u"C:\\r\\FMD5.txt", u"",
                                             u"C:\\r\\a_mid.dmp"};
  EXPECT_EQ(OrderedSelection(files, {u"c:\\R\\A_MID.DMP", u"C:\\r\\a.txt", u"C:\\r\\other"}),
            (std::vector<std::u16string>{u"C:\\r\\a.txt", u"C:\\r\\a_mid.dmp"}));
  EXPECT_TRUE(OrderedSelection(files, {}).empty());
  EXPECT_TRUE(OrderedSelection(files, {u""}).empty());
}

}  // namespace
}  // namespace pavoke::reporter
