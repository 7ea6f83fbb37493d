// The reporter's command line against a crashed process whose only readable memory is the
// input itself, mapped at 0x10000: the UTF-16 text up to the first line feed is the command
// line. The intake and the logger switches read it without reaching outside the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "reporter/core/intake.h"
#include "reporter/core/logger_options.h"

using namespace pavoke::reporter;

namespace {

constexpr uint64_t kBase = 0x10000;

class InputProcess : public CrashedProcess {
 public:
  InputProcess(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Attach(const BugInfo& info) override { return info.process_id % 2 == 0; }
  size_t Read(uint64_t address, void* out, size_t size) override {
    if (address < kBase || address - kBase >= size_) return 0;
    const size_t n = std::min<size_t>(size, size_ - (address - kBase));
    std::memcpy(out, data_ + (address - kBase), n);
    return n;
  }
  uint32_t LastError() override { return 30; }
  uint64_t Handle() override { return 0x44; }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string line(size / 2, u'\0');
  std::memcpy(line.data(), data, line.size() * 2);
  line.resize(std::min(line.find(u'\n'), line.size()));
  ParseLoggerOptions(line);
  InputProcess process(data, size);
  const Intake intake = TakeCrash(SplitLoggerWords(line), line, process, BlockLayout::k64,
                                  [](const std::u16string&) {});
  if (intake.block && intake.block->size() > size) abort();
  if (intake.block && intake.block->extended_text().size() > kExtendedTextUnits) abort();
  if (intake.ext_info && intake.ext_info->ext3.size() > kExtInfoSizeLimit / 2) abort();
  return 0;
}
