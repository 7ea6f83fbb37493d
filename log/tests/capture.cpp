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

}  // namespace kesk::qlog::testing
