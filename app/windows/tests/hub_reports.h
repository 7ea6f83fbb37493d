// The hub window started as the program starts it, so that the windows' reports go through its
// reporter into the business-library stand-in's journal, and those reports read back.
#pragma once

// The generated messages come before the Windows headers, whose A/W macros clash with them.
#include "protocol/commands.pb.h"

#include <absl/strings/escaping.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/hub/util_window.h"
#include "app/report/stat_report.h"
#include "testing/stand_in_journal.h"
#include "testing/test_support.h"

namespace pavoke::app::windowstest {

class HubReports {
 public:
  HubReports() {
    SetEnvironmentVariableW(u"KOVAR_BUSINESS_JOURNAL", testing::WinPath(journal_).c_str());
    CreateUtilWindow();
  }
  ~HubReports() {
    if (UtilWindow* hub = GetUtilWindow()) DestroyWindow(hub->GetHWND());
  }
  bool Started() const { return GetUtilWindow() != nullptr; }

  // The (scene, action) pairs reported so far.
  std::vector<std::pair<int, int>> Reports() const {
    std::vector<std::pair<int, int>> reports;
    for (const auto& r : testing::JournalEvents(journal_, "report")) {
      if (r.at("name") != kPcAppCommonActionReport) continue;
      const std::string text = r.at("text");
      std::string bytes;
      sorq::commands::PkStatPcAppCommonActionReport report;
      if (!absl::Base64Unescape(text.substr(text.find(", ") + 2), &bytes) ||
          !report.ParseFromString(bytes)) {
        ADD_FAILURE() << text;
        continue;
      }
      reports.emplace_back(report.scene(), report.action());
    }
    return reports;
  }

 private:
  testing::TempDir dir_;
  std::filesystem::path journal_ = dir_.path() / "business.txt";
};

}  // namespace pavoke::app::windowstest
