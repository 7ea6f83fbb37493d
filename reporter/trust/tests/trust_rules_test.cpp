/*
 * Checks the text rules of the trust code: which signer names count, which links may open, how a
 * browser's program is cut from its command line, and how arguments are quoted. Accepted inputs
 * stand beside near misses, so a rule loosened to a substring match fails here. The tests share no
 * state.
 */
#include "reporter/trust/trust_rules.h"

#include <gtest/gtest.h>

namespace pavoke::reporter {
namespace {

TEST(TrustRules, PublisherNamesMatchWhole) {
  // The empty pieces at the double and the final semicolon are dropped, so three separators give
  // two names.
  EXPECT_EQ(SplitPublishers("Microsoft;;Veltrix;"),
            (std::vector<std::u16string>{u"Microsoft", u"Veltrix"}));
  const auto names = TrustedPublishers();
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Microsoft", u"Veltrix"}));
  EXPECT_TRUE(IsTrustedPublisher(u"VELTRIX", names));
  EXPECT_TRUE(IsTrustedPublisher(u"microsoft", names));
  // A name that merely holds a maker's name is not the maker.
  EXPECT_FALSE(IsTrustedPublisher(u"Veltrix Fan Tools", names));
  EXPECT_FALSE(IsTrustedPublisher(u"NotMicrosoft", names));
  EXPECT_FALSE(IsTrustedPublisher(u"", names));
  // An empty list accepts nobody.
  EXPECT_FALSE(IsTrustedPublisher(u"Veltrix", {}));
}

TEST(TrustRules, OnlyWebAndProductLinksOpen) {
  for (const char16_t* url : {u"http://a.example/x", u"HTTPS://a.example", u"https://a",
                              u"veltrix:open?x", u"VelTrix:help"}) {
    EXPECT_TRUE(IsOpenableLink(url));
  }
  // The near misses count too: one slash is not enough, and a leading space is not trimmed.
  for (const char16_t* url :
       {u"file:///C:/x.exe", u"C:\\windows\\system32\\calc.exe", u"javascript:alert(1)",
        u"ms-settings:", u"", u"http:/x", u" http://a"}) {
    EXPECT_FALSE(IsOpenableLink(url));
  }
  EXPECT_TRUE(IsProductLink(u"VELTRIX:x"));
  // The colon is part of the match.
  EXPECT_FALSE(IsProductLink(u"veltrix"));
}

TEST(TrustRules, BrowserProgramOfTheCommandLine) {
  EXPECT_EQ(CommandProgram(u"\"C:\\Program Files\\B\\b.exe\" -- \"%1\""),
            u"C:\\Program Files\\B\\b.exe");
  EXPECT_EQ(CommandProgram(u"C:\\b.exe\t%1"), u"C:\\b.exe");
  // With no closing quote, the rest of the line is the program.
  EXPECT_EQ(CommandProgram(u"\"C:\\open quote"), u"C:\\open quote");
  EXPECT_EQ(CommandProgram(u""), u"");
  EXPECT_TRUE(IsInternetExplorer(u"C:\\IE\\IEXPLORE.EXE"));
  EXPECT_TRUE(IsInternetExplorer(u"iexplore.exe"));
  // Has the same 12 characters in length as iexplore.exe but is shifted by one, so comparing
  // lengths is not enough.
  EXPECT_FALSE(IsInternetExplorer(u"xiexplore.ex"));
  EXPECT_FALSE(IsInternetExplorer(u"firefox.exe"));
}

TEST(TrustRules, ALinkIsOneQuotedArgumentWhateverItHolds) {
  const struct {
    const char16_t* url;
    const char16_t* argument;
  } cases[] = {
      {u"http://a.example/x?y=1 z", u"\"http://a.example/x?y=1 z\""},
      // A quote would end the argument and start the browser's next one.
      {u"http://a\" -new-window file:///C:/x", u"\"http://a%22 -new-window file:///C:/x\""},
      {u"http://a\r\n\x7F\t", u"\"http://a%0D%0A%7F%09\""},
      {u"", u"\"\""},
      {u"https://例子.测试/路径", u"\"https://例子.测试/路径\""},
  };
  // Quotes and control characters are percent-encoded, while spaces and non-ASCII text pass
  // unchanged.
  for (const auto& c : cases) EXPECT_EQ(QuotedLinkArgument(c.url), c.argument);
}

TEST(TrustRules, HelperToolCommandLineAndAddress) {
  // The largest 32-bit number must print unsigned, not as -1.
  EXPECT_EQ(HelperToolCommandLine(u"C:\\a b\\ZIVovurerIzava.exe", 4294967295u, u"AB12"),
            u"\"C:\\a b\\ZIVovurerIzava.exe\" 4294967295 AB12");
  EXPECT_EQ(HelperToolUrl("tools.example"),
            "http://tools.example:8080/site_media/ZIVovurerIzava.exe");
}

}  // namespace
}  // namespace pavoke::reporter
