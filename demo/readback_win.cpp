// Reads back what a run left behind: the due times in the dictionary store, the version of
// the installed text service, the decoded log and the crash reporter's log.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/qvkv_utils.h"
#include "demo/commands.h"
#include "ime/base/product_paths.h"
#include "platform/utf.h"
#include "reporter/core/tlg_record.h"
#include "tools/qlog_decode/qlog_decoder.h"

namespace pavoke::demo {

int PrintState() {
  // The same store system the program opens, under the data folder.
  app::QVKVUtils::InitQVKV();
  qvkv::QVKV* store = app::QVKVUtils::GetSafeQVKV(app::kUpdateDictStore);
  if (store == nullptr) {
    std::printf("store\tunavailable\n");
    return 1;
  }
  for (const char* key : {app::kNormalDictNextUpdateTimeKey, app::kHotDictNextUpdateTimeKey}) {
    bool has = false;
    const uint64_t value = store->getUInt64(key, 0, &has);
    std::printf("due\t%s\t%llu\t%s\n", key, static_cast<unsigned long long>(value),
                has ? "stored" : "absent");
  }
  app::QVKVUtils::UnInitQVKV();
  const ime::FileVersion v = ime::GetTipDllVersion();
  std::printf("tip_version\t%u.%u.%u.%u\n", v.major, v.minor, v.build, v.revision);
  return 0;
}

int PrintLog(const std::string& folder, const std::string& key_file) {
  std::ifstream in(key_file);
  std::ostringstream text;
  text << in.rdbuf();
  std::string key = text.str();
  key.erase(std::remove_if(key.begin(), key.end(), [](char c) { return c <= ' '; }), key.end());

  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".qlog") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  int status = files.empty() ? 1 : 0;
  for (const auto& file : files) {
    const qlog_decode::DecodeResult result = qlog_decode::DecodeLogFile(file, key);
    const std::string lines = result.Text();
    std::fwrite(lines.data(), 1, lines.size(), stdout);
    for (const std::string& fault : result.errors) {
      std::fprintf(stderr, "%s: %s\n", file.string().c_str(), fault.c_str());
      status = 1;
    }
  }
  return status;
}

int PrintTlg(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return 1;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string all = bytes.str();
  // A log whose writer was cut off mid-record keeps its sound records up to there.
  const std::vector<std::u16string> messages = reporter::TlgMessages(all);
  for (const std::u16string& message : messages) {
    std::printf("%s\n", pavoke::platform::Utf16ToUtf8(message).c_str());
  }
  std::fprintf(stderr, "%zu records in %zu bytes\n", messages.size(), all.size());
  return 0;
}

}  // namespace pavoke::demo
