// The Win32 file a GET to file streams into, opened through the path check.
#pragma once

#include <string>

#include "app/http_client/curl_http_client.h"
#include "ime/base/wide_string.h"

namespace pavoke::app {

class WinFileTarget : public DownloadTarget {
 public:
  explicit WinFileTarget(ime::WideString path) : path_(std::move(path)) {}
  // A file still open is closed and kept.
  ~WinFileTarget() override;

  bool Open() override;
  bool Write(const void* data, size_t size, uint64_t offset) override;
  void Close(bool keep) override;
  std::string Name() const override { return path_.ToUtf8(); }

 private:
  ime::WideString path_;
  void* file_ = nullptr;  // HANDLE while open
};

}  // namespace pavoke::app
