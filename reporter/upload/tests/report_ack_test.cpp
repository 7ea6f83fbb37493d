/*
 * Checks how the reply to CMD3 is taken apart and how a server URL is split. A reply is unwrapped
 * from the outside in: plain key and data fields, the encrypted data, the nRet and Config fields
 * inside it, and last the encoded configuration, which goes to a callback with the result code.
 * The helpers build replies in the opposite order with the same key, so each test can spoil one
 * layer alone. Log lines are collected too, both to tell the failures apart and to keep payload
 * text out of them.
 */
#include "reporter/upload/report_ack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reporter/upload/payload_codec.h"

namespace pavoke::reporter {
namespace {

const char kKey[] = "PLQWNRTBZXCVGMYUPLQWNRTBZXCVGMYUPLQWN";

// v1 and v2 are compared only when ok is true; after a failure their contents are left open.
struct KvCase {
  std::string text;
  bool ok;
  std::string v1, v2;
};

// Success needs exactly two pieces, each with a "=" and one of the two names, in either order and
// any case. The parser doesn't ask that both names appear: "key=1&key=2" passes with v1 "2" and v2
// still empty.
TEST(ParseKeyValueA, Cases) {
  const std::vector<KvCase> cases = {
      {"key=1&data=abc", true, "1", "abc"},
      {"data=abc&key=1", true, "1", "abc"},
      {"KEY=1&Data=a=b", true, "1", "a=b"},  // split at the first "="
      {"key=&data=", true, "", ""},
      {"key=1&key=2", true, "2", ""},  // a repeated name overwrites
      {"", false, "", ""},
      {"key=1", false, "", ""},
      {"key=1&data=x&key=1", false, "", ""},
      {"key=1&data", false, "", ""},
      {"key=1&other=2", false, "", ""},
      {"key=1&data=x&", false, "", ""},
      {"key=1&&data=x", false, "", ""},
  };
  for (const auto& c : cases) {
    std::string v1, v2;
    std::vector<std::string> lines;
    const bool ok = ParseKeyValueA(c.text, "&", "key", "data", v1, v2,
                                   [&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(ok, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v1, c.v1) << c.text;
      EXPECT_EQ(v2, c.v2) << c.text;
      EXPECT_TRUE(lines.empty());
    } else if (!c.text.empty()) {
      // A failed parse of non-empty text logs exactly one line. The number of lines for empty text
      // is not checked.
      ASSERT_EQ(lines.size(), 1u) << c.text;
      EXPECT_EQ(lines[0].rfind("ParseKeyValueA failed: ", 0), 0u);
      EXPECT_EQ(lines[0].find("data"), std::string::npos) << "no payload in the log";
    }
  }
}

std::string Ack(const std::string& inner) { return "key=1&data=" + EncryptPayload(inner, kKey); }

// The XML is Base64 and percent encoded first, so its own "=" and "&" can't be taken for
// separators between nRet and Config.
std::string Inner(int result, const std::string& xml) {
  return "nRet=" + std::to_string(result) + "&Config=" + UrlEncodeBase64(xml);
}

// Records what the callback receives and answers with a preset value. The function from fn() holds
// a pointer to this object, which must outlive it. The result starts at -1, so a 0 seen later must
// have been passed in.
struct Applied {
  int calls = 0;
  std::string config;
  int result = -1;
  bool answer = true;
  ApplyConfig fn() {
    return [this](const std::string& c, int r) {
      ++calls;
      config = c;
      result = r;
      return answer;
    };
  }
};

// The second reply has its fields swapped and "KEY" in capitals, and must lead to the same single
// call with the decoded XML.
TEST(ProcessCMD3Ack, HandsTheConfigurationOn) {
  const std::string xml = "<Config><FDUMP FLAG=\"2\"/></Config>";
  for (const std::string& reply :
       {Ack(Inner(0, xml)), "data=" + EncryptPayload(Inner(0, xml), kKey) + "&KEY=1"}) {
    Applied applied;
    std::vector<std::string> lines;
    EXPECT_TRUE(ProcessCMD3Ack(reply, kKey, applied.fn(),
                               [&](const std::string& l) { lines.push_back(l); }));
    EXPECT_EQ(applied.calls, 1);
    EXPECT_EQ(applied.config, xml);
    EXPECT_EQ(applied.result, 0);
    for (const auto& line : lines) EXPECT_EQ(line.find("FDUMP"), std::string::npos) << line;
  }
}

// The cases fail one layer deeper each time: the outer fields, the key's value, decryption of
// empty data, then the inner fields. None may reach the callback, so a bad reply leaves the
// configuration as it was.
TEST(ProcessCMD3Ack, RejectsMalformedReplies) {
  const std::string good_data = EncryptPayload(Inner(0, "<Config/>"), kKey);
  struct Case {
    std::string reply;
    std::string log;
  };
  const std::vector<Case> cases = {
      {"key=1&data=" + good_data + "&x=1", "解析CMD3 ACK的key&data失败"},
      {"key=1", "解析CMD3 ACK的key&data失败"},
      {"key=1&data", "解析CMD3 ACK的key&data失败"},
      {"key=2&data=" + good_data, "未知的CMD3 ACK key (2)"},
      {"key=1&data=", "解密服务器数据失败"},
      {Ack("nRet=0"), "解析nRet&config失败"},
      {Ack("nRet=0&Config=x&More=1"), "解析nRet&config失败"},
  };
  for (const auto& c : cases) {
    Applied applied;
    std::vector<std::string> lines;
    EXPECT_FALSE(ProcessCMD3Ack(c.reply, kKey, applied.fn(), [&](const std::string& l) {
      lines.push_back(l);
    })) << c.reply;
    EXPECT_EQ(applied.calls, 0) << c.reply;
    ASSERT_FALSE(lines.empty());
    // Only the last line is compared, because the field parser may have logged its own line before
    // it.
    EXPECT_EQ(lines.back(), c.log) << c.reply;
  }
  // A result of 1 doesn't stop the processing: the callback still gets it with the broken XML, and
  // its refusal makes the whole call fail.
  Applied refusing;
  refusing.answer = false;
  std::vector<std::string> lines;
  EXPECT_FALSE(ProcessCMD3Ack(Ack(Inner(1, "<bad")), kKey, refusing.fn(),
                              [&](const std::string& l) { lines.push_back(l); }));
  EXPECT_EQ(refusing.result, 1);
  EXPECT_EQ(lines.back(), "解析config失败");
}

struct UrlCase {
  std::string url;
  bool ok;
  std::string host, path;
  uint16_t port;
  bool secure;
};

// Without a port, http gives 80 and https 443; without a path, "/" is used. A query stays in the
// path, and so does a trailing blank. The scheme must be in lower case at the very start. Port 0
// is refused, and so is 70000, which would wrap to 4464 in 16 bits.
TEST(SplitUrl, Forms) {
  const std::vector<UrlCase> cases = {
      {"http://reports.example/cgi-bin/bugreport", true, "reports.example", "/cgi-bin/bugreport",
       80, false},
      {"http://127.0.0.1:8080", true, "127.0.0.1", "/", 8080, false},
      {"http://host:8080/a/b?c=1", true, "host", "/a/b?c=1", 8080, false},
      {"https://host/cgi-bin/bugreport", true, "host", "/cgi-bin/bugreport", 443, true},
      {"https://host:8443", true, "host", "/", 8443, true},
      {"http://host/cgi-bin/bugreport ", true, "host", "/cgi-bin/bugreport ", 80, false},
      {"HTTP://host/", false, "", "", 0, false},
      {"ftp://host/", false, "", "", 0, false},
      {" http://host/", false, "", "", 0, false},
      {"http://host:0/", false, "", "", 0, false},
      {"http://host:70000/", false, "", "", 0, false},
  };
  for (const auto& c : cases) {
    ServerUrl parts;
    ASSERT_EQ(SplitUrl(c.url, parts), c.ok) << c.url;
    if (!c.ok) continue;
    EXPECT_EQ(parts.host, c.host) << c.url;
    EXPECT_EQ(parts.path, c.path) << c.url;
    EXPECT_EQ(parts.port, c.port) << c.url;
    EXPECT_EQ(parts.secure, c.secure) << c.url;
  }
}

}  // namespace
}  // namespace pavoke::reporter
