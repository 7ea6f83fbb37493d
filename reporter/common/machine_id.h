// The machine identity "MID": the ELF hash of the MD5 of the first disk's product id, the
// processor's brand string and the address of one chosen network adapter. The adapter is
// chosen by a chain of filters, so that virtual, dial-up and wireless adapters that come and
// go do not change it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "reporter/common/md5.h"

namespace pavoke::reporter {

struct AdapterRecord {
  std::array<uint8_t, 8> address{};  // its bytes first, the rest zero
  std::string description;           // as the reader delivers it, at most 131 bytes
};

inline constexpr size_t kAdapterDescriptionLimit = 131;

// The symbol hash of the System V ABI.
uint32_t ElfHash(const uint8_t* bytes, size_t size);

// MD5 over the three texts joined, then its ELF hash.
uint32_t MachineIdOf(const std::string& disk_id, const std::string& cpu_brand,
                     const std::string& mac_text, Md5Digest* digest = nullptr);

// The 8 address bytes as 16 upper-case hexadecimal digits.
std::string MacText(const AdapterRecord& record);

// Drops virtual, loopback, dial-up and empty adapters when two or more are listed; when all
// would go, the list stays. True when the list is not empty.
bool ExcludeVirtualAdapters(std::vector<AdapterRecord>& list);
// With two or more left, keeps only the smallest address among the wired adapters (among all
// when none is wired); of equal addresses the earliest.
bool ChooseAdapter(std::vector<AdapterRecord>& list);
// The chain, as each reader runs it on its records.
void FilterAdapters(std::vector<AdapterRecord>& list);

// The text logged with each identity.
std::string MachineIdLogText(const std::string& mac_text, const std::string& description,
                             const std::string& disk_id, const std::string& cpu_brand,
                             const Md5Digest& digest, uint32_t mid);

}  // namespace pavoke::reporter
