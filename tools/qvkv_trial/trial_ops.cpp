/*
 * Turns a seed into store operations and a writer's printed log back into the values a store may
 * hold. makeOp() is the link: the writer performs its result, and apply() calls it again with the
 * same prefix, seed and index, so values never travel through the log. Changing the number or
 * order of its draws changes every operation after that point.
 */
#include "tools/qvkv_trial/trial_ops.h"

#include <cstdio>
#include <fstream>

namespace qvkv_trial {

namespace {

uint64_t splitmix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::string varint64(uint64_t v) {
  std::string out;
  // Seven bits go out at a time, lowest first, with the top bit set on each byte but the last: 300
  // becomes AC 02.
  while (v >= 0x80) {
    out.push_back(static_cast<char>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
  return out;
}

}  // namespace

Op makeOp(const std::string& prefix, uint64_t seed, uint64_t index) {
  uint64_t state = seed * 0x100000001B3ull ^ index;
  Op op;
  op.key = prefix + std::to_string(splitmix(state) % kKeysPerWriter);
  const uint64_t kind = splitmix(state) % 100;
  if (kind < 55) {
    op.typed = true;
    // C++17 evaluates the left side of a shift first, so both processes draw alike. The shift of 0
    // to 63 gives varints of every length.
    op.number = splitmix(state) >> (splitmix(state) % 64);
    op.value = varint64(op.number);
    return op;
  }
  // Mostly short values, some kept by position in the file (256 bytes and more).
  const size_t length = kind < 88 ? 1 + splitmix(state) % 64 : 256 + splitmix(state) % 3841;
  op.value.resize(length);
  for (size_t i = 0; i < length; i += 8) {
    const uint64_t r = splitmix(state);
    for (size_t b = 0; b < 8 && i + b < length; ++b)
      op.value[i + b] = static_cast<char>(r >> (8 * b));
  }
  return op;
}

WriterLog readWriterLog(const std::string& path) {
  WriterLog log;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  // A line without its newline was cut by the kill and says nothing.
  while (std::getline(in, line) && !in.eof()) {
    if (line.empty()) continue;
    const bool failed = line[0] == 'F';
    const uint64_t index = std::stoull(failed ? line.substr(1) : line);
    if (!failed) log.confirmed.push_back(index);
    log.next = index + 1;
  }
  return log;
}

void History::addWriter(const std::string& prefix) {
  for (int i = 0; i < kKeysPerWriter; ++i) {
    m_allowed.emplace(prefix + std::to_string(i),
                      std::vector<std::optional<std::string>>{std::nullopt});
  }
}

void History::apply(const std::string& prefix, uint64_t seed, const WriterLog& log, bool inFlight) {
  for (uint64_t index : log.confirmed) {
    Op op = makeOp(prefix, seed, index);
    // Older values, including an earlier in-flight one, stop being acceptable here.
    m_allowed[op.key].assign(1, op.value);
    ++m_confirmed;
  }
  if (inFlight) {
    Op op = makeOp(prefix, seed, log.next);
    m_allowed[op.key].push_back(op.value);
  }
}

}  // namespace qvkv_trial
