/*
 * Pins down the bytes and the library behaviour that programs sharing these messages depend on.
 * The ProtocolFiles tests walk the descriptors of three schema files, fill each top-level message
 * by reflection and send it through serialise, parse and copy. The remaining tests build or parse
 * single messages and compare them with literal wire bytes, covering field order, defaults,
 * presence, required fields, unknown fields and malformed input. The tests share no state, so they
 * can run in any order. A literal that no longer matches means that the wire format has changed
 * for peers too.
 */
#include <google/protobuf/message.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ime/protocol/tests/message_filler.h"
#include "ipc/ipc.pb.h"
#include "protocol/commands.pb.h"
#include "protocol/update.pb.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::Message;
using google::protobuf::MessageFactory;
using google::protobuf::util::MessageDifferencer;
using pavoke::protocol_testing::FillMessage;
using pavoke::protocol_testing::TopLevelMessages;

// Taking ints lets a list mix characters, small numbers and values above 127 such as 0xAC without
// a narrowing error; the cast then keeps the low eight bits.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

// One sample per schema file is enough, since TopLevelMessages goes from the sample to its file
// and lists what is declared there. A new schema file needs its own sample here.
std::vector<const Descriptor*> AllTopLevelMessages() {
  std::vector<const Descriptor*> all;
  for (const Descriptor* sample :
       {sorq::ipc::IPCPathInfo::descriptor(), sorq::commands::Input::descriptor(),
        pavoke::update::GetKBFeaturesReq::descriptor()}) {
    auto part = TopLevelMessages(sample);
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// The prototype belongs to the generated factory and must not be changed or freed; New() makes a
// separate instance of the same type, which the caller owns.
std::unique_ptr<Message> NewMessage(const Descriptor* d) {
  return std::unique_ptr<Message>(MessageFactory::generated_factory()->GetPrototype(d)->New());
}

TEST(ProtocolFiles, DeclareEveryMessage) {
  // Exact counts make an added or removed message fail here, so the loops below cannot silently
  // cover fewer types.
  EXPECT_EQ(TopLevelMessages(sorq::ipc::IPCPathInfo::descriptor()).size(), 1u);
  EXPECT_EQ(TopLevelMessages(sorq::commands::Input::descriptor()).size(), 17u);
  EXPECT_EQ(TopLevelMessages(pavoke::update::GetKBFeaturesReq::descriptor()).size(), 11u);
  EXPECT_EQ(sorq::ipc::IPCPathInfo::descriptor()->file()->name(), "ipc/ipc.proto");
  EXPECT_EQ(sorq::commands::Input::descriptor()->file()->name(), "protocol/commands.proto");
  EXPECT_EQ(pavoke::update::GetKBFeaturesReq::descriptor()->file()->name(),
            "protocol/update.proto");
}

TEST(ProtocolFiles, EveryMessageRoundTripsFilled) {
  for (const Descriptor* d : AllTopLevelMessages()) {
    SCOPED_TRACE(d->full_name());
    auto filled = NewMessage(d);
    FillMessage(filled.get());
    const std::string wire = filled->SerializeAsString();
    ASSERT_EQ(wire.size(), filled->ByteSizeLong());
    auto back = NewMessage(d);
    ASSERT_TRUE(back->ParseFromString(wire));
    EXPECT_TRUE(MessageDifferencer::Equals(*filled, *back));
    // Equal fields alone would not prove equal bytes, so the parsed message is serialised again
    // and compared with the first output.
    EXPECT_EQ(back->SerializeAsString(), wire);
    // A copy is deep and equal.
    auto copy = NewMessage(d);
    copy->CopyFrom(*back);
    // The source is emptied before the copy is read: if the two shared storage, the copy would
    // lose its content here.
    back->Clear();
    EXPECT_EQ(copy->SerializeAsString(), wire);
  }
}

TEST(ProtocolFiles, EmptyBytesParseExceptWhereFieldsAreRequired) {
  for (const Descriptor* d : AllTopLevelMessages()) {
    SCOPED_TRACE(d->full_name());
    // Input requires `type` and Command requires `input`. The match is on the short name, so
    // another message that gains a required field has to be added here.
    const bool has_required = d->name() == "Input" || d->name() == "Command";
    auto m = NewMessage(d);
    EXPECT_EQ(m->ParseFromString(""), !has_required);
    EXPECT_EQ(m->ByteSizeLong(), 0u);
  }
}

TEST(IPCPathInfo, KeyOnlyIs34Bytes) {
  const std::string key = "0123456789abcdef0123456789abcdef";
  sorq::ipc::IPCPathInfo info;
  info.set_key(key);
  // 0x0A is field 1 with wire type 2 (1 << 3 | 2) and 0x20 is the length 32, so two bytes of
  // framing plus 32 of key make 34.
  EXPECT_EQ(info.SerializeAsString(), Bytes({0x0A, 0x20}) + key);
}

TEST(IPCPathInfo, WireOrderIsFieldNumberOrder) {
  sorq::ipc::IPCPathInfo info;
  info.set_product_version("1.2");
  info.set_protocol_version(3);
  info.set_thread_id(7);
  info.set_process_id(300);
  info.set_key("k");
  // The setters ran from field 5 down to field 1, yet the output ascends. 300 takes two varint
  // bytes, low seven bits first: 0xAC is 44 plus the continuation bit, and 0x02 adds 2 * 128 =
  // 256.
  EXPECT_EQ(info.SerializeAsString(),
            Bytes({0x0A, 1, 'k', 0x10, 0xAC, 0x02, 0x18, 7, 0x20, 3, 0x2A, 3, '1', '.', '2'}));
}

TEST(IPCPathInfo, ClearedRecordReadsDefaults) {
  sorq::ipc::IPCPathInfo info;
  info.set_key("x");
  info.set_product_version("9.9.9.9");
  info.set_protocol_version(3);
  info.Clear();
  // Clear() brings back the default declared in the schema, which for this string is not empty;
  // presence is what tells it from a value that was sent.
  EXPECT_EQ(info.product_version(), "0.0.0.0");
  EXPECT_FALSE(info.has_product_version());
  EXPECT_EQ(info.protocol_version(), 0u);
  EXPECT_EQ(info.key(), "");
  EXPECT_EQ(info.ByteSizeLong(), 0u);
}

TEST(Input, TypeOnlyIsTwoBytesAndDefaultsAreNotWritten) {
  sorq::commands::Input input;
  // Partial: this library refuses (throws) to serialise a message without its required
  // fields, so senders set `type` first.
  EXPECT_EQ(input.SerializePartialAsString(), "");
  EXPECT_FALSE(input.IsInitialized());
  input.set_type(sorq::commands::Input::GET_DICT_INFO);
  EXPECT_TRUE(input.IsInitialized());
  EXPECT_EQ(input.SerializeAsString(), Bytes({0x08, 24}));
  EXPECT_EQ(input.candidate_count(), 18);
  EXPECT_FALSE(input.has_candidate_count());
  // A field set to its default is present and written.
  input.set_candidate_count(18);
  EXPECT_EQ(input.SerializeAsString(), Bytes({0x08, 24, 0x30, 18}));
  input.set_type(sorq::commands::Input::NONE);
  // NONE is 0, yet it is written, because presence and not the value decides whether a field goes
  // on the wire.
  EXPECT_EQ(input.SerializeAsString(), Bytes({0x08, 0, 0x30, 18}));
}

TEST(Input, CommandTypeOutOfRangeFailsAsMissingRequiredField) {
  sorq::commands::Input input;
  EXPECT_TRUE(input.ParseFromString(Bytes({0x08, 28})));
  EXPECT_EQ(input.type(), sorq::commands::Input::RENDERER_HIDE);

  // 28 is a declared value and 29 is not. The parser sets an undeclared enum value aside, which
  // leaves the required `type` unset, and that is why the whole parse reports failure.
  EXPECT_FALSE(input.ParseFromString(Bytes({0x08, 29})));
  // The value went to the unknown fields, not into `type`.
  ASSERT_TRUE(input.ParsePartialFromString(Bytes({0x08, 29})));
  EXPECT_FALSE(input.has_type());
  const auto& unknown = input.GetReflection()->GetUnknownFields(input);
  ASSERT_EQ(unknown.field_count(), 1);
  EXPECT_EQ(unknown.field(0).number(), 1);
  EXPECT_EQ(unknown.field(0).varint(), 29u);
  EXPECT_EQ(input.SerializePartialAsString(), Bytes({0x08, 29}));
}

TEST(Command, InitialisedOnlyWithInitialisedInput) {
  sorq::commands::Command command;
  command.mutable_output();
  command.mutable_input();
  // The check goes down into sub-messages: `input` is present here but still lacks its own
  // required `type`.
  EXPECT_FALSE(command.IsInitialized());
  command.mutable_input()->set_type(sorq::commands::Input::NO_OPERATION);
  EXPECT_TRUE(command.IsInitialized());
  sorq::commands::Command back;
  EXPECT_TRUE(back.ParseFromString(command.SerializeAsString()));
  EXPECT_FALSE(back.ParseFromString(Bytes({0x12, 0})));  // output only
}

TEST(Output, AbsentFieldsReadTheirDefaults) {
  sorq::commands::Output out;
  ASSERT_TRUE(out.ParseFromString(Bytes({0x08, 5})));
  EXPECT_EQ(out.id(), 5u);
  EXPECT_FALSE(out.has_error_code());
  EXPECT_EQ(out.error_code(), sorq::commands::Output::SESSION_SUCCESS);
  // Query replies without their value fields read as off.
  EXPECT_FALSE(out.status_switch());
  EXPECT_FALSE(out.has_fuzzy_pinyin());
  const auto& fuzzy = out.fuzzy_pinyin();
  const auto* r = fuzzy.GetReflection();
  // Reading an absent sub-message yields its default instance, not null. GetBool is fatal on a
  // field of another type, so this loop also demands that each fuzzy_pinyin field is a singular
  // bool.
  for (int i = 0; i < fuzzy.GetDescriptor()->field_count(); ++i) {
    EXPECT_FALSE(r->GetBool(fuzzy, fuzzy.GetDescriptor()->field(i)));
  }
  // Asking for the sub-message mutably makes it present.
  out.mutable_fuzzy_pinyin();
  EXPECT_TRUE(out.has_fuzzy_pinyin());
  // 0x52 is field 10 with wire type 2, and the length 0 shows a sub-message that is present but
  // empty.
  EXPECT_EQ(out.SerializeAsString(), Bytes({0x08, 5, 0x52, 0}));
}

TEST(Output, UndeclaredEnumValueStaysUnknown) {
  sorq::commands::Output out;
  // 0x30 is field 6, error_code. Unlike `type` in Input, it is not required, so an undeclared
  // value does not fail the parse and the reader sees the default.
  ASSERT_TRUE(out.ParseFromString(Bytes({0x30, 7})));
  EXPECT_FALSE(out.has_error_code());
  EXPECT_EQ(out.GetReflection()->GetUnknownFields(out).field_count(), 1);
  EXPECT_EQ(out.SerializeAsString(), Bytes({0x30, 7}));
}

TEST(Conventions, WrongWireTypeIsKeptAsUnknownField) {
  // Field 2 (process_id, a varint) arriving length-delimited.
  const std::string wire = Bytes({0x12, 1, 'x'});
  sorq::ipc::IPCPathInfo info;
  // A known field number with the wrong wire type is no parse error; the field is kept aside and
  // written back byte for byte.
  ASSERT_TRUE(info.ParseFromString(wire));
  EXPECT_FALSE(info.has_process_id());
  EXPECT_EQ(info.GetReflection()->GetUnknownFields(info).field_count(), 1);
  EXPECT_EQ(info.SerializeAsString(), wire);
}

TEST(Conventions, MalformedBytesFailToParse) {
  struct Case {
    const char* what;
    std::string wire;
  } cases[] = {
      {"broken varint", Bytes({0x10, 0xFF})},
      {"length beyond the end", Bytes({0x0A, 5, 'a'})},
      {"tag without value", Bytes({0x18})},
  };
  // 0xFF promises another varint byte that never comes, the length 5 is followed by one byte, and
  // 0x18 announces a varint with nothing after it.
  for (const Case& c : cases) {
    sorq::ipc::IPCPathInfo info;
    EXPECT_FALSE(info.ParseFromString(c.wire)) << c.what;
  }
}

TEST(Conventions, UnknownFieldsFollowKnownOnesAndSurviveCopyAndMerge) {
  // Unknown field 99 (varint 1) before the known key.
  const std::string unknown = Bytes({0x98, 0x06, 1});
  const std::string known = Bytes({0x0A, 1, 'k'});
  sorq::ipc::IPCPathInfo info;
  ASSERT_TRUE(info.ParseFromString(unknown + known));
  EXPECT_EQ(info.key(), "k");
  // Serialising puts known fields first and appends the unknown ones, so the output order differs
  // from the input. The tag of field 99 is 99 << 3 = 792, written as 0x98 0x06.
  EXPECT_EQ(info.SerializeAsString(), known + unknown);

  sorq::ipc::IPCPathInfo copy(info);
  EXPECT_EQ(copy.SerializeAsString(), known + unknown);
  copy.MergeFrom(info);
  // Merging overwrites the singular key with the same "k" but appends unknown fields, so field 99
  // now appears twice.
  EXPECT_EQ(copy.SerializeAsString(), known + unknown + unknown);
  copy.Clear();
  EXPECT_EQ(copy.SerializeAsString(), "");
}

TEST(KeyEvent, ModifierKeysAreUnpackedAndPackedIsAccepted) {
  sorq::commands::KeyEvent key;
  key.add_modifier_keys(sorq::commands::KeyEvent::CTRL);
  key.add_modifier_keys(sorq::commands::KeyEvent::CAPS);
  // Each element carries its own tag 0x18 (field 3, varint). CAPS is 2048, hence 0x80 0x10, as 16
  // * 128 = 2048.
  EXPECT_EQ(key.SerializeAsString(), Bytes({0x18, 1, 0x18, 0x80, 0x10}));

  sorq::commands::KeyEvent packed;
  // The packed form has one tag, 0x1A (field 3, length-delimited), then three payload bytes
  // holding both varints. Parsers must take either form, whichever one the schema declares.
  ASSERT_TRUE(packed.ParseFromString(Bytes({0x1A, 3, 1, 0x80, 0x10})));
  ASSERT_EQ(packed.modifier_keys_size(), 2);
  EXPECT_EQ(packed.modifier_keys(0), sorq::commands::KeyEvent::CTRL);
  EXPECT_EQ(packed.modifier_keys(1), sorq::commands::KeyEvent::CAPS);
}

TEST(ImeDictItem, RepeatedScalarsOneTagPerElement) {
  pavoke::update::ImeDictItem item;
  item.add_tags(1);
  item.add_tags(2);
  item.add_weight(1.0f);
  item.add_weight(-2.0f);
  EXPECT_EQ(item.SerializeAsString(), Bytes({0x68, 1, 0x68, 2,              // field 13, varint
                                             0x75, 0x00, 0x00, 0x80, 0x3F,  // field 14, fixed32 1.0
                                             0x75, 0x00, 0x00, 0x00, 0xC0}));  // -2.0
}

TEST(DictListQueries, ListAndHotListDifferOnlyInFeatureFlags) {
  // The two request types share setter names but no typed base, so a generic lambda fills both and
  // keeps the flags as the only difference.
  auto fill = [](auto* req, uint64_t flags) {
    req->set_expecteddevicetype(pavoke::update::DeviceTypeWin);
    req->set_engineversion("3.1");
    req->set_celldictcompatibleversion(4);
    req->set_featureflags(flags);
    auto* d = req->add_clientdicts();
    d->set_name("base");
    d->set_version(12);
  };
  pavoke::update::GetImeDictListConfigReq list;
  pavoke::update::GetImeNewHotDictConfigReq hot;
  fill(&list, 103);
  fill(&hot, 175);
  // Field 7 (0x38) comes last although it was set before the flags. 103 fits in one varint byte,
  // while 175 needs two: 0xAF is 47 plus the continuation bit, and 0x01 adds 128.
  EXPECT_EQ(list.SerializeAsString(),
            Bytes({0x08, 5,   0x12, 3,   '3',  '.', '1',  0x1A, 8,    0x0A, 4,
                   'b',  'a', 's',  'e', 0x10, 12,  0x28, 103,  0x38, 4}));
  std::string hot_wire = hot.SerializeAsString();
  EXPECT_EQ(hot_wire, Bytes({0x08, 5,   0x12, 3,   '3',  '.', '1',  0x1A, 8,    0x0A, 4,
                             'b',  'a', 's',  'e', 0x10, 12,  0x28, 0xAF, 0x01, 0x38, 4}));
}

TEST(KeyboardActiveReport, SettingVidKeepsEverythingElse) {
  // engine_version "e" and an unknown field 30, no base_log.
  const std::string received = Bytes({0x12, 1, 'e', 0xF0, 0x01, 9});
  sorq::commands::PkStatKeyboardActiveReport report;
  ASSERT_TRUE(report.ParseFromString(received));
  ASSERT_FALSE(report.has_base_log());
  report.mutable_base_log()->set_vid(77);
  // Creating base_log adds field 1 with length 2, holding vid as field 4 (0x20). The tag 0xF0 0x01
  // is 30 << 3 = 240, and that unknown field must still be there after the edit.
  EXPECT_EQ(report.SerializeAsString(), Bytes({0x0A, 2, 0x20, 77, 0x12, 1, 'e', 0xF0, 0x01, 9}));
  EXPECT_EQ(report.base_log().ByteSizeLong(), 2u);
}

TEST(Conventions, TextFormIsAvailable) {
  sorq::commands::Input input;
  input.set_type(sorq::commands::Input::CREATE_SESSION);
  input.mutable_application_info()->set_process_id(12);
  // The field and enum names come from descriptors, so this needs the full protobuf runtime and
  // not the lite one.
  EXPECT_EQ(input.DebugString(), "type: CREATE_SESSION\napplication_info {\n  process_id: 12\n}\n");
}

}  // namespace
