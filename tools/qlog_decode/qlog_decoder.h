// Reads log files of the encrypted block logger: checks every block's magics, length and
// sequence, agrees each block's key from its client public key and the private key,
// deciphers and decompresses the payload, and gives back the lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pavoke::qlog_decode {

enum class Compressor { kZlib, kZstd };

struct DecodedBlock {
  size_t offset = 0;  // of the start magic in the file
  uint8_t magic = 0;
  uint16_t seq = 0;
  uint8_t begin_hour = 0;
  uint8_t end_hour = 0;
  uint32_t payload_length = 0;
  bool synchronous = false;
  bool key_agreed = false;
  Compressor compressor = Compressor::kZlib;
  std::string text;  // the decoded payload
};

struct DecodeResult {
  std::vector<DecodedBlock> blocks;
  std::vector<std::string> errors;  // one text per fault found; empty when all is well
  // Bytes passed over where no whole block started: after each damaged stretch the
  // decoder goes on at the next offset where a whole block starts.
  size_t skipped_bytes = 0;

  // The decoded text of all blocks in order, split at newlines.
  std::vector<std::string> Lines() const;
  std::string Text() const;
};

// `private_key_hex` is the 64-hex-character secp256k1 private key that pairs with the
// configured public key; blocks whose magic says no key was agreed need none.
DecodeResult DecodeLog(std::string_view bytes, std::string_view private_key_hex);
DecodeResult DecodeLogFile(const std::filesystem::path& path, std::string_view private_key_hex);

// The TEA key of a block: the first 16 bytes of the ECDH secret, as four little-endian words.
bool AgreeBlockKey(std::string_view private_key_hex, const uint8_t client_public_key[64],
                   uint32_t key[4]);
// Deciphers every complete 8-byte group in place; a final partial group stays as it is.
void DecipherPayload(uint8_t* data, size_t len, const uint32_t key[4]);

}  // namespace pavoke::qlog_decode
