// The report server's answer to the crash summary: "key" and "data", whose payload decrypts to
// "nRet" and the configuration; and the server address's parts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pavoke::reporter {

// The reporter's log, one line at a time (UTF-8).
using UploadLog = std::function<void(const std::string&)>;

// Splits `text` at `separator` into exactly two "name=value" parts whose names are `name1`
// and `name2` (either order, case-insensitive; a repeated name overwrites). False for an empty
// text, a part without "=", another name, or not exactly two parts.
bool ParseKeyValueA(std::string_view text, std::string_view separator, std::string_view name1,
                    std::string_view name2, std::string& value1, std::string& value2,
                    const UploadLog& log = {});

// Hands the configuration text and result code to the server configuration; true when it
// was parsed.
using ApplyConfig = std::function<bool(const std::string& config, int result)>;

// Checks the answer's key (1), decrypts its data with the payload key and hands "Config"
// (decoded) and "nRet" on. True when the configuration was parsed.
bool ProcessCMD3Ack(std::string_view reply, std::string_view payload_key, const ApplyConfig& apply,
                    const UploadLog& log);

struct ServerUrl {
  std::string host;
  std::string path;
  uint16_t port = 80;
  bool secure = false;  // "https://"
};

// "http://" (port 80) or "https://" (port 443), exact case; the host runs to the first "/"
// (path "/" without one) and may end in ":port". False for another scheme or a port outside
// 1 to 65535.
bool SplitUrl(std::string_view url, ServerUrl& parts);

}  // namespace pavoke::reporter
