// A crashed process made of readable regions; a read returns what lies inside one region.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "reporter/core/intake.h"

namespace pavoke::reporter {

class FakeProcess : public CrashedProcess {
 public:
  // Mapping an address again replaces the whole region there, which is how tests change or empty
  // memory already mapped.
  void Map(uint64_t address, std::vector<uint8_t> bytes) { regions_[address] = std::move(bytes); }
  template <typename T>
  void Put(uint64_t address, T value) {
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    Map(address, std::move(bytes));
  }
  void MapText(uint64_t address, std::u16string_view text) {
    std::vector<uint8_t> bytes(text.size() * 2);
    std::memcpy(bytes.data(), text.data(), bytes.size());
    Map(address, std::move(bytes));
  }

  bool Attach(const BugInfo&) override { return true; }
  // The region with the highest start at or below the address answers. Nothing is joined across
  // regions: 64 bytes asked of a 63-byte region give 63, and an address past its end gives 0 even
  // if another region follows.
  size_t Read(uint64_t address, void* out, size_t size) override {
    auto it = regions_.upper_bound(address);
    if (it == regions_.begin()) return 0;
    --it;
    const auto& [base, bytes] = *it;
    if (address >= base + bytes.size()) return 0;
    const size_t n = std::min<size_t>(size, base + bytes.size() - address);
    std::memcpy(out, bytes.data() + (address - base), n);
    return n;
  }
  // 299 is the Windows code for a partial copy.
  uint32_t LastError() override { return 299; }
  uint64_t Handle() override { return 0x444; }

 private:
  std::map<uint64_t, std::vector<uint8_t>> regions_;
};

}  // namespace pavoke::reporter
