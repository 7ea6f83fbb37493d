/*
 * Reads the disk, processor and adapter texts and turns them into one logged number. Generate runs
 * the readers in turn, each leaving its text empty when it fails, and passes whatever was found to
 * MachineIdOf. For the adapter, GetMAC tries the IP helper readers first and NetBIOS last, and
 * each source's records are narrowed by FilterAdapters before ReadMacAddress takes the first one
 * left. The number depends on the exact bytes of the texts, so trimming or reformatting one of
 * them gives known machines a new identity.
 */
#include "reporter/common/machine_id_win.h"

// win32.h (through wide_p.h) first: these expect the Windows types.
#include "reporter/common/detail/wide_p.h"
#include <winioctl.h>
#if defined(PAVOKE_WINELIB)
#include <ntddstor.h>  // Wine keeps the storage query here
#endif
#include <iphlpapi.h>
#include <nb30.h>
#include <cpuid.h>

#include <cstring>

#include "reporter/common/report_log.h"
#include "reporter/common/system_info_win.h"
#include "reporter/common/text_helpers.h"

namespace pavoke::reporter {

using detail::W;

namespace {

bool AlphaNumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string Cut(std::string text) {
  if (text.size() > kAdapterDescriptionLimit) text.resize(kAdapterDescriptionLimit);
  return text;
}

// A usual 6-byte address fills the first six bytes and leaves two zero, so 00-1A-2B-3C-4D-5E later
// reads as 001A2B3C4D5E0000. Longer addresses are cut to 8 bytes.
AdapterRecord Record(const BYTE* address, size_t length, std::string description) {
  AdapterRecord r;
  std::memcpy(r.address.data(), address, std::min<size_t>(length, r.address.size()));
  r.description = Cut(std::move(description));
  return r;
}

// Appends one record for each IP address, not for each adapter: an adapter with two addresses
// gives two equal records. Returns false when nothing was added, which sends GetMAC on to its next
// reader.
bool AnalysisAdaptersInfo(const IP_ADAPTER_INFO* adapters, std::vector<AdapterRecord>& list) {
  if (adapters == nullptr) {
    ReportLog(u"Invalid parameters in AnalysisAdaptersInfo.");
    return false;
  }
  const size_t before = list.size();
  for (const IP_ADAPTER_INFO* a = adapters; a != nullptr; a = a->Next) {
    // The length is bounded by the array, so a description that fills it without a terminator is
    // not read past its end.
    const std::string description(a->Description, strnlen(a->Description, sizeof a->Description));
    const IP_ADDR_STRING* ip = &a->IpAddressList;
    // The first address node is embedded in the adapter, so the loop body runs at least once and
    // an adapter without an assigned IP is still listed.
    do {
      list.push_back(Record(a->Address, a->AddressLength, description));
      ip = ip->Next;
    } while (ip != nullptr);
  }
  return list.size() > before;
}

}  // namespace

bool ReadDiskId(std::string& text) {
  text.clear();
  // Asking for no read or write access is enough for a property query and spares the caller
  // administrator rights.
  HANDLE device = CreateFileW(W(u"\\\\.\\PhysicalDrive0"), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (device == INVALID_HANDLE_VALUE) return false;
  STORAGE_PROPERTY_QUERY query{};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  alignas(8) unsigned char buffer[1024] = {};
  DWORD returned = 0;
  const BOOL ok = DeviceIoControl(device, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query,
                                  buffer, sizeof buffer, &returned, nullptr);
  CloseHandle(device);
  if (!ok || returned < sizeof(STORAGE_DEVICE_DESCRIPTOR)) return false;
  const auto* descriptor = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(buffer);
  const DWORD offset = descriptor->ProductIdOffset;
  // An offset of zero means that the device reports no product id. One beyond the buffer would
  // point outside the bytes that were fetched.
  if (offset == 0 || offset >= sizeof buffer) return false;
  const char* product = reinterpret_cast<const char*>(buffer + offset);
  const std::string id(product, strnlen(product, sizeof buffer - offset));
  // An id that starts with a space or another sign is refused as a whole, not trimmed, and the
  // text stays empty.
  if (id.empty() || !AlphaNumeric(id[0])) return false;
  text = id;
  return true;
}

// Each of the three processor leaves returns 16 characters in EAX, EBX, ECX and EDX, so 12
// registers give 48 bytes in reading order. The 49th byte of the buffer stays zero and ends the
// string.
bool ReadCpuBrand(std::string& text) {
  text.clear();
  unsigned int regs[12] = {};
  for (unsigned int i = 0; i < 3; ++i) {
    __cpuid(0x80000002u + i, regs[i * 4], regs[i * 4 + 1], regs[i * 4 + 2], regs[i * 4 + 3]);
  }
  char brand[49] = {};
  std::memcpy(brand, regs, 48);
  if (brand[0] == 0) return false;
  text = brand;
  return true;
}

bool M_GetAdaptersInfo(std::vector<AdapterRecord>& list) {
  ReportLog(u"M_GetAdaptersInfo begin.");
  ULONG size = 0;
  ULONG rc = GetAdaptersInfo(nullptr, &size);
  // A null buffer is expected to fail with an overflow that reports the needed size. Other codes,
  // including the one for a machine without adapters, end this reader.
  if (rc != ERROR_BUFFER_OVERFLOW) {
    ReportLog(u"GetAdaptersInfo failed (" + DecimalText(int64_t{static_cast<LONG>(rc)}) +
              u") for the first time.");
    return false;
  }
  // The extra room lets the second call succeed when the adapter list has grown a little since the
  // size was asked.
  std::vector<unsigned char> buffer(size + 1408);
  size = static_cast<ULONG>(buffer.size());
  auto* adapters = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  rc = GetAdaptersInfo(adapters, &size);
  if (rc != ERROR_SUCCESS) {
    ReportLog(u"GetAdaptersInfo failed (" + DecimalText(int64_t{static_cast<LONG>(rc)}) +
              u") for the second time.");
    return false;
  }
  if (!AnalysisAdaptersInfo(adapters, list)) return false;
  FilterAdapters(list);
  return true;
}

bool GetMACByNetBIOS(std::vector<AdapterRecord>& list) {
  ReportLog(u"GetMACByNetBIOS begin.");
  LANA_ENUM lanas{};
  NCB ncb{};
  ncb.ncb_command = NCBENUM;
  ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&lanas);
  ncb.ncb_length = sizeof lanas;
  if (Netbios(&ncb) != NRC_GOODRET) return false;
  for (UCHAR i = 0; i < lanas.length && i < MAX_LANA; ++i) {
    // The block is zeroed before each command, because the previous call left its own results in
    // it.
    ncb = NCB{};
    ncb.ncb_command = NCBRESET;
    ncb.ncb_lana_num = lanas.lana[i];
    if (Netbios(&ncb) != NRC_GOODRET) continue;
    struct {
      // The status and its name table come back in one piece, so the names need room even though
      // just the address is used.
      ADAPTER_STATUS status;
      NAME_BUFFER names[30];
    } answer{};
    static_assert(sizeof answer <= 600);
    ncb = NCB{};
    ncb.ncb_command = NCBASTAT;
    ncb.ncb_lana_num = lanas.lana[i];
    std::memset(ncb.ncb_callname, ' ', NCBNAMSZ);
    // An asterisk padded with spaces asks for the status of the local adapter itself.
    ncb.ncb_callname[0] = '*';
    ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&answer);
    ncb.ncb_length = 600 < sizeof answer ? 600 : sizeof answer;
    if (Netbios(&ncb) != NRC_GOODRET) continue;
    list.push_back(Record(answer.status.adapter_address, 6, std::string()));
  }
  FilterAdapters(list);
  // True even when no adapter answered, which is why ReadMacAddress also tests for an empty list.
  return true;
}

// Fills the list through the IP helper, else NetBIOS, and narrows it to the chosen adapter.
bool GetMAC(std::vector<AdapterRecord>& list) {
  uint32_t errors = 0;
  list.clear();
  bool ip_helper = M_GetAdaptersInfo(list);
  if (!ip_helper) {
    // A reader can fail after it has added records, so the list is emptied before the next one
    // fills it.
    list.clear();
    ip_helper = M_GetAdaptersAddresses(list);
  }
  if (!ip_helper) {
    errors |= 2;
    ReportLog(u"M_GetAdaptersInfo and M_GetAdaptersAddresses failed (" +
              DecimalText(uint64_t{errors}) + u").");
    list.clear();
    if (!GetMACByNetBIOS(list)) {
      list.clear();
      return false;
    }
  }
  return true;
}

bool ReadMacAddress(std::string& mac_text, std::string& description) {
  mac_text.clear();
  description.clear();
  std::vector<AdapterRecord> list;
  if (!GetMAC(list) || list.empty()) return false;
  mac_text = MacText(list[0]);
  description = list[0].description;
  return true;
}

uint32_t CMIDGenerator::Generate() {
  std::string disk, cpu, mac, description;
  // The results are ignored on purpose of the design: a reader that fails contributes an empty
  // text, and the identity is made from the others.
  ReadDiskId(disk);
  ReadCpuBrand(cpu);
  ReadMacAddress(mac, description);
  Md5Digest digest{};
  const uint32_t mid = MachineIdOf(disk, cpu, mac, &digest);
  const std::string text = MachineIdLogText(mac, description, disk, cpu, digest, mid);
  ReportLog(AnsiToWide(text.c_str(), static_cast<int>(text.size())));
  return mid;
}

}  // namespace pavoke::reporter
