// protoc --decode_raw reads the bytes without the schemas, so it shows what really is on
// the wire. Native only: the test starts a Linux program.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "ime/protocol/tests/message_filler.h"
#include "ipc/ipc.pb.h"
#include "protocol/commands.pb.h"
#include "protocol/update.pb.h"
#include "testing/test_support.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

// The bytes go through a file and a shell redirect because a message may contain zero bytes, which
// a command line cannot carry. If the program cannot be started, the returned text matches no
// expected output, so the caller's comparison fails and shows the reason.
std::string DecodeRaw(const std::string& wire) {
  pavoke::testing::TempDir dir;
  const auto in = dir.path() / "wire.bin";
  pavoke::testing::WriteFile(in, wire);
  const std::string cmd = std::string(PAVOKE_PROTOC) + " --decode_raw < '" + in.string() + "'";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "popen failed";
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // A non-zero status means that the tool failed, for instance on bytes it could not parse. EXPECT
  // is used because ASSERT only compiles in functions returning void; the output is still returned
  // for the comparison.
  EXPECT_EQ(pclose(p), 0);
  return out;
}

// What decode_raw prints for the values that FillMessage sets, written from the field
// numbers and kinds of the descriptor.
void Expect(const Descriptor* d, int depth, const std::string& indent, std::string* out) {
  std::vector<const FieldDescriptor*> fields;
  for (int i = 0; i < d->field_count(); ++i) fields.push_back(d->field(i));
  // Descriptors list fields in declaration order, while the serialiser writes them by number, so
  // the expected text has to be sorted the same way.
  std::sort(fields.begin(), fields.end(),
            [](auto* a, auto* b) { return a->number() < b->number(); });
  for (const FieldDescriptor* f : fields) {
    const int n = f->number();
    const std::string num = std::to_string(n);
    // FillMessage gives a repeated field two elements and a singular one a single value; k picks
    // the same value rule here as it does there.
    for (int k = 0; k < (f->is_repeated() ? 2 : 1); ++k) {
      switch (f->cpp_type()) {
        case FieldDescriptor::CPPTYPE_MESSAGE:
          // At depth 0 FillMessage leaves sub-messages unset, so nothing is on the wire and
          // nothing may be expected.
          if (depth > 0) {
            std::string inner;
            // The nested text is built first because its emptiness decides which form the tool
            // prints.
            Expect(f->message_type(), depth - 1, indent + "  ", &inner);
            // Zero bytes cannot be told from an empty string.
            *out += inner.empty() ? indent + num + ": \"\"\n"
                                  : indent + num + " {\n" + inner + indent + "}\n";
          }
          break;
        // Without a schema the tool first tries length-delimited bytes as a message and prints a
        // string only if that fails. These values cannot pass: 's' (0x73) opens a group that
        // digits never close, and 't' (0x74) ends a group that was never opened.
        case FieldDescriptor::CPPTYPE_STRING:
          *out += indent + num + ": \"" + (k == 0 ? "s" : "t") + num + "\"\n";
          break;
        case FieldDescriptor::CPPTYPE_BOOL:
          *out += indent + num + ": " + (k == 0 ? "1" : "0") + "\n";
          break;
        case FieldDescriptor::CPPTYPE_ENUM: {
          // The last declared value comes first, then the first declared one; the wire holds only
          // numbers, so no enum names appear.
          const auto* e = f->enum_type();
          *out += indent + num + ": " +
                  std::to_string(e->value(k == 0 ? e->value_count() - 1 : 0)->number()) + "\n";
          break;
        }
        case FieldDescriptor::CPPTYPE_FLOAT: {
          // The tool cannot know that four fixed bytes are a float and prints them as hex. Field
          // 14 gives 14.5 first, which is 0x41680000.
          const float v = n + (k == 0 ? 0.5f : 0.25f);
          uint32_t bits;
          std::memcpy(&bits, &v, 4);
          char hex[16];
          std::snprintf(hex, sizeof hex, "0x%08x", bits);
          *out += indent + num + ": " + hex + "\n";
          break;
        }
        // Integers print in decimal, so a repeated field 20 gives 20 and then 120. This form holds
        // for plain varints; fixed-width or zigzag fields would print differently.
        default:
          *out += indent + num + ": " + std::to_string(k == 0 ? n : n + 100) + "\n";
      }
    }
  }
}

TEST(DecodeRaw, EveryTopLevelMessageShowsItsFieldNumbersAndValues) {
  for (const Descriptor* sample :
       {sorq::ipc::IPCPathInfo::descriptor(), sorq::commands::Input::descriptor(),
        pavoke::update::GetKBFeaturesReq::descriptor()}) {
    for (const Descriptor* d : pavoke::protocol_testing::TopLevelMessages(sample)) {
      SCOPED_TRACE(d->full_name());
      std::unique_ptr<Message> m(
          google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
      // The depth has to equal the one passed to Expect below, or the two would disagree about
      // which sub-messages are filled.
      pavoke::protocol_testing::FillMessage(m.get(), 1);
      std::string expected;
      Expect(d, 1, "", &expected);
      EXPECT_EQ(DecodeRaw(m->SerializeAsString()), expected);
    }
  }
}

// Hand-written from the protocol's field numbers, independent of the schema files.
TEST(DecodeRaw, KeyRecordAndCommandsCarryTheProtocolNumbers) {
  sorq::ipc::IPCPathInfo info;
  info.set_key("00112233445566778899aabbccddeeff");
  info.set_process_id(4242);
  info.set_thread_id(17);
  info.set_protocol_version(3);
  info.set_product_version("0.8.1.0");
  EXPECT_EQ(DecodeRaw(info.SerializeAsString()),
            "1: \"00112233445566778899aabbccddeeff\"\n2: 4242\n3: 17\n4: 3\n5: \"0.8.1.0\"\n");

  sorq::commands::Input input;
  input.set_type(sorq::commands::Input::DICT_UPDATE);
  // This id is above 4294967295, so a field narrowed to 32 bits would show up as a different
  // number.
  input.set_id(9876543210ull);
  input.mutable_application_info()->set_thread_id(8);
  input.set_update_type(sorq::commands::UpdateTypeHot);
  auto* dict = input.add_dict_list();
  dict->set_name("hot");
  dict->set_version(3);
  dict->set_dict_type(sorq::commands::DictTypeCellDict);
  dict->set_update_time(1700000000);
  input.set_spell_plus_switch(true);
  input.mutable_fuzzy_pinyin()->set_enable_eng_ong(true);
  // fuzzy_pinyin was set last but prints as field 11, between 4 and 20, because output follows
  // field numbers and not the order of the calls.
  EXPECT_EQ(DecodeRaw(input.SerializeAsString()),
            "1: 23\n2: 9876543210\n4 {\n  2: 8\n}\n11 {\n  20: 1\n}\n20: 1\n"
            "21 {\n  1: \"hot\"\n  2: 3\n  6: 1\n  8: 1700000000\n}\n22: 1\n");

  sorq::commands::Output output;
  output.set_error_code(sorq::commands::Output::SESSION_FAILURE);
  output.set_engine_version("2.0");
  output.set_cell_dict_version(5);
  output.set_symbol_pair(true);
  // Each mutable call marks its level present, so setting one enum yields two nested blocks, 21
  // and then 1.
  output.mutable_active_report()->mutable_base_log()->set_app(sorq::commands::native_app);
  EXPECT_EQ(DecodeRaw(output.SerializeAsString()),
            "6: 1\n9: 1\n18: \"2.0\"\n19: 5\n21 {\n  1 {\n    5: 1\n  }\n}\n");

  sorq::commands::PkStatPcAppCommonActionReport own;
  // Enums reach the wire as bare numbers, so the expected 19 and 36 pin the values behind these
  // names; renumbering either enum fails here even if both sides still compile.
  own.set_scene(sorq::commands::pk_pc_app_scene_subpage_plus_close_window);
  own.set_action(sorq::commands::pk_pc_app_action_click_about);
  own.set_device_type("Windows.6.2.0.0 x64");
  EXPECT_EQ(DecodeRaw(own.SerializeAsString()), "2: 19\n3: 36\n5: \"Windows.6.2.0.0 x64\"\n");

  pavoke::update::GetKBFeaturesReq features;
  features.set_type(pavoke::update::Keyboard);
  features.set_synckey(5);
  EXPECT_EQ(DecodeRaw(features.SerializeAsString()), "1: 2\n2: 5\n");

  pavoke::update::ImeDictItem item;
  item.set_name("n");
  item.mutable_full()->set_algorithm(pavoke::update::CompressionAlgorithmZlib);
  item.mutable_full()->set_compressionmd5("c");
  item.set_resourcetype(pavoke::update::DictResourceTypeBMMAsset);
  // The fields of `full` print inside block 7 under their own numbering, which is separate from
  // that of the item.
  EXPECT_EQ(DecodeRaw(item.SerializeAsString()), "1: \"n\"\n7 {\n  5: 1\n  6: \"c\"\n}\n15: 1\n");
}

}  // namespace
