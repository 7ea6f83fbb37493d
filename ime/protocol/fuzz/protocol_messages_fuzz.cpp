// Every message of the three schemas: the first byte picks the message, the rest is its
// wire form. What parses must serialise to bytes that parse back to the same message.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/message.h>

#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ipc/ipc.pb.h"
#include "protocol/commands.pb.h"
#include "protocol/update.pb.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::Message;

// Puts a message before its nested types, depth first. The prototypes belong to the generated
// factory and live as long as the program, so plain pointers are enough.
void AddWithNested(const Descriptor* d, std::vector<const Message*>* out) {
  out->push_back(google::protobuf::MessageFactory::generated_factory()->GetPrototype(d));
  for (int i = 0; i < d->nested_type_count(); ++i) AddWithNested(d->nested_type(i), out);
}

// Built once, in order of file and declaration. Adding or moving a message in a schema shifts the
// later indexes, so a saved input may then select another message.
const std::vector<const Message*>& AllMessages() {
  static const std::vector<const Message*> all = [] {
    std::vector<const Message*> messages;
    for (const auto* file : {sorq::ipc::IPCPathInfo::descriptor()->file(),
                             sorq::commands::Command::descriptor()->file(),
                             pavoke::update::GetKBFeaturesRsp::descriptor()->file()}) {
      for (int i = 0; i < file->message_type_count(); ++i) {
        AddWithNested(file->message_type(i), &messages);
      }
    }
    return messages;
  }();
  return all;
}

// Writes with the sizes cached by the last ByteSizeLong(), so the caller must call that first on
// an unchanged message. Deterministic mode fixes the order of map entries, without which equal
// messages could give different bytes.
std::string Deterministic(const Message& m) {
  std::string out;
  google::protobuf::io::StringOutputStream stream(&out);
  google::protobuf::io::CodedOutputStream coded(&stream);
  coded.SetSerializationDeterministic(true);
  m.SerializeWithCachedSizes(&coded);
  return out;
}

}  // namespace

// The library's complaints about what does not parse are expected here.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  google::protobuf::SetLogHandler(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto& all = AllMessages();
  // The remainder keeps every first byte in range: with 10 messages, byte 23 would pick index 3.
  const Message* prototype = all[data[0] % all.size()];
  std::unique_ptr<Message> first(prototype->New());
  if (!first->ParseFromArray(data + 1, static_cast<int>(size - 1))) return 0;
  const size_t length = first->ByteSizeLong();
  const std::string bytes = Deterministic(*first);
  // The computed size must match what was really written.
  if (bytes.size() != length) abort();
  std::unique_ptr<Message> second(prototype->New());
  if (!second->ParseFromString(bytes)) abort();
  // Called only to fill the cached sizes that Deterministic relies on.
  second->ByteSizeLong();
  // Compared with the first output, not with the input, because valid wire data may order or
  // encode fields differently.
  if (Deterministic(*second) != bytes) abort();
  return 0;
}
