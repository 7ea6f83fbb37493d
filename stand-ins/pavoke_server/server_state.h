// What the converter-server stand-in knows and answers: its switches, its sessions, the
// input method's settings and the installed dictionaries.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "protocol/commands.pb.h"

namespace pavoke::standin {

// Read from "pavoke_server.switches" beside the program, one "name=value" a line.
struct Switches {
  uint32_t protocol_version = 3;
  std::string product_version = "0.8.1.0";
  // Milliseconds before each reply from the request of number slow_from (from 1) on.
  uint32_t slow_ms = 0;
  uint32_t slow_from = 1;
  // Replies are bytes that do not parse.
  bool garbage = false;
  // Ends the process, without a reply, when the request of this number (from 1) arrives; only
  // once: it leaves "pavoke_server.exited" beside the program, and a start that finds it
  // serves normally.
  uint32_t exit_after = 0;
  // Ends the process at once, before it serves anything.
  bool exit_at_start = false;
  bool refuse_sessions = false;
  std::string engine_version = "1.0.0";
  int32_t cell_dict_version = 1;
  // "dict=<name>,<version>,<id>" lines: the installed list GET_DICT_INFO answers. Without
  // any, the two built-in dictionaries pavoke_base (3, id 101) and pavoke_hot (5, id 202).
  std::vector<sorq::commands::DictItem> installed;
  // "hot_dict=<name>,<version>,<id>" lines: the installed hot dictionaries, which
  // GET_DICT_INFO and DICT_UPDATE of the hot update type use; none by default.
  std::vector<sorq::commands::DictItem> installed_hot;
  // "fuzzy_pinyin=<field>,<field>,...": the fuzzy-pinyin record starts with every field
  // present, these on and the others off. Without it only enable_fuzzy_py is there, off.
  bool fuzzy_pinyin_given = false;
  sorq::commands::FuzzyPYInfo fuzzy_pinyin;
  // "fuzzy_pinyin_absent=1": the fuzzy-pinyin query and GET_ALL_CONFIG are answered without
  // a record.
  bool fuzzy_pinyin_absent = false;
  // "status_switch_absent=1": the status-bar query is answered without `status_switch`.
  bool status_switch_absent = false;
  // "config=<field>,<field>,...": the options GET_ALL_CONFIG starts with, those Output fields
  // on and the other options off ("status_switch" on: the status bar is shown). Without it
  // a mixed set (see ServerState).
  bool config_given = false;
  std::vector<std::string> config_on;
};

// Unknown names and malformed lines are skipped.
Switches ParseSwitches(const std::string& text);

class ServerState {
 public:
  explicit ServerState(Switches switches, uint64_t first_session_id);

  // The options, each a bool field of Output that GET_ALL_CONFIG reports and its command sets.
  static const std::vector<std::string>& OptionFields();

  // Fills the reply to one request. A request for a session this server did not open is
  // answered with id 0, as a server that restarted would.
  void Handle(const sorq::commands::Input& input, sorq::commands::Output* output);

  const Switches& switches() const { return switches_; }

 private:
  std::vector<sorq::commands::DictItem>& InstalledFor(int update_type) {
    return update_type == sorq::commands::UpdateTypeHot ? switches_.installed_hot
                                                        : switches_.installed;
  }
  Switches switches_;
  uint64_t next_session_id_;
  std::set<uint64_t> sessions_;
  // The settings, as GET_ALL_CONFIG reports them.
  sorq::commands::Output config_;
};

}  // namespace pavoke::standin
