/*
 * Masks URLs for the log and runs a blocking POST through a CurlHttpClient made for that one call.
 * The POST joins the name and value pairs into header lines, picks the client's method by the
 * URL's scheme and copies the reply into the caller's buffer.
 */
#include "app/http_client/http_client.h"

#include "app/base/log.h"
#include "app/http_client/curl_http_client.h"

namespace pavoke::app {

std::string HttpClient::MaskUrl(std::string_view url) {
  constexpr std::string_view kMarker = "/qvsns/";
  constexpr size_t kTail = 20;
  const size_t at = url.find(kMarker);
  if (at == std::string_view::npos) return std::string(url);
  std::string masked(url.substr(0, at));
  masked += "/qvsns/*";
  if (url.size() > kTail) {
    // A 50-byte URL gives 30; if bytes 30 and 31 continue a UTF-8 character, the tail starts at 32
    // and is 18 bytes long.
    size_t from = url.size() - kTail;
    // Never start inside a UTF-8 sequence.
    while (from < url.size() && (static_cast<unsigned char>(url[from]) & 0xC0) == 0x80) ++from;
    masked += url.substr(from);
  }
  return masked;
}

bool HttpClient::doCurlHttpPost(
    const std::string& url, const std::string& body, ime::ByteBuffer& out,
    const std::vector<std::pair<std::string, std::string>>& postHeaders) {
  std::vector<std::string> lines;
  lines.reserve(postHeaders.size());
  for (const auto& [name, value] : postHeaders) lines.push_back(name + ":" + value);
  CurlHttpClient client;
  std::string received;
  const int rc = CurlHttpClient::IsHttpsUrl(url) ? client.HttpsPost(url, body, lines, &received)
                                                 : client.HttpPost(url, body, lines, &received);
  if (rc != kCurlOk) {
    PV_LOG(kLogError, "HttpClient", "HttpClient::doCurlHttpPost", "CURL post url failed,error={}",
           rc);
  }
  // Runs on failure too: the client has emptied `received` by then, so `out` gets zero bytes.
  out.Assign(received.data(), static_cast<int32_t>(received.size()));
  return rc == kCurlOk;
}

}  // namespace pavoke::app
