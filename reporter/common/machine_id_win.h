// The machine identity from the system: the first disk's product id, the processor's brand
// string and the adapters of the IP helper.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reporter/common/machine_id.h"

namespace pavoke::reporter {

bool ReadDiskId(std::string& text);
bool ReadCpuBrand(std::string& text);
// The chosen adapter's MAC text and description; both empty and false without an adapter.
bool ReadMacAddress(std::string& mac_text, std::string& description);

// The two IP-helper readers: each fills the list and runs the filter chain on its records.
bool M_GetAdaptersInfo(std::vector<AdapterRecord>& list);
bool M_GetAdaptersAddresses(std::vector<AdapterRecord>& list);
// The fallback when both fail: the adapters' addresses from NetBIOS, without descriptions.
bool GetMACByNetBIOS(std::vector<AdapterRecord>& list);

class CMIDGenerator {
 public:
  // The identity number; the inputs are logged with it.
  static uint32_t Generate();
};

}  // namespace pavoke::reporter
