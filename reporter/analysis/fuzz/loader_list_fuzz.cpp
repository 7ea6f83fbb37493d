// The loader list and the range list are read out of a crashed process: any bytes may be there.
// The input is the memory of a process, mapped from address 0x10000 upwards; its first word is
// the PEB address and its second the range list address.
#include <cstdint>
#include <cstring>
#include <string>

#include "reporter/analysis/process_memory.h"

namespace {

class BytesProcess : public pavoke::reporter::CrashedProcess {
 public:
  BytesProcess(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Attach(const pavoke::reporter::BugInfo&) override { return true; }
  size_t Read(uint64_t address, void* out, size_t size) override {
    if (address < kBase || address - kBase >= size_) return 0;
    const size_t n = std::min<uint64_t>(size, size_ - (address - kBase));
    std::memcpy(out, data_ + (address - kBase), n);
    return n;
  }
  uint32_t LastError() override { return 0; }
  uint64_t Handle() override { return 0; }
  static constexpr uint64_t kBase = 0x10000;

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16) return 0;
  uint64_t peb = 0, list = 0;
  std::memcpy(&peb, data, 8);
  std::memcpy(&list, data + 8, 8);
  BytesProcess process(data, size);
  const pavoke::reporter::AnalysisLog log = [](const std::u16string&) {};
  for (const auto layout :
       {pavoke::reporter::BlockLayout::k64, pavoke::reporter::BlockLayout::k32}) {
    pavoke::reporter::ReadLoaderModules(process, peb, layout, log);
    pavoke::reporter::ReadProgramRanges(process, list, layout);
  }
  return 0;
}
