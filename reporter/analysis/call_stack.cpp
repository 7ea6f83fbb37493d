/*
 * Turns the frames of a crashed thread into report text and picks the module to name as the cause.
 * CallStackBuilder takes frames one by one through AddFrame, which writes a line for each and,
 * until a module is chosen, also passes the frame to ChooseErrorModule. Finish is called after the
 * last frame. The free functions work on paths alone, classifying a module and deriving the
 * product's folder.
 */
#include "reporter/analysis/call_stack.h"

#include "reporter/analysis/text_format.h"

namespace pavoke::reporter {

int FrameLimit(bool mini_dump_written) {
  return mini_dump_written ? kFrameLimitWithDump : kFrameLimitWithoutDump;
}

ModuleStatus ClassifyModule(std::u16string_view path, std::u16string_view windows_folder,
                            std::u16string_view product_tree, std::u16string_view company_name) {
  // An empty folder must be ruled out first, since find would match it in every path.
  const bool in_windows = !windows_folder.empty() && path.find(windows_folder) != path.npos;
  const bool in_product = !product_tree.empty() && path.find(product_tree) != path.npos;
  ModuleStatus status = ModuleStatus::kOther;
  if (in_windows && company_name.find(u"Microsoft") != company_name.npos) {
    status = ModuleStatus::kSystem;
  }
  // Folder and company must both fit. This test comes last, so the product wins if both pairs
  // match.
  if (in_product && company_name.find(u"Veltrix") != company_name.npos) {
    status = ModuleStatus::kProduct;
  }
  return status;
}

std::u16string ProductTreeOf(std::u16string_view reporter_path) {
  const size_t last = reporter_path.rfind(u'\\');
  // Drops the last two parts: "C:\A\bin\r.exe" gives "C:\A". With fewer than two backslashes the
  // result is empty, which ClassifyModule treats as no product tree. At 0, `last - 1` below would
  // wrap and search the whole path.
  if (last == reporter_path.npos || last == 0) return std::u16string();
  const size_t parent = reporter_path.rfind(u'\\', last - 1);
  if (parent == reporter_path.npos) return std::u16string();
  return std::u16string(reporter_path.substr(0, parent));
}

std::u16string FileNameOf(std::u16string_view path) {
  const size_t last = path.rfind(u'\\');
  return std::u16string(last == path.npos ? path : path.substr(last + 1));
}

CallStackBuilder::CallStackBuilder(uint64_t exception_address, BlockLayout layout,
                                   ErrorModuleQuery query)
    : exception_address_(exception_address), layout_(layout), query_(std::move(query)) {}

void CallStackBuilder::ChooseErrorModule(uint64_t pc, const FrameModule& module) {
  const bool known = !module.path.empty();
  const uint64_t base = module.base != 0 ? module.base : pc;
  // With the exception at 0x401234 and base 0x400000 the offset is 0x1234; a base at or above the
  // exception address gives 0.
  const uint64_t offset = base < exception_address_ ? exception_address_ - base : 0;
  result_.error_offset = DecimalDigits(static_cast<uint32_t>(offset));
  if (!known) return;  // "unknown": the next frame tries again
  // Kept even if this module is then skipped as a system one; Finish uses it to see whether any
  // frame had a known module.
  if (result_.first_module.empty()) result_.first_module = module.file_name;
  const ModuleStatus status = query_(module.path, &result_.error_info);
  if (status == ModuleStatus::kSystem) {
    system_skipped_ = true;
    return;
  }
  // A system module called from the product's own code: the fault is most likely the system
  // module's caller, but the product's module is not to be blamed on its own.
  if (status == ModuleStatus::kProduct && system_skipped_) result_.error_info.valid = false;
  // Ends the search: later frames only add to the text.
  result_.error_module = module.file_name;
  chosen_ = true;
}

void CallStackBuilder::AddFrame(uint64_t pc, const FrameModule& module,
                                const std::array<uint64_t, 4>& params) {
  if (pc == 0) return;
  if (!chosen_) ChooseErrorModule(pc, module);
  std::string& line = result_.call_stack;
  if (!module.path.empty()) {
    const std::string offset = PointerText(pc - module.base, layout_);
    // Without a dot this is npos and substr keeps the whole name. The line drops the extension,
    // while the signature below keeps it.
    const size_t dot = module.file_name.rfind('.');
    line += module.file_name.substr(0, dot) + " + 0x" + offset + ": ";
    // Frames without a known module do not use up the signature's limit.
    if (signature_frames_ < kSignatureFrames) {
      result_.stack_signature += module.file_name + "::" + offset + ";";
      ++signature_frames_;
    }
  } else {
    line += "0x" + PointerText(pc, layout_) + "<unknown module>: ";
  }
  line += "(";
  for (size_t i = 0; i < params.size(); ++i) {
    if (i != 0) line += ",";
    line += "0x" + PointerText(params[i], layout_);
  }
  line += ")\r\n";
}

CallStackResult CallStackBuilder::Finish() {
  if (result_.first_module.empty()) result_.error_info.valid = false;
  return result_;
}

}  // namespace pavoke::reporter
