// The generated headers live beside the Windows headers in the programs that use them:
// no Windows macro may break them, in either include order.
#include <gtest/gtest.h>

#include "protocol/commands.pb.h"
// clang-format off
#include "platform/win32.h"
// clang-format on
#include "ipc/ipc.pb.h"
#include "protocol/update.pb.h"

namespace {

TEST(ProtocolUnderWindowsHeaders, NamesThatWindowsAlsoUsesStillWork) {
  sorq::commands::KeyEvent key;
  key.set_special_key(sorq::commands::KeyEvent::DECIMAL);
  key.add_modifier_keys(sorq::commands::KeyEvent::SHIFT);
  sorq::commands::Input input;
  input.set_type(sorq::commands::Input::SHUTDOWN);
  *input.mutable_key() = key;
  pavoke::update::ShowMenuWndReq menu;
  menu.set_x(-1);
  sorq::ipc::IPCPathInfo info;
  info.set_process_id(GetCurrentProcessId());
  sorq::commands::Input back;
  ASSERT_TRUE(back.ParseFromString(input.SerializeAsString()));
  EXPECT_EQ(back.key().special_key(), sorq::commands::KeyEvent::DECIMAL);
  EXPECT_EQ(menu.SerializeAsString(),
            std::string("\x10\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 11));
  EXPECT_EQ(pavoke::update::Debug, 1);
}

}  // namespace
