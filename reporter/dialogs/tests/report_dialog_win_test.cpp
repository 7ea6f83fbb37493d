// The report dialog from the reporter's own resources under Wine: its layout passes, what OK
// and Cancel send to the report-server stand-in, the restart box and the file list's Ctrl+C.
#include <gtest/gtest.h>

#include "reporter/dialogs/report_dialog_win.h"

#include <atomic>
#include <cstring>
#include <map>
#include <memory>

#include "reporter/common/report_strings_win.h"
#include "reporter/dialogs/file_context_menu_win.h"
#include "reporter/dialogs/tests/dialog_test_support_win.h"
#include "reporter/upload/report_uploader_win.h"
#include "testing/process_win.h"
#include "testing/stand_in_journal.h"
#include "testing/test_support.h"

namespace pavoke::reporter {
namespace {

// RT_DIALOG follows the UNICODE macro and can be a narrow pointer; this one is wide either way, as
// FindResourceW needs.
const WCHAR* const kDialogType = MAKEINTRESOURCEW(5);  // RT_DIALOG

using namespace dialog_testing;
using pavoke::testing::JournalEvents;
namespace id = report_id;

// Drives the real dialog against a real uploader and a local server. Connect fetches the server's
// first answer, Services lets the dialog reach that uploader while noting each call in calls_,
// Input supplies the report and its files, and Sent reads back what the server received.
class ReportDialogTest : public ::testing::Test {
 protected:
  // Runs the cmd3 exchange to its end, so the server's case has to be set before this. The ASSERTs
  // here only leave this function, which is why the tests wrap the call in
  // ASSERT_NO_FATAL_FAILURE. The account decides the sampling: 1237 leads to a cmd5, 1234 does
  // not.
  void Connect(uint32_t account) {
    ASSERT_NE(server_.port(), 0);
    UploadContext c;
    c.fields = [account] {
      ReportFields f;
      f.account_number = account;
      f.app_name = u"PavokeUpdate";
      f.crash_info = "Q1JBU0g%3D";
      f.error_offset = "4660";
      f.first_module = u"PavokeUpdate.exe";
      return f;
    };
    c.server_url = "http://" + server_.host() + "/cgi-bin/bugreport";
    c.report_server = server_.host();
    // Keeps the configuration as raw text for the config service to parse later. Connect waits for
    // the thread to end before a test goes on to open the dialog, so these two members carry no
    // lock.
    c.apply_config = [this](const std::string& text, int r) {
      config_text_ = text;
      result_ = r;
      return true;
    };
    // Reads the member when called, so it gives -1 until apply_config has stored a result.
    c.config_result = [this] { return result_; };
    uploader_ = std::make_shared<ReportUploader>(c);
    HANDLE thread = ReportUploader::StartCMD3Thread(uploader_);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 20000), WAIT_OBJECT_0);
    CloseHandle(thread);
    // The acknowledged service compares with the same 1, so a dialog opened after this finds the
    // answer already there.
    ASSERT_EQ(uploader_->acknowledged(), 1u);
  }

  // Returned by value, so a test can replace or add single services before it opens the dialog.
  // The lambdas hold the fixture, which outlives the dialog. Each send notes its name before it
  // uploads, so calls_ shows the order of the requests, not of their completion.
  ReportDialogServices Services() {
    ReportDialogServices s;
    s.answered = [this] { calls_.push_back("answered"); };
    s.acknowledged = [this] { return uploader_->acknowledged() == 1; };
    // Parsed anew on each call from what Connect stored, so the dialog gets a configuration of its
    // own.
    s.config = [this] {
      ReportConfig config;
      ParseConfigInfo(config, config_text_.c_str(), result_);
      return config;
    };
    s.send_details = [this](const std::u16string& description, const std::u16string& account,
                            bool wanted) {
      DetailInput input;
      input.description = description;
      input.account = account;
      input.detail = wanted;
      input.crash_text = u"crash text";
      input.package = [this](bool) { return package_; };
      calls_.push_back("cmd4");
      uploader_->SendCMD4(input);
    };
    // A reference to an array of exactly five: an array of another length would not compile here.
    s.send_actions = [this](const uint32_t(&actions)[5]) {
      calls_.push_back("cmd5");
      uploader_->SendCMD5(actions);
    };
    s.text = &GetBRString;
    return s;
  }

  // The flags go in as the raw bit set; the tests use 0x08 and 0x20 for bits 3 and 5.
  ReportDialogInput Input(uint32_t flags, uint32_t account) {
    ReportDialogInput in;
    in.flags = flags;
    in.account_number = account;
    in.program_path = u"C:\\Program Files\\Pavoke\\PavokeUpdate.exe";
    in.display_name = u"PavokeUpdate";
    in.crash_signature = u"0123456789ABCDEF0123456789ABCDEF";
    in.module_info = {true, u"pavoke_tip.dll", u"C:\\Program Files\\Pavoke\\pavoke_tip.dll",
                      u"Pavoke", u"Veltrix"};
    // Creates the file and returns its full path. The name is widened char by char, which is right
    // for ASCII names only.
    const auto file = [&](const char* name) {
      pavoke::testing::WriteFile(dir_.path() / name, "report");
      return dir_.win() + u"\\" + std::u16string(name, name + std::strlen(name));
    };
    in.text_report = file("PavokeUpdate_5f.txt");
    in.inventory = file("FMD5.txt");
    in.mid_dump = file("PavokeUpdate_5f_mid.dmp");
    // Only a path: unlike the other three, this file is not created.
    in.full_dump = dir_.win() + u"\\PavokeUpdate_5f_full.dmp";
    return in;
  }

  // The journal is never cleared within a test, so the counts are cumulative over all dialogs the
  // test has shown.
  std::vector<pavoke::testing::JournalEntry> Sent(const char* what) {
    return JournalEvents(server_.journal(), what);
  }

  // Declared before the server, whose initializer takes its path from here; members are destroyed
  // in reverse order, so the server goes before its directory.
  pavoke::testing::TempDir dir_;
  ReportServer server_{dir_.path() / "server"};
  std::shared_ptr<ReportUploader> uploader_;
  // The services in the order the dialog asked for them.
  std::vector<std::string> calls_;
  std::string config_text_;
  int result_ = -1;
  // The zip handed over as the detail package whatever the argument; the OK test expects the
  // server's testzip entry to read ok for it.
  std::string package_ = pavoke::testing::ReadFile(pavoke::testing::SourceDir() / "reporter" /
                                                   "upload" / "tests" / "detail_package.zip");
};

// Every control the pass placed sits at its top and shows; every one it hid is hidden.
void ExpectLayout(HWND dialog, const ReportLayoutState& state, const char* what) {
  const ReportLayout layout = ComputeReportLayout(state);
  std::map<int, LayoutStep> last;
  // A control may be placed or hidden more than once in a pass; the last step wins, as it does on
  // the screen.
  for (const LayoutStep& step : layout.steps) last[step.id] = step;
  for (const auto& [control, step] : last) {
    HWND item = GetDlgItem(dialog, control);
    if (step.hide) {
      EXPECT_FALSE(IsWindowVisible(item)) << what << " control " << control;
    } else {
      EXPECT_TRUE(IsWindowVisible(item)) << what << " control " << control;
      // Steps are in dialog units, while the window answers in pixels, so the expected top is
      // converted for this dialog first.
      EXPECT_EQ(ClientRectOf(dialog, control).top, DialogUnitsDown(dialog, step.top))
          << what << " control " << control;
    }
  }
  RECT client{};
  GetClientRect(dialog, &client);
  // A client rectangle starts at 0, so its bottom is the height.
  EXPECT_EQ(client.bottom, DialogUnitsDown(dialog, layout.client_height)) << what;
}

// Posted, not sent: the call returns at once and the dialog's own loop handles the click, which
// for OK and Cancel ends the dialog.
void PostCommand(HWND dialog, int control) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, control)));
}

// Sent, so the dialog has handled the click when this returns and the new layout can be checked on
// the next line. The notification code 0 is that of a click.
void ToggleDetails(HWND dialog) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id::kDetailsToggle, 0),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id::kDetailsToggle)));
}

TEST_F(ReportDialogTest, Dialog131LaysItsRowsOutAgainWhenTheDetailsOpen) {
  // Checked first, so that a missing template fails here by itself and not as a dialog that does
  // not open.
  ASSERT_NE(FindResourceW(DialogModule(), MAKEINTRESOURCEW(kReportDialogId), kDialogType), nullptr);
  ASSERT_NO_FATAL_FAILURE(Connect(1234));
  // Must agree with Input, whose module_info starts with true. The same state is used for both
  // layouts, with only details_shown changed between them.
  ReportLayoutState state{.module_info = true};
  int listed = 0;
  std::u16string caption;
  {
    // The callback's findings are read after this scope, when the dialog has returned and the
    // driver is destroyed.
    DialogDriver driver([&](HWND dialog) {
      ExpectLayout(dialog, state, "closed");
      EXPECT_FALSE(Screenshot(dialog, "report_dialog_closed").empty());
      ToggleDetails(dialog);
      state.details_shown = true;
      ExpectLayout(dialog, state, "open");
      listed =
          static_cast<int>(SendMessageW(GetDlgItem(dialog, id::kFileList), LVM_GETITEMCOUNT, 0, 0));
      WCHAR text[128] = {};
      GetWindowTextW(dialog, text, 128);
      caption = U(text);
      EXPECT_FALSE(Screenshot(dialog, "report_dialog_details").empty());
      PostCommand(dialog, IDCANCEL);
    });
    EXPECT_FALSE(ShowReportDialog(true, Input(0, 1234), Services()));
  }
  // The text report, the inventory and the mid dump; the full dump only in internal mode.
  EXPECT_EQ(listed, 3);
  EXPECT_EQ(caption, GetBRString(u"BR_APP_TITLE"));
  EXPECT_FALSE(caption.empty());
  // Cancel with flags 0 sends no details.
  EXPECT_TRUE(Sent("cmd4").empty());
  EXPECT_TRUE(Sent("cmd5").empty());  // the account is not sampled
}

TEST_F(ReportDialogTest, OkSendsTheDetailsAndForAnAccountEndingIn7TheUserAction) {
  ASSERT_NO_FATAL_FAILURE(Connect(1237));
  {
    DialogDriver driver([&](HWND dialog) {
      HWND description = GetDlgItem(dialog, id::kDescription);
      // The notification an edit box gives its parent on gaining the focus, sent before the text,
      // in the order a typing user would cause.
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id::kDescription, EN_SETFOCUS),
                   reinterpret_cast<LPARAM>(description));
      // The two leading spaces and the trailing space and line break must be gone in the
      // UserDescription the server gets.
      SetWindowTextW(description, W(u"  保存时崩溃了 \r\n"));
      PostCommand(dialog, IDOK);
    });
    EXPECT_TRUE(ShowReportDialog(true, Input(0, 1237), Services()));
  }
  // The answer is told before any of its work: the reporter's life bound starts there.
  EXPECT_EQ(calls_, (std::vector<std::string>{"answered", "cmd4", "cmd5"}));
  const auto cmd4 = Sent("cmd4");
  ASSERT_EQ(cmd4.size(), 1u);
  EXPECT_EQ(cmd4[0].at("UIN"), "1237");
  EXPECT_EQ(cmd4[0].at("UserDescription"), "保存时崩溃了");
  EXPECT_EQ(cmd4[0].at("testzip"), "ok");
  const auto cmd5 = Sent("cmd5");
  ASSERT_EQ(cmd5.size(), 1u);
  EXPECT_EQ(cmd5[0].at("path"), "/cgi-bin/bugrptex");
  EXPECT_EQ(cmd5[0].at("UserAction1"), "1");
  EXPECT_TRUE(Sent("reject").empty());
}

TEST_F(ReportDialogTest, OkSendsTheReportBeforeTheOfferRunsAProgramOfItsOwnLength) {
  // The helper tool (as the updater) runs as long as it likes, while the reporter's life bound
  // counts from the answer: what the user asked to send has reached the server before it starts.
  server_.SetCase(
      R"({"cmd3": {"reply": "ack", "nRet": 0, "config": "<C><CT><FLAG>2</FLAG></CT></C>"}})");
  ASSERT_NO_FATAL_FAILURE(Connect(1237));
  ReportDialogServices services = Services();
  size_t cmd4_before_tool = 0;
  size_t cmd5_before_tool = 0;
  // Services leaves this member unset, so it is added here. The journal is counted inside the
  // call: a count taken after the dialog would not show whether the uploads came first.
  services.download_helper_tool = [&](HelperTool&) {
    calls_.push_back("tool");
    cmd4_before_tool = Sent("cmd4").size();
    cmd5_before_tool = Sent("cmd5").size();
    return false;
  };
  // Starts as the opposite of the expected value, so the check fails if the callback never ran.
  UINT offer = BST_UNCHECKED;
  {
    DialogDriver driver([&](HWND dialog) {
      offer = IsDlgButtonChecked(dialog, id::kOffer);
      PostCommand(dialog, IDOK);
    });
    ShowReportDialog(true, Input(0, 1237), services);
  }
  EXPECT_EQ(offer, static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(calls_, (std::vector<std::string>{"answered", "cmd4", "cmd5", "tool"}));
  EXPECT_EQ(cmd4_before_tool, 1u);
  EXPECT_EQ(cmd5_before_tool, 1u);
}

// Both cases share one server, so the expected totals grow with the loop: 0 details and 1 action
// after the first, 1 and 2 after the second.
TEST_F(ReportDialogTest, CancelSendsOnlyTheRefusalUnlessBit5AsksForTheDetails) {
  ASSERT_NO_FATAL_FAILURE(Connect(1237));
  struct Case {
    uint32_t flags;
    size_t details;
    // The UserAction1 expected on the server: 0 for a plain Cancel, 1 when bit 5 has the details
    // sent, the same value as after OK.
    const char* action;
  } cases[] = {{0x00, 0, "0"}, {0x20, 1, "1"}};
  size_t details = 0;
  size_t actions = 0;
  for (const Case& c : cases) {
    {
      DialogDriver driver([&](HWND dialog) { PostCommand(dialog, IDCANCEL); });
      // Ended with Cancel: never a restart, whatever the box says.
      EXPECT_FALSE(ShowReportDialog(true, Input(c.flags, 1237), Services())) << c.flags;
    }
    details += c.details;
    ++actions;
    // front() on an empty vector is undefined, hence the ASSERT.
    ASSERT_FALSE(calls_.empty());
    EXPECT_EQ(calls_.front(), "answered") << c.flags;
    calls_.clear();
    EXPECT_EQ(Sent("cmd4").size(), details) << c.flags;
    const auto cmd5 = Sent("cmd5");
    ASSERT_EQ(cmd5.size(), actions) << c.flags;
    // The newest entry belongs to this round; earlier ones are from the cases before.
    EXPECT_EQ(cmd5.back().at("UserAction1"), c.action) << c.flags;
  }
}

// The box is looked at before and after the details open, because that runs the layout again and
// must not bring it back. All three variables start as the opposite of what is expected.
TEST_F(ReportDialogTest, Bit3HidesAndUnticksTheRestartBoxSoOkNeverRestarts) {
  ASSERT_NO_FATAL_FAILURE(Connect(1234));
  bool shown_closed = true;
  bool shown_open = true;
  UINT ticked = BST_CHECKED;
  {
    DialogDriver driver([&](HWND dialog) {
      shown_closed = IsWindowVisible(GetDlgItem(dialog, id::kRestart));
      ToggleDetails(dialog);
      shown_open = IsWindowVisible(GetDlgItem(dialog, id::kRestart));
      ticked = IsDlgButtonChecked(dialog, id::kRestart);
      PostCommand(dialog, IDOK);
    });
    // OK with flags 0 returns true in the test above; here the unticked box turns the same answer
    // into false.
    EXPECT_FALSE(ShowReportDialog(true, Input(0x08, 1234), Services()));
  }
  EXPECT_FALSE(shown_closed);
  EXPECT_FALSE(shown_open);
  EXPECT_EQ(ticked, static_cast<UINT>(BST_UNCHECKED));
  // The configuration's status 0 asks for the details; the block's account goes with them.
  EXPECT_EQ(Sent("cmd4").size(), 1u);
}

TEST_F(ReportDialogTest, ALateAcknowledgementBringsTheServerMessageAndTheOfferOnTimer200) {
  server_.SetCase(
      R"({"cmd3": {"reply": "ack", "nRet": 0, "config": "<Config><RE><FLAG>0</FLAG>)"
      R"(<MSG>The crash is known and fixed in the next version. Thank you for sending the )"
      R"(report: it helps us find what went wrong and when.</MSG>)"
      R"(<CHKMSG>Update to the fixed version</CHKMSG></RE></Config>"}})");
  ASSERT_NO_FATAL_FAILURE(Connect(1234));
  // Connect already holds the configuration; only the service's answer is held back, until the
  // driver's callback sets this while the dialog is running. Atomic, since the two sides need not
  // share a thread.
  std::atomic<bool> arrived{false};
  ReportDialogServices services = Services();
  services.acknowledged = [&] { return arrived.load(); };
  bool hidden_before = false;
  bool offer_shown = false;
  int message_lines = 0;
  int apology_top = 0;
  int apology_expected = 0;
  {
    DialogDriver driver([&](HWND dialog) {
      // Has to be read before arrived is set, or the timer could show the offer first.
      hidden_before = !IsWindowVisible(GetDlgItem(dialog, id::kOffer));
      arrived = true;
      offer_shown =
          WaitUntil([&] { return IsWindowVisible(GetDlgItem(dialog, id::kOffer)); }, 5000);
      // After the first paint the measured height moves the offer: n lines give n * 8 + 6.
      WaitUntil(
          [&] {
            const int top = ClientRectOf(dialog, id::kOffer).top;
            // Finds the line count from the offer's place: 25 is its top without a message, so 2
            // lines give 22 + 25 = 47. The tops are 8 units apart, so only one n can match; 0
            // stays when none does and the wait goes on.
            for (int n = 1; n <= 6; ++n) {
              if (top == DialogUnitsDown(dialog, n * 8 + 6 + 25)) message_lines = n;
            }
            return message_lines != 0;
          },
          5000);
      apology_top = ClientRectOf(dialog, id::kApology).top;
      // With a server message the apology moves up from 15 to 12 units.
      apology_expected = DialogUnitsDown(dialog, 12);
      EXPECT_FALSE(Screenshot(dialog, "report_dialog_server_message").empty());
      PostCommand(dialog, IDCANCEL);
    });
    ShowReportDialog(true, Input(0, 1234), services);
  }
  EXPECT_TRUE(hidden_before);
  EXPECT_TRUE(offer_shown);
  EXPECT_GE(message_lines, 2);  // the message wraps in the dialog's width
  EXPECT_EQ(apology_top, apology_expected);
}

// The popup menu of this process: other tests open menus of their own meanwhile.
HWND OwnMenuWindow() {
  // #32768 is the system's window class for popup menus.
  return static_cast<HWND>(
      pavoke::testing::FindProcessWindow(GetCurrentProcessId(), nullptr, u"#32768"));
}

// Index -1 applies the change to every item, and the mask limits it to the selected bit, so the
// other states stay as they are.
void SelectAll(HWND dialog) {
  LVITEMW all{};
  all.stateMask = LVIS_SELECTED;
  all.state = LVIS_SELECTED;
  SendMessageW(GetDlgItem(dialog, id::kFileList), LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
               reinterpret_cast<LPARAM>(&all));
}

TEST_F(ReportDialogTest, TheShellMenuAskedFromTheKeyboardOpensAtTheListAndDismissedDoesNothing) {
  ASSERT_NO_FATAL_FAILURE(Connect(1234));
  bool opened = false;
  POINT menu_at{};
  POINT list_at{};
  {
    DialogDriver driver([&](HWND dialog) {
      ToggleDetails(dialog);
      SelectAll(dialog);
      HWND list = GetDlgItem(dialog, id::kFileList);
      // Starts from 0,0, so it becomes the screen position of the list's top left client corner.
      ClientToScreen(list, &list_at);
      // Posted: the menu's own loop runs inside the dialog's handler.
      PostMessageW(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(-1, -1));
      HWND menu = nullptr;
      opened = WaitUntil(
          [&] {
            menu = OwnMenuWindow();
            return menu != nullptr && IsWindowVisible(menu);
          },
          10000);
      if (opened) {
        RECT r{};
        GetWindowRect(menu, &r);
        menu_at = {r.left, r.top};
        EXPECT_FALSE(Screenshot(menu, "report_dialog_file_menu").empty());
      }
      // The menu's loop takes keyboard messages from the queue of the thread that owns the dialog,
      // so Escape posted to the dialog reaches the menu.
      PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
      // Cancel is posted only once the menu is gone, or after 5 s, so that it goes to the dialog's
      // own loop and not to the menu's.
      WaitUntil(
          [&] {
            HWND open = OwnMenuWindow();
            return open == nullptr || !IsWindowVisible(open);
          },
          5000);
      PostCommand(dialog, IDCANCEL);
    });
    EXPECT_FALSE(ShowReportDialog(true, Input(0, 1234), Services()));
  }
  // Without a menu its position was never read, so the comparisons below would mean nothing.
  ASSERT_TRUE(opened);
  EXPECT_EQ(menu_at.x, list_at.x);
  EXPECT_EQ(menu_at.y, list_at.y);
}

// One of the two names does not exist in the folder; the menu must come for the file that does.
TEST(FileContextMenu, TheShellGivesAMenuForFilesOfOneFolder) {
  pavoke::testing::TempDir dir;
  pavoke::testing::WriteFile(dir.path() / "a.txt", "a");
  pavoke::testing::WriteFile(dir.path() / "b.dmp", "b");
  // The shell's menu objects need OLE on this thread. The inner scope destroys the menu before
  // OleUninitialize.
  OleInitialize(nullptr);
  {
    // Forward slashes are the shell's backslashes.
    std::u16string first = dir.win() + u"\\a.txt";
    for (char16_t& c : first) {
      if (c == u'\\') c = u'/';
    }
    FileContextMenu menu(nullptr, first, {u"b.dmp", u"missing.txt"});
    EXPECT_TRUE(menu.has_menu());
  }
  OleUninitialize();
}

// Returns the copied paths in clipboard order and stores the drop effect. When the clipboard
// cannot be opened or lacks a format, that result stays empty or untouched. The handles belong to
// the clipboard, so they are read before it is closed and never freed.
std::vector<std::u16string> ClipboardFiles(uint32_t* effect) {
  std::vector<std::u16string> files;
  if (!OpenClipboard(nullptr)) return files;
  if (auto drop = static_cast<HDROP>(GetClipboardData(CF_HDROP))) {
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      WCHAR name[MAX_PATH] = {};
      DragQueryFileW(drop, i, name, MAX_PATH);
      files.emplace_back(U(name));
    }
  }
  // Registering a name that already exists returns the same id, so this finds the format the
  // dialog used.
  const UINT preferred = RegisterClipboardFormatW(W(u"Preferred DropEffect"));
  if (HGLOBAL block = GetClipboardData(preferred)) {
    if (const auto* value = static_cast<const uint32_t*>(GlobalLock(block))) {
      *effect = *value;
      GlobalUnlock(block);
    }
  }
  CloseClipboard();
  return files;
}

// Sends Ctrl down, C down, C up, Ctrl up: entries 2 and 3 are the releases, so no key stays
// pressed for later tests.
void PressCtrlC() {
  INPUT keys[4] = {};
  const WORD codes[4] = {VK_CONTROL, 'C', 'C', VK_CONTROL};
  for (int i = 0; i < 4; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = codes[i];
    keys[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
  }
  SendInput(4, keys, sizeof(INPUT));
}

TEST_F(ReportDialogTest, CtrlCInTheFileListPutsTheFilesAndTheCopyEffectOnTheClipboard) {
  ASSERT_NO_FATAL_FAILURE(Connect(1234));
  // Emptied with no window, the clipboard has no owner, so the dialog can appear as owner below
  // only after a copy of its own.
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  // Kept in a variable, because each Input call builds the paths anew and the expected list must
  // be the one the dialog got.
  const ReportDialogInput input = Input(0, 1234);
  bool owned = false;
  uint32_t effect = 0;
  std::vector<std::u16string> files;
  {
    DialogDriver driver([&](HWND dialog) {
      ToggleDetails(dialog);
      HWND list = GetDlgItem(dialog, id::kFileList);
      SelectAll(dialog);
      // The keys go to the focus of the foreground window; another test's window may take it.
      for (int attempt = 0; attempt < 5 && !owned; ++attempt) {
        SetForegroundWindow(dialog);
        // With TRUE the first parameter is the control's handle; the dialog manager moves the
        // focus there and keeps its own record of it right.
        SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(list), TRUE);
        PressCtrlC();
        // The dialog becomes the owner when it empties the clipboard to copy. Each of the up to
        // five attempts waits 1 s.
        owned = WaitUntil([&] { return GetClipboardOwner() == dialog; }, 1000);
      }
      // Read while the dialog, which owns the clipboard, is still open.
      files = ClipboardFiles(&effect);
      PostCommand(dialog, IDCANCEL);
    });
    ShowReportDialog(true, input, Services());
  }
  ASSERT_TRUE(owned);
  // The fixed order: text report, inventory, full dump (not listed here), mid dump.
  EXPECT_EQ(files,
            (std::vector<std::u16string>{input.text_report, input.inventory, input.mid_dump}));
  EXPECT_EQ(effect, static_cast<uint32_t>(DROPEFFECT_COPY));
}

}  // namespace
}  // namespace pavoke::reporter
