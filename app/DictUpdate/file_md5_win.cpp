/*
 * Streams a file through an OpenSSL digest context in fixed 64 KiB blocks, so memory use does not
 * grow with the file, while two deleters release the handle and the context on every return path.
 */
#include "app/DictUpdate/file_md5.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "platform/win32.h"

namespace pavoke::app {

namespace {

struct FileCloser {
  void operator()(void* file) const { CloseHandle(file); }
};
struct DigestFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

bool FileMd5Hex(const std::u16string& path, std::string* hex) {
  // Sharing only reads makes the open fail while another handle can write the file, and keeps
  // writers out during hashing.
  HANDLE raw = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  // Failure is INVALID_HANDLE_VALUE, not null, so it is tested before the unique_ptr would own and
  // close it.
  if (raw == INVALID_HANDLE_VALUE) return false;
  std::unique_ptr<void, FileCloser> file(raw);
  std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return false;
  std::vector<unsigned char> block(1 << 16);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), block.data(), static_cast<DWORD>(block.size()), &got, nullptr)) {
      return false;
    }
    // A successful read of zero bytes means end of file; an empty file still gets a digest.
    if (got == 0) break;
    if (EVP_DigestUpdate(context.get(), block.data(), got) != 1) return false;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return false;
  static constexpr char kDigits[] = "0123456789abcdef";
  // The output is first touched here, so a false return leaves the caller's string unchanged.
  hex->clear();
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: byte 0xA7 gives "a7".
    hex->push_back(kDigits[digest[i] >> 4]);
    hex->push_back(kDigits[digest[i] & 15]);
  }
  return true;
}

}  // namespace pavoke::app
