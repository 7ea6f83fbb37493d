/*
 * Swaps the logger's output for Record while a CaptureAppender lives, and gives tests the
 * development keys and a temporary folder's path in UTF-8. Record copies what the logger hands it
 * into one vector shared by the whole process, under a mutex because several threads may log.
 * Creating a capture empties that vector, so a second one made while the first still lives wipes
 * the first one's lines.
 */
#include "log/tests/capture.h"

#include <mutex>

#include "generated/settings.h"
#include "testing/test_support.h"

namespace kesk::qlog::testing {
namespace {

std::mutex g_mutex;
std::vector<CapturedLine> g_lines;

void Record(const LogEntryInfo* info, const char* text) {
  CapturedLine line;
  if (info != nullptr) {
    line.has_info = true;
    line.info = *info;
    // info holds just a pointer to the tag, so the text is copied here; a null tag becomes an
    // empty string.
    line.tag = info->tag ? info->tag : "";
  }
  line.text = text;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_lines.push_back(std::move(line));
}

}  // namespace

CaptureAppender::CaptureAppender() : previous_(logger_set_output(Record)) { clear(); }

CaptureAppender::~CaptureAppender() { logger_set_output(previous_); }

const std::vector<CapturedLine>& CaptureAppender::lines() const { return g_lines; }

void CaptureAppender::clear() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_lines.clear();
}

std::string DevPublicKey() { return pavoke::settings::kLogPublicKey; }

std::string DevPrivateKey() {
  std::string key = pavoke::testing::ReadFile(pavoke::testing::SourceDir() /
                                              "tools/dev-keys/log_private_key.txt");
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
  return key;
}

std::string LogPath(const pavoke::testing::TempDir& dir) {
  std::string out;
  const std::u16string wide = dir.win();
  for (size_t i = 0; i < wide.size(); ++i) {
    uint32_t c = wide[i];
    // A surrogate pair is two units for one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600, written as four bytes below. The ++i consumes the second unit.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace kesk::qlog::testing
