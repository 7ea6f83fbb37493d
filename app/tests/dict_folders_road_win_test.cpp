// The installed PavokeUpdate, with the converter-server, business-library, back-end and
// download-server stand-ins: a dictionary's version folder exists only while its download
// runs, and the program that ends in the middle leaves none behind.
#include <gtest/gtest.h>

#include "protocol/update.pb.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>

#include "ime/base/product_paths.h"
#include "ime/base/system_util.h"
#include "ime/client/client.h"
#include "ime/ipc/ipc_client.h"
#include "platform/utf.h"
#include "platform/win32.h"
#include "testing/backend_win.h"
#include "testing/process_win.h"
#include "testing/stand_in_journal.h"
#include "testing/test_support.h"
#include "testing/wait.h"
#include "testing/wine_path_win.h"

namespace {

namespace fs = std::filesystem;
using pavoke::testing::StartedProcess;

constexpr char16_t kPavokeKey[] = u"Software\\Veltrix\\Pavoke";

// The test's dictionaries in the profile's "Dict" folder, all named "road_quit_...".
void RemoveRoadDicts(const fs::path& dict) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dict, ignored)) {
    if (entry.path().filename().string().rfind("road_quit_", 0) == 0) {
      fs::remove_all(entry, ignored);
    }
  }
}

class DictFoldersRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // The converter server where the install path says, with nothing installed.
    fs::create_directories(server_dir_);
    fs::copy_file(pavoke::testing::InstallBin() / "pavoke_server.exe",
                  server_dir_ / "pavoke_server.exe");
    pavoke::testing::WriteFile(server_dir_ / "pavoke_server.switches",
                               "engine_version=2.4.0\ncell_dict_version=7\n");
    const std::u16string folder = pavoke::testing::WinPath(server_dir_);
    RegSetKeyValueW(HKEY_CURRENT_USER, kPavokeKey, u"InstallPath", REG_SZ, folder.c_str(),
                    DWORD((folder.size() + 1) * sizeof(char16_t)));
    // Both lists due: no due time of an earlier run.
    const fs::path stores =
        pavoke::testing::UnixPathOf(pavoke::ime::GetDataDirectory().ToStdWString()) / "QVKV";
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(stores, ignored)) {
      if (entry.path().filename().string().rfind("PavokeUpdateDict", 0) == 0) {
        fs::remove(entry, ignored);
      }
    }
    dict_ = pavoke::testing::UnixPathOf(
                pavoke::platform::Utf8ToUtf16(sorq::SystemUtil::GetProfileFolder())) /
            "Dict";
    RemoveRoadDicts(dict_);

    fs::create_directories(www_);
    fs::create_directories(downloads_);
    std::ofstream(downloads_ / "hold") << "hold";
    const std::string tail =
        (pavoke::testing::SourceDir() / "stand-ins" / "download_server" / "download_server.py")
            .string() +
        "\" --dir \"" + downloads_.string() + "\" --root \"" + www_.string() + "\" --idle-exit 60";
    port_ = pavoke::testing::StartPortServer(u"\"" + pavoke::testing::WinPath("/usr/bin/python3") +
                                                 u"\" \"" + pavoke::platform::Utf8ToUtf16(tail),
                                             downloads_);
    ASSERT_NE(port_, 0);
    backend_ = std::make_unique<pavoke::testing::BackendStandIn>(dir_.path() / "backend");
    ASSERT_TRUE(backend_->started());
    SetEnvironmentVariableW(u"KOVAR_BUSINESS_JOURNAL",
                            pavoke::testing::WinPath(dir_.path() / "business.txt").c_str());
    SetEnvironmentVariableA("KOVAR_BUSINESS_ENDPOINT", backend_->endpoint().c_str());
  }

  void TearDown() override {
    if (program_.process != nullptr && WaitForSingleObject(program_.process, 0) == WAIT_TIMEOUT) {
      PostThreadMessageW(program_.tid, WM_QUIT, 0, 0);
      if (WaitForSingleObject(program_.process, 20000) != WAIT_OBJECT_0) {
        TerminateProcess(program_.process, 1);
      }
    }
    fs::remove(downloads_ / "hold");
    pavoke::testing::StopPortServer(downloads_);
    sorq::TerminateServer(
        sorq::kServerIPCName,
        pavoke::platform::Utf16ToUtf8(pavoke::testing::WinPath(server_dir_ / "pavoke_server.exe")));
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kPavokeKey, u"InstallPath");
    RemoveRoadDicts(dict_);
  }

  pavoke::testing::TempDir dir_;
  fs::path server_dir_ = dir_.path() / "server";
  fs::path www_ = dir_.path() / "www";
  fs::path downloads_ = dir_.path() / "downloads";
  fs::path dict_;
  int port_ = 0;
  std::unique_ptr<pavoke::testing::BackendStandIn> backend_;
  StartedProcess program_;

  // Starts the program with three dictionary downloads held half-way, ends it with `end` and
  // checks that it ended with 0 and left no version folder.
  void EndDuringDownloads(const std::function<void()>& end);
};

void DictFoldersRoad::EndDuringDownloads(const std::function<void()>& end) {
  // Three new dictionaries; the pool runs two at a time, and the server holds each half-way.
  pavoke::update::GetImeDictListConfigResp reply;
  for (int i = 0; i < 3; ++i) {
    const std::string name = "road_quit_" + std::to_string(i);
    pavoke::testing::WriteFile(www_ / name, std::string(200000, 'q'));
    pavoke::update::ImeDictItem* item = reply.add_dictitemlist();
    item->set_name(name);
    item->set_version(1);
    item->mutable_full()->set_cdnurl("http://127.0.0.1:" + std::to_string(port_) + "/" + name);
  }
  reply.set_interval(3600);
  pavoke::testing::WriteFile(dir_.path() / "backend" / "reply_5.bin", reply.SerializeAsString());

  ASSERT_TRUE(pavoke::testing::StartProgram(
      pavoke::testing::WinPath(pavoke::testing::InstallBin() / "PavokeUpdate.exe"), &program_));
  ASSERT_TRUE(
      pavoke::testing::WaitFor("two transfers held half-way", std::chrono::seconds(40), [&] {
        return pavoke::testing::JournalEvents(downloads_ / "journal.txt", "held").size() == 2;
      }));
  // Folders of the two that run; none for the one that waits its turn.
  int folders = 0;
  for (int i = 0; i < 3; ++i) folders += fs::exists(dict_ / ("road_quit_" + std::to_string(i)));
  EXPECT_EQ(folders, 2);

  end();
  ASSERT_EQ(WaitForSingleObject(program_.process, pavoke::testing::ScaledMs(20000)), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(program_.process, &code);
  EXPECT_EQ(code, 0u);
  for (int i = 0; i < 3; ++i) {
    const fs::path left = dict_ / ("road_quit_" + std::to_string(i));
    EXPECT_FALSE(fs::exists(left)) << left;
  }
}

TEST_F(DictFoldersRoad, AProgramEndingDuringDownloadsLeavesNoVersionFolder) {
  EndDuringDownloads([&] { ASSERT_TRUE(PostThreadMessageW(program_.tid, WM_QUIT, 0, 0)); });
}

// The session's end runs the same shut-down inside WM_ENDSESSION, which the program does not
// answer: it ends first.
TEST_F(DictFoldersRoad, TheSessionEndingDuringDownloadsLeavesNoVersionFolder) {
  EndDuringDownloads([&] {
    const HWND hub =
        static_cast<HWND>(pavoke::testing::FindProcessWindow(program_.pid, nullptr, u"UtilWindow"));
    ASSERT_NE(hub, nullptr);
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(hub, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                        pavoke::testing::ScaledMs(20000), &answer);
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
    SendMessageTimeoutW(hub, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                        pavoke::testing::ScaledMs(20000), &answer);
  });
}

}  // namespace
