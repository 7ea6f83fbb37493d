// Reads the logger's files back for tests: decodes them with the development key pair and
// splits each line into its fields. Header only: link pavoke_qlog_decoder.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "testing/test_support.h"
#include "tools/qlog_decode/qlog_decoder.h"

namespace pavoke::testing {

// One decoded line "[I][time][pid, tid*][tag][file:line, function][body". A line without
// that header (the appender's own lines) has level 0 and only its body.
struct LogLine {
  char level = 0;
  std::string tag;
  std::string file_line;
  std::string function;
  std::string body;
};

inline LogLine ParseLogLine(const std::string& line) {
  LogLine out;
  out.body = line;
  if (line.size() < 3 || line[0] != '[' || line[2] != ']') return out;
  std::vector<size_t> cuts;  // positions of the first five "]["
  for (size_t at = line.find("]["); at != std::string::npos && cuts.size() < 5;
       at = line.find("][", at + 2)) {
    cuts.push_back(at);
  }
  if (cuts.size() < 5) return out;
  auto field = [&](int i) { return line.substr(cuts[i] + 2, cuts[i + 1] - cuts[i] - 2); };
  out.level = line[1];
  out.tag = field(2);
  const std::string where = field(3);
  const size_t comma = where.find(", ");
  out.file_line = where.substr(0, comma);
  if (comma != std::string::npos) out.function = where.substr(comma + 2);
  out.body = line.substr(cuts[4] + 2);
  return out;
}

// The private key that pairs with the development default of the log public key.
inline std::string DevLogPrivateKey() {
  std::string key = ReadFile(SourceDir() / "tools" / "dev-keys" / "log_private_key.txt");
  key.erase(std::remove_if(key.begin(), key.end(), [](char c) { return c <= ' '; }), key.end());
  return key;
}

// Decodes one file's bytes; every fault the decoder finds is appended to `errors`.
inline std::vector<LogLine> DecodeLogBytes(std::string_view bytes,
                                           std::vector<std::string>* errors) {
  const qlog_decode::DecodeResult result = qlog_decode::DecodeLog(bytes, DevLogPrivateKey());
  errors->insert(errors->end(), result.errors.begin(), result.errors.end());
  std::vector<LogLine> lines;
  for (const std::string& line : result.Lines()) lines.push_back(ParseLogLine(line));
  return lines;
}

// Every ".qlog" file of the folder, in name order.
inline std::vector<LogLine> DecodeLogFolder(const std::filesystem::path& folder,
                                            std::vector<std::string>* errors) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".qlog") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<LogLine> lines;
  for (const auto& file : files) {
    std::vector<LogLine> more = DecodeLogBytes(ReadFile(file), errors);
    lines.insert(lines.end(), more.begin(), more.end());
  }
  return lines;
}

}  // namespace pavoke::testing
