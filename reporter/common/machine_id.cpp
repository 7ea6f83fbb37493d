/*
 * Picks the network adapter that identifies the machine and computes the machine id.
 * FilterAdapters drops virtual adapters and then reduces the list to one record; MacText gives an
 * address as hexadecimal text, and MachineIdOf hashes such a text with the disk and CPU texts. The
 * id depends on each byte hashed, so a change to a keyword, the tie-break or the text format can
 * give the same machine a different id.
 */
#include "reporter/common/machine_id.h"

#include <algorithm>
#include <cstring>

namespace pavoke::reporter {
namespace {

std::string Hex(const uint8_t* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool IsVirtual(const AdapterRecord& r) {
  const std::string d = LowerAscii(r.description);
  if (d.find("vmware") != std::string::npos || d.find("ppp/slip") != std::string::npos ||
      d.find("loopback") != std::string::npos) {
    return true;
  }
  const auto& a = r.address;
  if (std::memcmp(a.data(), "DEST", 4) == 0) return true;
  if (a[0] == 0x00 && a[1] == 'S' && a[2] == 'E') return true;
  if (std::all_of(a.begin(), a.end(), [](uint8_t b) { return b == 0; })) return true;
  // Looks for "RAS" at each position; with a 6-byte address `i` runs from 0 to 3.
  for (size_t i = 0; i + 3 <= a.size(); ++i) {
    if (a[i] == 'R' && a[i + 1] == 'A' && a[i + 2] == 'S') return true;
  }
  return false;
}

// Wired means that no keyword matches, so an empty or unknown description counts as wired. The
// blanks in " 3g " keep it from matching inside a longer word.
bool IsWired(const AdapterRecord& r) {
  // "无线" (wireless) and "蓝牙" (bluetooth) as the GBK bytes the descriptions carry.
  static const char* const kKeywords[] = {
      "usb",  "wifi",  "wi-fi", "wireless", "\xCE\xDE\xCF\xDF", "bluetooth", "\xC0\xB6\xD1\xC0",
      "cdma", "ev-do", " 3g ",  "gmcc"};
  const std::string d = LowerAscii(r.description);
  for (const char* k : kKeywords) {
    if (d.find(k) != std::string::npos) return false;
  }
  return true;
}

}  // namespace

// Each byte shifts the hash by 4 bits; the top four bits are folded into bits 4 to 7 and cleared,
// so the result stays below 0x10000000. Bytes 0x61, 0x62 give 0x610 + 0x62 = 0x672.
uint32_t ElfHash(const uint8_t* bytes, size_t size) {
  uint32_t h = 0;
  for (size_t i = 0; i < size; ++i) {
    h = (h << 4) + bytes[i];
    const uint32_t g = h & 0xF0000000u;
    if (g != 0) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}

uint32_t MachineIdOf(const std::string& disk_id, const std::string& cpu_brand,
                     const std::string& mac_text, Md5Digest* digest) {
  Md5 md5;
  // The texts are hashed with nothing between them, so their order is part of the id.
  md5.Update(disk_id.data(), disk_id.size());
  md5.Update(cpu_brand.data(), cpu_brand.size());
  md5.Update(mac_text.data(), mac_text.size());
  const Md5Digest d = md5.Finish();
  if (digest != nullptr) *digest = d;
  return ElfHash(d.data(), d.size());
}

std::string MacText(const AdapterRecord& record) {
  return Hex(record.address.data(), record.address.size());
}

bool ExcludeVirtualAdapters(std::vector<AdapterRecord>& list) {
  if (list.size() >= 2) {
    std::vector<AdapterRecord> kept;
    for (const AdapterRecord& r : list) {
      if (!IsVirtual(r)) kept.push_back(r);
    }
    // If all adapters look virtual the list stays whole, so filtering never empties it.
    if (!kept.empty()) list = std::move(kept);
  }
  return !list.empty();
}

bool ChooseAdapter(std::vector<AdapterRecord>& list) {
  if (list.size() < 2) return !list.empty();
  const bool any_wired = std::any_of(list.begin(), list.end(), IsWired);
  const AdapterRecord* best = nullptr;
  for (const AdapterRecord& r : list) {
    if (any_wired && !IsWired(r)) continue;
    // The lowest address wins, which makes the choice independent of the listing order; among
    // equal addresses the first record stays. `best` cannot end up null, since a record is skipped
    // only when a wired one exists.
    if (best == nullptr || r.address < best->address) best = &r;
  }
  // Copied out first, because `best` points into the list that assign overwrites.
  AdapterRecord chosen = *best;
  list.assign(1, std::move(chosen));
  return true;
}

void FilterAdapters(std::vector<AdapterRecord>& list) {
  ExcludeVirtualAdapters(list);
  ChooseAdapter(list);
}

std::string MachineIdLogText(const std::string& mac_text, const std::string& description,
                             const std::string& disk_id, const std::string& cpu_brand,
                             const Md5Digest& digest, uint32_t mid) {
  return "CMIDGenerator::Generate\r\nMAC: " + mac_text + " (" + description + ")\r\n" +
         "HarddiskID: " + disk_id + "\r\n" + "CPUTrademark: " + cpu_brand + "\r\n\r\n" +
         "GUID: " + Hex(digest.data(), digest.size()) + "\r\n" + "MID: " + std::to_string(mid);
}

}  // namespace pavoke::reporter
