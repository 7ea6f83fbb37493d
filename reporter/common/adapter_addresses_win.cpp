// The second adapter reader, in a file of its own: its types need winsock2.h ahead of
// windows.h, which the project's win32.h cannot give.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "reporter/common/machine_id.h"
#include "reporter/common/report_log.h"
#include "reporter/common/text_helpers.h"

#if defined(PAVOKE_WINELIB)
#define NOMINMAX
#define WINE_NO_UNICODE_MACROS
// Wine's winsock names clash with the C library's unless prefixed.
#define USE_WS_PREFIX
#endif
#include "platform/win32_headers_begin.h"
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include "platform/win32_headers_end.h"
#undef small

namespace pavoke::reporter {

#if defined(PAVOKE_WINELIB)
constexpr ULONG kIpv4 = WS_AF_INET;
#else
constexpr ULONG kIpv4 = AF_INET;
#endif

bool M_GetAdaptersAddresses(std::vector<AdapterRecord>& list);

namespace {

// The smaller of the two lengths bounds the copy, so a hardware address longer than the record's
// array is cut. The description limit counts bytes of the converted text, not characters.
AdapterRecord AddressRecord(const BYTE* address, size_t length, std::string description) {
  AdapterRecord r;
  std::memcpy(r.address.data(), address, std::min<size_t>(length, r.address.size()));
  if (description.size() > kAdapterDescriptionLimit) description.resize(kAdapterDescriptionLimit);
  r.description = std::move(description);
  return r;
}

// Adds one record per unicast address: an adapter with two addresses appears twice, one with none
// not at all. The result tells whether this call added something, whatever the list held before.
bool AnalysisAdaptersAddresses(const IP_ADAPTER_ADDRESSES* adapters,
                               std::vector<AdapterRecord>& list) {
  if (adapters == nullptr) {
    ReportLog(u"Invalid parameters in AnalysisAdaptersAddresses.");
    return false;
  }
  const size_t before = list.size();
  for (const IP_ADAPTER_ADDRESSES* a = adapters; a != nullptr; a = a->Next) {
    std::string description;
    if (a->Description != nullptr) {
      // With length -1 the count includes the closing zero: "ab" gives 3, is converted into 3
      // bytes and then cut to 2. A count of 1 is an empty text and 0 a failure; both leave the
      // description empty.
      const int bytes =
          WideCharToMultiByte(936, 0, a->Description, -1, nullptr, 0, nullptr, nullptr);
      if (bytes > 1) {
        description.resize(static_cast<size_t>(bytes));
        WideCharToMultiByte(936, 0, a->Description, -1, description.data(), bytes, nullptr,
                            nullptr);
        description.resize(static_cast<size_t>(bytes) - 1);
      }
    }
    for (const IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
      list.push_back(AddressRecord(a->PhysicalAddress, a->PhysicalAddressLength, description));
    }
  }
  return list.size() > before;
}

}  // namespace

bool M_GetAdaptersAddresses(std::vector<AdapterRecord>& list) {
  ReportLog(u"M_GetAdaptersAddresses begin.");
  ULONG size = 0;
  ULONG rc = GetAdaptersAddresses(kIpv4, 0, nullptr, nullptr, &size);
  std::vector<unsigned char> buffer;
  // The list can grow between two calls, so an overflow is retried up to five times, with 896
  // bytes to spare: a request for 4000 gets 4896. `size` must be set to the new room before each
  // call.
  for (int tries = 0; rc == ERROR_BUFFER_OVERFLOW && tries < 5; ++tries) {
    buffer.assign(size + 896, 0);
    size = static_cast<ULONG>(buffer.size());
    rc = GetAdaptersAddresses(kIpv4, 0, nullptr,
                              reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (rc != ERROR_SUCCESS) {
    ReportLog(u"GetAdaptersAddresses failed (" + DecimalText(int64_t{static_cast<LONG>(rc)}) +
              u").");
    return false;
  }
  if (!AnalysisAdaptersAddresses(reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), list)) {
    return false;
  }
  // Works on the whole list, including records the caller already had in it, and leaves a single
  // one.
  FilterAdapters(list);
  return true;
}

}  // namespace pavoke::reporter
