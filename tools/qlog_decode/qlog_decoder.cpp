/*
 * Decodes the bytes of a log in one forward pass. DecodeLog asks BlockFault whether a whole block
 * starts at the current offset; if not, it records an error and jumps to the next offset that
 * IsResyncPoint accepts. The payload of a synchronous block is its text as it stands. An
 * asynchronous one goes through AgreeBlockKey and DecipherPayload when its magic says a key was
 * agreed, and then through Inflate or ZstdDecompress. Faults are gathered in the result and do not
 * stop the pass, and each block is decoded without state from the one before.
 */
#include "tools/qlog_decode/qlog_decoder.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <zlib.h>
#include <zstd.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace pavoke::qlog_decode {
namespace {

// Start magic 1, sequence 2, begin and end hour 1 each, payload length 4 and client public key 64
// bytes: 73 in all. The payload follows, then a one-byte end magic.
constexpr size_t kHeader = 73;

struct Magic {
  bool synchronous;
  bool key_agreed;
  Compressor compressor;
};

// The two compressors do not number their variants in the same order: 7 is asynchronous with a
// key, while 11, its counterpart by position, is synchronous without one. So the table is written
// out rather than computed. An unknown magic leaves `out` untouched.
bool MagicInfo(uint8_t magic, Magic* out) {
  switch (magic) {
    case 6:
      *out = {true, true, Compressor::kZlib};
      return true;
    case 7:
      *out = {false, true, Compressor::kZlib};
      return true;
    case 8:
      *out = {true, false, Compressor::kZlib};
      return true;
    case 9:
      *out = {false, false, Compressor::kZlib};
      return true;
    case 10:
      *out = {true, true, Compressor::kZstd};
      return true;
    case 11:
      *out = {true, false, Compressor::kZstd};
      return true;
    case 12:
      *out = {false, true, Compressor::kZstd};
      return true;
    case 13:
      *out = {false, false, Compressor::kZstd};
      return true;
    default:
      return false;
  }
}

// Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 would not
// fit a signed int. The caller must have four readable bytes at `p`.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Trailing line ends and spaces are dropped first, so a key read from a text file works: "0a\n"
// gives the single byte 10. Empty input succeeds with no bytes, so callers must check the length
// themselves. On a bad digit `out` may already hold the bytes before it.
bool HexToBytes(std::string_view hex, std::vector<uint8_t>& out) {
  while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r' || hex.back() == ' ')) {
    hex.remove_suffix(1);
  }
  if (hex.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    for (char c : hex.substr(i, 2)) {
      value <<= 4;
      if (c >= '0' && c <= '9')
        value |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        value |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        value |= static_cast<unsigned>(c - 'A' + 10);
      else
        return false;
    }
    out.push_back(static_cast<uint8_t>(value));
  }
  return true;
}

// One deleter with an overload per OpenSSL type lets a single alias own them all. The BIGNUM
// overload wipes the number before freeing it, as it holds the private scalar.
struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
  void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); }
  void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
  void operator()(BIGNUM* p) const { BN_clear_free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, PkeyFree>;

// Builds a secp256k1 key from its private scalar or its uncompressed public point.
Owned<EVP_PKEY> MakeKey(const uint8_t* bytes, size_t len, bool is_private) {
  Owned<OSSL_PARAM_BLD> bld(OSSL_PARAM_BLD_new());
  if (!bld) return nullptr;
  OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, "secp256k1", 0);
  // Declared outside the branch because the builder keeps only a pointer to the number until
  // OSSL_PARAM_BLD_to_param copies it; freed earlier, it would be read after its end.
  Owned<BIGNUM> scalar;
  if (is_private) {
    scalar.reset(BN_bin2bn(bytes, static_cast<int>(len), nullptr));
    if (!scalar || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, scalar.get())) {
      return nullptr;
    }
  } else if (!OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, bytes, len)) {
    return nullptr;
  }
  Owned<OSSL_PARAM> params(OSSL_PARAM_BLD_to_param(bld.get()));
  Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
      EVP_PKEY_fromdata(ctx.get(), &key, is_private ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                        params.get()) <= 0) {
    return nullptr;
  }
  return Owned<EVP_PKEY>(key);
}

std::string Inflate(const uint8_t* data, size_t len, std::string* error) {
  z_stream zs{};
  // Negative window bits select raw deflate with a 32 KB window: no zlib header is expected and no
  // checksum is verified.
  if (inflateInit2(&zs, -15) != Z_OK) {
    *error = "inflateInit2 failed";
    return {};
  }
  std::string out;
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(len);
  char chunk[16384];
  // The stream is sync-flushed after every line and never finished: read until the input
  // is used up and the output drained.
  while (true) {
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = sizeof(chunk);
    const int rc = inflate(&zs, Z_SYNC_FLUSH);
    out.append(chunk, sizeof(chunk) - zs.avail_out);
    // Z_BUF_ERROR means that no progress was possible. It comes up when the last output filled the
    // chunk exactly and the next call finds nothing left, so it ends the loop without an error.
    if (rc == Z_STREAM_END || rc == Z_BUF_ERROR) break;
    if (rc != Z_OK) {
      *error = std::string("inflate failed: ") + (zs.msg ? zs.msg : std::to_string(rc));
      break;
    }
    // A full chunk may leave more output inside zlib even with the input used up, so only spare
    // room in the chunk proves that it is drained.
    if (zs.avail_in == 0 && zs.avail_out != 0) break;
  }
  inflateEnd(&zs);
  return out;
}

std::string ZstdDecompress(const uint8_t* data, size_t len, std::string* error) {
  ZSTD_DStream* ds = ZSTD_createDStream();
  ZSTD_initDStream(ds);
  std::string out;
  ZSTD_inBuffer in{data, len, 0};
  char chunk[16384];
  // The input can expand to more than one 16384-byte chunk, so each pass appends only the `o.pos`
  // bytes written and goes on from `in.pos`.
  while (in.pos < in.size) {
    ZSTD_outBuffer o{chunk, sizeof(chunk), 0};
    const size_t rc = ZSTD_decompressStream(ds, &o, &in);
    out.append(chunk, o.pos);
    if (ZSTD_isError(rc)) {
      *error = std::string("zstd failed: ") + ZSTD_getErrorName(rc);
      break;
    }
  }
  // Drain what the decoder still holds for the input it has taken.
  while (true) {
    ZSTD_outBuffer o{chunk, sizeof(chunk), 0};
    const size_t rc = ZSTD_decompressStream(ds, &o, &in);
    out.append(chunk, o.pos);
    if (ZSTD_isError(rc) || o.pos == 0) break;
  }
  ZSTD_freeDStream(ds);
  return out;
}

}  // namespace

// Splits the joined text rather than each block's, so a line that runs across two blocks stays
// whole. A newline at the very end adds no empty line, but an empty line in the middle is kept:
// "a\n\nb" gives three.
std::vector<std::string> DecodeResult::Lines() const {
  std::vector<std::string> lines;
  std::istringstream in(Text());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string DecodeResult::Text() const {
  std::string text;
  for (const auto& block : blocks) text += block.text;
  return text;
}

bool AgreeBlockKey(std::string_view private_key_hex, const uint8_t client_public_key[64],
                   uint32_t key[4]) {
  std::vector<uint8_t> priv;
  if (!HexToBytes(private_key_hex, priv) || priv.size() != 32) return false;
  uint8_t point[65];
  // The block stores only the X and Y coordinates, 32 bytes each; OpenSSL expects the 0x04 prefix
  // of an uncompressed point before them.
  point[0] = 0x04;
  std::copy(client_public_key, client_public_key + 64, point + 1);
  Owned<EVP_PKEY> own = MakeKey(priv.data(), priv.size(), true);
  Owned<EVP_PKEY> peer = MakeKey(point, sizeof(point), false);
  if (!own || !peer) return false;
  Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own.get(), nullptr));
  uint8_t secret[32];
  // Holds the buffer's capacity going into the derivation and the secret's real length coming out.
  size_t secret_len = sizeof(secret);
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 ||
      EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) <= 0 ||
      EVP_PKEY_derive(ctx.get(), secret, &secret_len) <= 0 || secret_len != 32) {
    return false;
  }
  for (int i = 0; i < 4; ++i) key[i] = Le32(secret + 4 * i);
  return true;
}

void DecipherPayload(uint8_t* data, size_t len, const uint32_t key[4]) {
  constexpr uint32_t kDelta = 0x9E3779B9;
  for (size_t g = 0; g + 8 <= len; g += 8) {
    uint32_t y = Le32(data + g);
    uint32_t z = Le32(data + g + 4);
    // The enciphering rounds are undone from last to first, so the sum starts at its final value,
    // wrapped to 32 bits: 0x9E3779B9 * 16 gives 0xE3779B90. For the same reason `z` is restored
    // before `y` in each round.
    uint32_t sum = kDelta * 16;
    for (int r = 0; r < 16; ++r) {
      z -= ((y << 4) + key[2]) ^ (y + sum) ^ ((y >> 5) + key[3]);
      y -= ((z << 4) + key[0]) ^ (z + sum) ^ ((z >> 5) + key[1]);
      sum -= kDelta;
    }
    for (int i = 0; i < 4; ++i) {
      data[g + i] = static_cast<uint8_t>(y >> (8 * i));
      data[g + 4 + i] = static_cast<uint8_t>(z >> (8 * i));
    }
  }
}

namespace {

// Why no whole block starts at `offset`, or empty when one does.
std::string BlockFault(const uint8_t* data, size_t size, size_t offset) {
  Magic info{};
  if (!MagicInfo(data[offset], &info)) return "bad start magic " + std::to_string(data[offset]);
  // The checks run in this order because the fields below may be read only once the header is
  // known to be there. The smallest block is 74 bytes: the header and the end magic.
  if (size - offset < kHeader + 1) return "block cut short inside its header";
  const uint32_t payload = Le32(data + offset + 5);
  // Summed in 64 bits so that a huge payload length cannot wrap around where size_t is 32 bits.
  // `end` is the index of the end magic, so it must lie below `size`.
  const uint64_t end = offset + kHeader + uint64_t{payload};
  if (end >= size) {
    return "payload length " + std::to_string(payload) + " runs past the end of the file";
  }
  if (data[end] != 0) return "end magic is " + std::to_string(data[end]) + ", not 0";
  // Sequence 0 is kept for synchronous blocks; an asynchronous block must carry another number.
  const bool seq_zero = data[offset + 1] == 0 && data[offset + 2] == 0;
  if (info.synchronous != seq_zero) {
    const int seq = data[offset + 1] | data[offset + 2] << 8;
    return "sequence " + std::to_string(seq) + " in " +
           (info.synchronous ? "a synchronous" : "an asynchronous") + " block";
  }
  if (data[offset + 3] > 23 || data[offset + 4] > 23) return "hour out of range";
  return {};
}

// A whole block with payload (the logger writes no other) followed by another whole block
// or the end: damaged bytes rarely pass for that by chance.
bool IsResyncPoint(const uint8_t* data, size_t size, size_t offset) {
  if (!BlockFault(data, size, offset).empty() || Le32(data + offset + 5) == 0) return false;
  // Cannot pass `size`, since BlockFault has just found the end magic inside the data; at most it
  // equals `size`, which the next line tests before anything is read there.
  const size_t next = offset + kHeader + Le32(data + offset + 5) + 1;
  return next == size || BlockFault(data, size, next).empty();
}

}  // namespace

DecodeResult DecodeLog(std::string_view bytes, std::string_view private_key_hex) {
  DecodeResult result;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t offset = 0;
  while (offset < bytes.size()) {
    const std::string where = "offset " + std::to_string(offset) + ": ";
    std::string fault = BlockFault(data, bytes.size(), offset);
    if (fault.empty()) {
      // A torn block's length may end by chance on a zero inside the blocks after it; then
      // no block follows it, and a whole block starts inside it.
      const size_t next = offset + kHeader + Le32(data + offset + 5) + 1;
      Magic following{};
      // The costly scan runs only when the byte after the block is no start magic. If the scan
      // finds no whole block inside, this one is still decoded and the stray bytes are reported on
      // the next turn.
      if (next != bytes.size() && !MagicInfo(data[next], &following)) {
        for (size_t at = offset + 1; at < next; ++at) {
          if (IsResyncPoint(data, bytes.size(), at)) {
            fault = "block overlaps the whole block at offset " + std::to_string(at);
            break;
          }
        }
      }
    }
    if (!fault.empty()) {
      // Resynchronise: the next offset where a whole block starts.
      size_t next = offset + 1;
      while (next < bytes.size() && !IsResyncPoint(data, bytes.size(), next)) ++next;
      // The search begins one byte on, so every fault moves the pass forward. A tear of 30 bytes
      // before a good block adds 30 here and one error.
      result.skipped_bytes += next - offset;
      result.errors.push_back(
          where + fault + "; skipped " + std::to_string(next - offset) + " bytes to " +
          (next < bytes.size() ? "offset " + std::to_string(next) : std::string("the end")));
      offset = next;
      continue;
    }
    Magic info{};
    // Cannot fail here, as BlockFault has already accepted this magic.
    MagicInfo(data[offset], &info);
    DecodedBlock block;
    block.offset = offset;
    block.magic = data[offset];
    block.seq = static_cast<uint16_t>(data[offset + 1] | data[offset + 2] << 8);
    block.begin_hour = data[offset + 3];
    block.end_hour = data[offset + 4];
    block.payload_length = Le32(data + offset + 5);
    block.synchronous = info.synchronous;
    block.key_agreed = info.key_agreed;
    block.compressor = info.compressor;
    const size_t end = offset + kHeader + block.payload_length;
    // A copy, because DecipherPayload works in place and the caller's bytes are read-only.
    std::vector<uint8_t> payload(data + offset + kHeader, data + end);
    if (block.synchronous) {
      block.text.assign(payload.begin(), payload.end());
    } else {
      bool ok = true;
      if (block.key_agreed) {
        uint32_t key[4];
        ok = AgreeBlockKey(private_key_hex, data + offset + 9, key);
        if (ok) {
          DecipherPayload(payload.data(), payload.size(), key);
        } else {
          // The block is still added below with empty text, so its header fields remain visible to
          // the caller.
          result.errors.push_back(where + "no key agreed with the block's client key");
        }
      }
      if (ok) {
        std::string error;
        block.text = block.compressor == Compressor::kZlib
                         ? Inflate(payload.data(), payload.size(), &error)
                         : ZstdDecompress(payload.data(), payload.size(), &error);
        // Text decoded before the failure stays in the block beside the error.
        if (!error.empty()) result.errors.push_back(where + error);
      }
    }
    result.blocks.push_back(std::move(block));
    offset = end + 1;
  }
  return result;
}

DecodeResult DecodeLogFile(const std::filesystem::path& path, std::string_view private_key_hex) {
  // Binary mode keeps Windows from translating line ends, which would alter the blocks and shift
  // their offsets.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    DecodeResult result;
    result.errors.push_back("cannot open " + path.string());
    return result;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // The temporary string lives until the call returns, and the result owns copies of all it needs.
  return DecodeLog(bytes.str(), private_key_hex);
}

}  // namespace pavoke::qlog_decode
