/*
 * Reads the server's answer to CMD3 and splits server addresses. ProcessCMD3Ack parses the reply
 * into two pairs, checks the key, decrypts the data, parses the result as two pairs again and
 * hands the decoded configuration to the caller's function. Each step runs only if the one before
 * it succeeded, and each failure is logged and returns false. SplitUrl stands apart and shares
 * only the number parsing.
 */
#include "reporter/upload/report_ack.h"

#include <cstdlib>

#include "reporter/upload/payload_codec.h"

namespace pavoke::reporter {

namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t n = 0; n < a.size(); ++n) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[n]) != lower(b[n])) return false;
  }
  return true;
}

// atol: leading blanks, a sign, digits; the rest ignored.
long Atol(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

void Log(const UploadLog& log, const std::string& line) {
  // Calling an empty std::function throws, and ParseKeyValueA has an empty log by default.
  if (log) log(line);
}

}  // namespace

bool ParseKeyValueA(std::string_view text, std::string_view separator, std::string_view name1,
                    std::string_view name2, std::string& value1, std::string& value2,
                    const UploadLog& log) {
  if (text.empty() || separator.empty()) return false;
  std::string rest(text);
  // With a separator behind the last part too, find succeeds for every part: "a=1&b=2" is read as
  // "a=1&b=2&". A text that already ends in a separator yields an empty third part and fails.
  rest += separator;
  int parts = 0;
  auto fail = [&] {
    // The remaining text may hold payload: only its length goes to the log.
    Log(log, "ParseKeyValueA failed: " + std::to_string(rest.size()) + " bytes left.");
    return false;
  };
  while (!rest.empty()) {
    const size_t end = rest.find(separator);
    const std::string_view part = std::string_view(rest).substr(0, end);
    const size_t equals = part.find('=');
    // The count rises only for a part with "=", and a third such part ends the parse. Values set
    // before a failure stay set, so they mean something only when the result is true.
    if (equals == std::string_view::npos || ++parts > 2) return fail();
    const std::string_view key = part.substr(0, equals);
    // The value starts after the first "=", so further ones belong to it. It is a copy because the
    // erase below moves the text that part points into.
    const std::string value(part.substr(equals + 1));
    if (SameName(key, name1)) {
      value1 = value;
    } else if (SameName(key, name2)) {
      value2 = value;
    } else {
      return fail();
    }
    rest.erase(0, end + separator.size());
  }
  if (parts != 2) return fail();
  return true;
}

bool ProcessCMD3Ack(std::string_view reply, std::string_view payload_key, const ApplyConfig& apply,
                    const UploadLog& log) {
  std::string key_text, data;
  if (!ParseKeyValueA(reply, "&", "key", "data", key_text, data, log)) {
    Log(log, "解析CMD3 ACK的key&data失败");
    return false;
  }
  const long key = Atol(key_text);
  // Text that is no number reads as 0 and is refused here as well.
  if (key != 1) {
    Log(log, "未知的CMD3 ACK key (" + std::to_string(static_cast<unsigned long>(key)) + ")");
    return false;
  }
  const std::string decrypted = DecryptPayload(data, payload_key);
  // Also the way out when "key" came twice and data was never set, or when its Base64 was
  // rejected.
  if (decrypted.empty()) {
    Log(log, "解密服务器数据失败");
    return false;
  }
  Log(log, "decrypted text: " + std::to_string(decrypted.size()) + " bytes");
  std::string result_text, config_text;
  if (!ParseKeyValueA(decrypted, "&", "nRet", "Config", result_text, config_text, log)) {
    Log(log, "解析nRet&config失败");
    return false;
  }
  const int result = static_cast<int>(Atol(result_text));
  const std::string config = UrlDecodeBase64(config_text);
  // An empty configuration is still handed on: whether it is acceptable is for apply to say.
  if (!apply || !apply(config, result)) {
    Log(log, "解析config失败");
    return false;
  }
  return true;
}

bool SplitUrl(std::string_view url, ServerUrl& parts) {
  std::string_view rest;
  if (url.substr(0, 7) == "http://") {
    rest = url.substr(7);
    parts.port = 80;
    parts.secure = false;
  } else if (url.substr(0, 8) == "https://") {
    rest = url.substr(8);
    parts.port = 443;
    parts.secure = true;
  } else {
    return false;
  }
  const size_t slash = rest.find('/');
  std::string_view host = rest.substr(0, slash);
  parts.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  const size_t colon = host.find(':');
  if (colon != std::string_view::npos) {
    const long port = Atol(std::string(host.substr(colon + 1)));
    // An empty or non-numeric port reads as 0 and fails here. The path, default port and scheme
    // are already stored by then, so parts is not to be used after false.
    if (port < 1 || port > 65535) return false;
    parts.port = static_cast<uint16_t>(port);
    host = host.substr(0, colon);
  }
  parts.host = std::string(host);
  return true;
}

}  // namespace pavoke::reporter
