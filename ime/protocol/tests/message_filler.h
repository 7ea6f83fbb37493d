// Fills every field of a message through reflection with values derived from the field
// number, so a test can round-trip or decode any message type without naming its fields.
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <string>
#include <vector>

namespace pavoke::protocol_testing {

// Value rules (element 0 and 1 of a repeated field, or the singular value):
//   integers N and N + 100, bool true and false, enums the last and the first declared
//   value, strings "s<N>" and "t<N>", bytes the same, floats N + 0.5 and N + 0.25;
//   sub-messages are filled the same way down to the given depth.
inline void FillMessage(google::protobuf::Message* msg, int depth = 2) {
  using google::protobuf::FieldDescriptor;
  const auto* d = msg->GetDescriptor();
  const auto* r = msg->GetReflection();
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* f = d->field(i);
    const int n = f->number();
    const int count = f->is_repeated() ? 2 : 1;
    for (int k = 0; k < count; ++k) {
      const bool rep = f->is_repeated();
      const int64_t num = k == 0 ? n : n + 100;
      const std::string text = (k == 0 ? "s" : "t") + std::to_string(n);
      switch (f->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
          rep ? r->AddInt32(msg, f, num) : r->SetInt32(msg, f, num);
          break;
        case FieldDescriptor::CPPTYPE_INT64:
          rep ? r->AddInt64(msg, f, num) : r->SetInt64(msg, f, num);
          break;
        case FieldDescriptor::CPPTYPE_UINT32:
          rep ? r->AddUInt32(msg, f, num) : r->SetUInt32(msg, f, num);
          break;
        case FieldDescriptor::CPPTYPE_UINT64:
          rep ? r->AddUInt64(msg, f, num) : r->SetUInt64(msg, f, num);
          break;
        case FieldDescriptor::CPPTYPE_BOOL:
          rep ? r->AddBool(msg, f, k == 0) : r->SetBool(msg, f, true);
          break;
        case FieldDescriptor::CPPTYPE_FLOAT: {
          const float v = n + (k == 0 ? 0.5f : 0.25f);
          rep ? r->AddFloat(msg, f, v) : r->SetFloat(msg, f, v);
          break;
        }
        case FieldDescriptor::CPPTYPE_DOUBLE:
          rep ? r->AddDouble(msg, f, n + 0.5) : r->SetDouble(msg, f, n + 0.5);
          break;
        case FieldDescriptor::CPPTYPE_ENUM: {
          const auto* e = f->enum_type();
          const auto* v = e->value(k == 0 ? e->value_count() - 1 : 0);
          rep ? r->AddEnum(msg, f, v) : r->SetEnum(msg, f, v);
          break;
        }
        case FieldDescriptor::CPPTYPE_STRING:
          rep ? r->AddString(msg, f, text) : r->SetString(msg, f, text);
          break;
        case FieldDescriptor::CPPTYPE_MESSAGE:
          if (depth > 0) {
            FillMessage(rep ? r->AddMessage(msg, f) : r->MutableMessage(msg, f), depth - 1);
          }
          break;
      }
    }
  }
}

// Every message type declared at the top level of the file that holds `sample`.
inline std::vector<const google::protobuf::Descriptor*> TopLevelMessages(
    const google::protobuf::Descriptor* sample) {
  std::vector<const google::protobuf::Descriptor*> out;
  const auto* file = sample->file();
  for (int i = 0; i < file->message_type_count(); ++i) out.push_back(file->message_type(i));
  return out;
}

}  // namespace pavoke::protocol_testing
