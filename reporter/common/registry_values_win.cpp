/*
 * Opens the application's key under HKEY_CURRENT_USER afresh in each read or write and closes it
 * when the call returns, so a changed value is seen by the next call. The one thing kept between
 * calls is the internal mode flag, which ReadUseInterMod raises and ReadFullDumpPolicy falls back
 * on. ReadUseInterMod therefore has to run before the policy is asked for if the registry's
 * internal mode is to count.
 */
#include "reporter/common/registry_values_win.h"

#include <atomic>
#include <vector>

#include "reporter/common/detail/wide_p.h"
#include "reporter/common/text_helpers.h"

namespace pavoke::reporter {

using detail::U;
using detail::W;

namespace {

// 0 until ReadUseInterMod finds the value 1. It is atomic so that a thread can ask IsInterMode
// without a lock.
std::atomic<uint32_t> g_inter_mode{0};

// Owns one open registry key. A failed open leaves a null handle, which callers test through get()
// before reading; copying is deleted because two owners would close the same handle twice.
class Key {
 public:
  Key(const char16_t* application, REGSAM access) {
    if (RegOpenKeyExW(HKEY_CURRENT_USER, W(GetBugReportRegKey(application)), 0, access, &h_) !=
        ERROR_SUCCESS) {
      h_ = nullptr;
    }
  }
  ~Key() {
    if (h_ != nullptr) RegCloseKey(h_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  HKEY get() const { return h_; }
  // For RegCreateKeyExW to fill in, so that the destructor closes the created key too. Use it only
  // while get() is null, or the handle held before is lost.
  HKEY* out() { return &h_; }

  bool ReadDword(const char16_t* name, DWORD& value) const {
    DWORD type = 0;
    DWORD size = sizeof value;
    // The type is checked because a short value of another type would also fit in four bytes. Such
    // a value may already have overwritten `value`, so the result must be tested before `value` is
    // used.
    return RegQueryValueExW(h_, W(name), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
               ERROR_SUCCESS &&
           type == REG_DWORD;
  }
  // Reads into a zeroed buffer of `bytes` bytes; one more unit is kept zero, so a value that
  // fills the buffer is still terminated.
  bool ReadText(const char16_t* name, size_t bytes, std::u16string& text) const {
    std::vector<WCHAR> buffer(bytes / sizeof(WCHAR) + 1, 0);
    DWORD size = static_cast<DWORD>(bytes);
    // A value longer than `bytes` makes the query fail and counts as unreadable; it is not cut.
    // `text` then keeps what it held.
    if (RegQueryValueExW(h_, W(name), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                         &size) != ERROR_SUCCESS) {
      return false;
    }
    text = U(buffer.data());
    return true;
  }

 private:
  HKEY h_ = nullptr;
};

}  // namespace

std::u16string GetBugReportRegKey(const char16_t* application) {
  std::u16string key = u"SOFTWARE\\Veltrix\\bugReport\\";
  if (application != nullptr) key += application;
  return key;
}

bool ReadFullDumpPolicy(const std::u16string& crash_hash, const char16_t* application) {
  Key key(application, KEY_READ);
  if (key.get() == nullptr) return IsInterMode() != 0;
  DWORD policy = 0;
  const bool is_dword = key.ReadDword(u"FullDump", policy);
  if (is_dword && policy == 1) {
    std::u16string hash;
    if (key.ReadText(u"HASH", 100, hash)) {
      // 100 bytes hold 50 units, and at most 49 of them are compared, which leaves one for a
      // terminator.
      if (hash.size() > 49) hash.resize(49);
      if (hash == crash_hash) return true;
    }
  }
  if (is_dword && policy == 2) return true;
  return IsInterMode() != 0;
}

bool WriteFullDumpPolicy(uint32_t value, const std::u16string& crash_hash,
                         const char16_t* application) {
  Key key(application, KEY_ALL_ACCESS);
  if (key.get() == nullptr) {
    if (value == 0) return true;  // nothing to clear
    if (RegCreateKeyExW(HKEY_CURRENT_USER, W(GetBugReportRegKey(application)), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.out(),
                        nullptr) != ERROR_SUCCESS) {
      *key.out() = nullptr;
      return false;
    }
  }
  const DWORD dword = value;
  RegSetValueExW(key.get(), W(u"FullDump"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword),
                 sizeof dword);
  // Masks out bit 1: 0 and 2 give 0 and drop the hash, while 1 and 3 give 1 and store it. Policy 2
  // applies to every crash, so a hash left from an earlier policy 1 has no use.
  if ((value & ~2u) != 0) {
    // REG_SZ data is counted in bytes with its terminator: a hash of 32 units is written as 66
    // bytes.
    RegSetValueExW(key.get(), W(u"HASH"), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(crash_hash.c_str()),
                   static_cast<DWORD>((crash_hash.size() + 1) * sizeof(WCHAR)));
  } else {
    RegDeleteValueW(key.get(), W(u"HASH"));
  }
  return true;
}

bool ReadExtRptFiles(std::vector<std::u16string>& list, const char16_t* application) {
  if (application == nullptr) return false;
  Key key(application, KEY_READ);
  if (key.get() == nullptr) return false;
  std::u16string text;
  if (!key.ReadText(u"ExtRptFile", 780, text)) return false;
  SplitText(text, u';', list);
  return true;
}

bool ReadInstallDirs(std::vector<std::u16string>& install, std::vector<std::u16string>& excluded,
                     const char16_t* application) {
  if (application == nullptr) return false;
  Key key(application, KEY_READ);
  if (key.get() == nullptr) return false;
  std::u16string text;
  if (!key.ReadText(u"InstallDir", 520, text)) return false;
  SplitText(text, u';', install);
  // The excluded folders are optional, so a failed read leaves `excluded` as it was and the call
  // still succeeds.
  if (key.ReadText(u"ExcDir", 260, text)) SplitText(text, u';', excluded);
  return true;
}

void ReadUseInterMod(const char16_t* application) {
  Key key(application, KEY_READ);
  if (key.get() == nullptr) return;
  DWORD value = 0;
  if (key.ReadDword(u"bUseInterMod", value) && value == 1) g_inter_mode.store(1);
}

uint32_t IsInterMode() { return g_inter_mode.load(); }

}  // namespace pavoke::reporter
