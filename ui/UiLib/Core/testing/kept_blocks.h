// Memory for objects that delete themselves, kept for the whole test: a delete marks its block
// and fills it with a pattern instead of handing it back, so a write into a deleted object and
// a second delete show, where the heap would only fail later and elsewhere. A class takes it
// with KEPT_BLOCKS_ALLOCATION(); one test thread only.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace UiLib::testing {

class KeptBlocks {
 public:
  static constexpr unsigned char kDeleted = 0xDB;

  static KeptBlocks& Get() {
    static KeptBlocks blocks;
    return blocks;
  }

  void* Allocate(size_t size) {
    blocks_.push_back(Block{std::make_unique<unsigned char[]>(size), size, 0});
    return blocks_.back().bytes.get();
  }
  void Release(void* p) {
    for (Block& block : blocks_) {
      if (block.bytes.get() != p) continue;
      ++block.deletes;
      std::memset(p, kDeleted, block.size);
      return;
    }
  }

  size_t Count() const { return blocks_.size(); }
  // How often the block of the `index`th object was deleted.
  int Deletes(size_t index) const { return blocks_[index].deletes; }
  // Whether a deleted block still holds the pattern its delete wrote.
  bool Untouched(size_t index) const {
    const Block& block = blocks_[index];
    for (size_t i = 0; i < block.size; ++i) {
      if (block.bytes[i] != kDeleted) return false;
    }
    return true;
  }
  void Clear() { blocks_.clear(); }

 private:
  struct Block {
    std::unique_ptr<unsigned char[]> bytes;
    size_t size;
    int deletes;
  };
  std::vector<Block> blocks_;
};

}  // namespace UiLib::testing

#define KEPT_BLOCKS_ALLOCATION()                               \
  static void* operator new(size_t size) {                     \
    return ::UiLib::testing::KeptBlocks::Get().Allocate(size); \
  }                                                            \
  static void operator delete(void* p) { ::UiLib::testing::KeptBlocks::Get().Release(p); }
