/*
 * Checks how HttpClient::MaskUrl shortens URLs, by plain string comparison, and that
 * doCurlHttpPost carries a body with NULs to a loopback server and fills a buffer with the reply.
 * The POST test has to start the server first, since the CA file in the shared transfer settings
 * comes from it.
 */
#include "app/http_client/http_client.h"

#include <gtest/gtest.h>

#include <string>

#include "app/http_client/curl_http_client.h"
#include "app/http_client/tests/loopback_server.h"
#include "testing/test_support.h"

namespace pavoke::app {
namespace {

TEST(HttpClient, MaskUrlHidesThePathBehindQvsns) {
  const struct {
    const char* url;
    const char* masked;
  } cases[] = {
      {"https://dl.example.com/dict/a.zip", "https://dl.example.com/dict/a.zip"},
      {"https://dl.example.com/qvsns/token123/files/dict_0042.zip?sig=abcdef",
       "https://dl.example.com/qvsns/*_0042.zip?sig=abcdef"},
      // 20 characters or fewer: nothing of the tail is kept.
      {"http://h/qvsns/abcde", "http://h/qvsns/*"},
      {"http://h/qvsns/abcdef", "http://h/qvsns/*ttp://h/qvsns/abcdef"},
      {"/qvsns/", "/qvsns/*"},
      {"http://h/qvsnsx/b", "http://h/qvsnsx/b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HttpClient::MaskUrl(c.url), c.masked) << c.url;
}

TEST(HttpClient, MaskUrlNeverCutsACharacter) {
  // "é" is two bytes; a cut inside it starts the tail after it.
  const std::string url = "http://host/qvsns/x\xC3\xA9" + std::string(19, 'z');
  EXPECT_EQ(HttpClient::MaskUrl(url), "http://host/qvsns/*" + std::string(19, 'z'));
}

TEST(HttpClient, CurlPostFillsTheBufferWithTheReply) {
  pavoke::testing::TempDir dir;
  testing::LoopbackServer server;
  ASSERT_TRUE(server.Start(dir.path()));
  TransferSettings settings;
  settings.ca_file = server.CaFile();
  SetTransferSettings(settings);
  ASSERT_TRUE(CurlHttpClient::init());

  const std::string body("k=v\0tail", 8);
  ime::ByteBuffer out;
  ASSERT_TRUE(HttpClient::doCurlHttpPost(server.Https("/echo"), body, out, {{"X-A", "b"}}));
  EXPECT_EQ(std::string(static_cast<const char*>(out.data()), out.size()), body);

  ime::ByteBuffer headers;
  ASSERT_TRUE(HttpClient::doCurlHttpPost(server.Http("/headers"), "", headers, {{"X-A", "b"}}));
  EXPECT_NE(std::string(static_cast<const char*>(headers.data()), headers.size()).find("X-A: b"),
            std::string::npos);

  // out still holds the echoed reply here; a failed POST must empty it.
  EXPECT_FALSE(HttpClient::doCurlHttpPost(server.Http("/status/500"), body, out, {}));
  EXPECT_EQ(out.size(), 0);
}

}  // namespace
}  // namespace pavoke::app
