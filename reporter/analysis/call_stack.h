// What the walk of the crashing thread's stack makes of its frames: the call-stack text, the
// stack signature, the first module and the error module with the exception's offset in it.
// The walker itself (the system's, or the x86 build's own) hands the frames in one by one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "reporter/core/crash_block_copy.h"

namespace pavoke::reporter {

inline constexpr int kFrameLimitWithDump = 50;
inline constexpr int kFrameLimitWithoutDump = 5000;
inline constexpr int kSignatureFrames = 12;

// When a mini dump holds the stack already the walk stays short.
int FrameLimit(bool mini_dump_written);

// Where a module lives, for the choice of the error module.
enum class ModuleStatus : int {
  kOther = 1,    // anything else
  kProduct = 2,  // in the product's own tree, by the product's maker
  kSystem = 3,   // in the Windows folder, by the system's maker
};

struct ErrorModuleInfo {
  bool valid = false;
  std::u16string file_name;
  std::u16string path;
  std::u16string product_name;
  std::u16string company_name;
};

// The status of a module from where it lies and who made it. Both folder tests are
// case-sensitive substring tests of the path; so are the maker tests.
ModuleStatus ClassifyModule(std::u16string_view path, std::u16string_view windows_folder,
                            std::u16string_view product_tree, std::u16string_view company_name);
// The product tree: the reporter's executable path cut at its last backslash twice.
std::u16string ProductTreeOf(std::u16string_view reporter_path);
// The text after the last backslash (all of it without one).
std::u16string FileNameOf(std::u16string_view path);

// The module that holds a frame's address. Without a module file the path is empty and the
// base is the address's allocation base, or 0 when even that is unknown.
struct FrameModule {
  uint64_t base = 0;
  std::string file_name;  // narrow, with its extension
  std::u16string path;
};

struct CallStackResult {
  std::string call_stack;  // one line per frame
  std::string stack_signature;
  std::string first_module;
  std::string error_module;
  std::string error_offset;
  ErrorModuleInfo error_info;
};

// Fills the error-module information for a module path and gives its status.
using ErrorModuleQuery = std::function<ModuleStatus(const std::u16string& path, ErrorModuleInfo*)>;

class CallStackBuilder {
 public:
  CallStackBuilder(uint64_t exception_address, BlockLayout layout, ErrorModuleQuery query);

  // One frame the walker stopped at, with its four parameter words. A program counter of 0
  // gives no line.
  void AddFrame(uint64_t pc, const FrameModule& module, const std::array<uint64_t, 4>& params);
  // After the last frame: without a first module the error-module information is not valid.
  CallStackResult Finish();

 private:
  void ChooseErrorModule(uint64_t pc, const FrameModule& module);

  uint64_t exception_address_;
  BlockLayout layout_;
  ErrorModuleQuery query_;
  CallStackResult result_;
  bool chosen_ = false;
  bool system_skipped_ = false;
  int signature_frames_ = 0;
};

}  // namespace pavoke::reporter
