// The language files: the same bytes as "bugreport.ini" lines, as the string bundle and as
// "I18n\config.xml".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/utf.h"
#include "reporter/common/report_strings.h"

namespace {

// Serves the same input as the ini lines and as the content of whichever file is asked for. The
// other answers are constants, so a run depends on the input alone.
class Sources : public pavoke::reporter::StringSources {
 public:
  explicit Sources(std::string bytes) : bytes_(std::move(bytes)) {}
  std::u16string Resource(uint32_t) override { return u"x"; }
  std::vector<std::u16string> IniEntries() override {
    std::vector<std::u16string> lines;
    std::u16string text = pavoke::platform::Utf8ToUtf16(bytes_);
    size_t start = 0;
    for (size_t at; (at = text.find(u'\n', start)) != std::u16string::npos; start = at + 1) {
      lines.push_back(text.substr(start, at - start));
    }
    // The rest after the last newline counts as a line even when empty: "a\n" gives "a" and "",
    // and empty input gives one empty line.
    lines.push_back(text.substr(start));
    return lines;
  }
  std::optional<std::u16string> BaseDir() override { return u"C:\\R"; }
  std::optional<std::string> ReadFile(const std::u16string&) override { return bytes_; }
  uint32_t BlockLcid() override { return 0; }
  uint32_t SystemLcid() override { return 2052; }
  void Log(const std::u16string&) override {}

 private:
  std::string bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built with an explicit length, so zero bytes inside the input are kept.
  Sources sources(std::string(reinterpret_cast<const char*>(data), size));
  pavoke::reporter::LoadStringTable(sources);
  return 0;
}
