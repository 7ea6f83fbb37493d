// The operations a trial writer performs, derived from a seed so that the checker can
// tell what each one wrote, and the confirmed history a checker holds a store to.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qvkv_trial {

// Keys per writer: enough records to grow, compact and rewrite a small store.
constexpr int kKeysPerWriter = 300;

struct Op {
  std::string key;
  bool typed = false;  // setUInt64 (value holds its varint bytes), else storeValue
  uint64_t number = 0;
  std::string value;  // the bytes the store holds afterwards
};

// Operation `index` of the writer with `prefix` and `seed`.
Op makeOp(const std::string& prefix, uint64_t seed, uint64_t index);

// What a writer's output says: the operations that returned true or false, in order.
struct WriterLog {
  std::vector<uint64_t> confirmed;
  uint64_t next = 0;  // the operation that may have been in flight
};
WriterLog readWriterLog(const std::string& path);

// For every key, the values a store may hold now: the latest confirmed one (or absence)
// and, after a kill, the value of the operation in flight.
class History {
 public:
  void addWriter(const std::string& prefix);
  // Takes in a writer's run: its confirmed operations, then the one in flight.
  void apply(const std::string& prefix, uint64_t seed, const WriterLog& log, bool inFlight);
  // Checks every key of every writer; each mismatch is described in `problems`. Afterwards
  // each key expects exactly what was found.
  template <typename Lookup>
  size_t check(Lookup lookup, std::vector<std::string>& problems);

  size_t confirmedCount() const { return m_confirmed; }

 private:
  std::map<std::string, std::vector<std::optional<std::string>>> m_allowed;
  size_t m_confirmed = 0;
};

template <typename Lookup>
size_t History::check(Lookup lookup, std::vector<std::string>& problems) {
  size_t lost = 0;
  for (auto& [key, allowed] : m_allowed) {
    std::optional<std::string> found = lookup(key);
    bool ok = false;
    for (const auto& a : allowed) ok = ok || a == found;
    if (!ok) {
      ++lost;
      problems.push_back(
          key + ": found " +
          (found ? std::to_string(found->size()) + " bytes" : std::string("nothing")) +
          ", expected " +
          (allowed.front() ? std::to_string(allowed.front()->size()) + " bytes"
                           : std::string("nothing")));
    }
    allowed.assign(1, found);
  }
  return lost;
}

}  // namespace qvkv_trial
