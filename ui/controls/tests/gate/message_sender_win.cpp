// The second process of the message gate's test: it posts and sends what the test asks to the
// test's windows, as any local program may. PAVOKE_GATE_HOST names the test's process.
#include <wine/exception.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32.h"
#include "ui/controls/tests/gate/gate_channel.h"

namespace {

using UiLib::testing::GateCommand;

// Sends one message; a pointer the system copies from this process that is not this process's
// to read faults here, in the system's copy, and the message goes again with a zeroed block
// whose first field holds the value (a CREATESTRUCT's creation parameter, a COPYDATASTRUCT's
// number).
bool g_faulted;

// A quiet machine's wait stretched by PAVOKE_TEST_TIME_SCALE, as the test's own waits are.
DWORD Scaled(DWORD quiet_ms) {
  const char* text = std::getenv("PAVOKE_TEST_TIME_SCALE");
  char* end = nullptr;
  const double scale = text != nullptr ? std::strtod(text, &end) : 1.0;
  return text != nullptr && end != text && scale > 1.0 ? static_cast<DWORD>(quiet_ms * scale)
                                                       : quiet_ms;
}

LONG CALLBACK Faulted(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

void SendOnce(HWND target, UINT message, WPARAM wparam, LPARAM value) {
  static HWND s_target;
  static UINT s_message;
  static WPARAM s_wparam;
  static LPARAM s_value;
  s_target = target;
  s_message = message;
  s_wparam = wparam;
  s_value = value;
  g_faulted = false;
  __TRY {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(s_target, s_message, s_wparam, s_value, SMTO_NORMAL, Scaled(2000), &result);
  }
  __EXCEPT(Faulted) { g_faulted = true; }
  __ENDTRY
}

void Send(HWND target, UINT message, WPARAM wparam, LPARAM value, GateCommand* command) {
  SendOnce(target, message, wparam, value);
  if (!g_faulted) return;
  ++command->sends_faulted;
  alignas(8) static uint8_t block[4096];
  std::memset(block, 0, sizeof block);
  std::memcpy(block, &value, sizeof value);
  SendOnce(target, message, wparam, reinterpret_cast<LPARAM>(block));
}

}  // namespace

extern "C" int wmain(int, char16_t**) {
  char16_t host_text[32] = {};
  if (GetEnvironmentVariableW(u"PAVOKE_GATE_HOST", host_text, 32) == 0) return 2;
  uint32_t host = 0;
  for (const char16_t* c = host_text; *c >= u'0' && *c <= u'9'; ++c) host = host * 10 + (*c - u'0');
  HANDLE section = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE,
                                    UiLib::testing::GateName(u"Section", host).c_str());
  HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, UiLib::testing::GateName(u"Go", host).c_str());
  HANDLE done =
      OpenEventW(EVENT_MODIFY_STATE, FALSE, UiLib::testing::GateName(u"Done", host).c_str());
  if (section == nullptr || go == nullptr || done == nullptr) return 3;
  auto* command = static_cast<GateCommand*>(
      MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(GateCommand)));
  if (command == nullptr) return 4;
  for (;;) {
    if (WaitForSingleObject(go, Scaled(120000)) != WAIT_OBJECT_0) return 5;
    if (command->quit != 0) break;
    for (uint32_t t = 0; t < command->target_count; ++t) {
      const HWND target = reinterpret_cast<HWND>(command->targets[t]);
      for (uint32_t v = 0; v < command->value_count; ++v) {
        const LPARAM value = static_cast<LPARAM>(command->values[v]);
        const auto wparam = static_cast<WPARAM>(command->wparams[v]);
        if (command->post != 0) PostMessageW(target, command->message, wparam, value);
        if (command->copy_data != 0) {
          COPYDATASTRUCT block{static_cast<ULONG_PTR>(value), command->payload_bytes,
                               command->payload};
          DWORD_PTR result = 0;
          SendMessageTimeoutW(target, WM_COPYDATA, wparam, reinterpret_cast<LPARAM>(&block),
                              SMTO_NORMAL, Scaled(2000), &result);
          ++command->sends_done;
        } else if (command->send != 0) {
          Send(target, command->message, wparam, value, command);
          ++command->sends_done;
        }
      }
    }
    SetEvent(done);
  }
  SetEvent(done);
  return 0;
}
