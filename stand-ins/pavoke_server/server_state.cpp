/*
 * Turns the switches text into a Switches record and answers requests from the state built on it.
 * ParseSwitches runs first; the constructor then fills what the text left open, so Handle finds a
 * complete set of options and a dictionary list. The options live in one Output message, config_,
 * which the setting commands change and GET_ALL_CONFIG copies out whole. Dictionary updates write
 * into the lists inside switches_, so later queries see them. All of this is in memory and starts
 * afresh with each ServerState.
 */
#include "stand-ins/pavoke_server/server_state.h"

#include <sstream>
#include <tuple>
#include <utility>

#include <google/protobuf/descriptor.h>

namespace pavoke::standin {
namespace {

using sorq::commands::Input;
using sorq::commands::Output;

// Reads leading digits and stops at the first other character: "12ab" gives 12, while "" and "-1"
// give 0. Values beyond 32 bits wrap.
uint32_t Number(const std::string& text) {
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value;
}

// Setting a field to false also marks it present, which a default-constructed record would not do.
// SetBool requires a bool field, so this relies on the message having no other kind.
sorq::commands::FuzzyPYInfo AllFuzzyFieldsOff() {
  sorq::commands::FuzzyPYInfo info;
  const auto* descriptor = info.GetDescriptor();
  for (int i = 0; i < descriptor->field_count(); ++i) {
    info.GetReflection()->SetBool(&info, descriptor->field(i), false);
  }
  return info;
}

}  // namespace

// For plain values the last line of a name wins, while dict and hot_dict lines add up.
Switches ParseSwitches(const std::string& text) {
  Switches switches;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // getline splits at the line feed, so a file with Windows line ends leaves a carriage return
    // that would make "1" compare unequal.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first equals sign splits the line; later ones belong to the value.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (name == "protocol_version") {
      switches.protocol_version = Number(value);
    } else if (name == "product_version") {
      switches.product_version = value;
    } else if (name == "slow_ms") {
      switches.slow_ms = Number(value);
    } else if (name == "slow_from") {
      switches.slow_from = Number(value);
    } else if (name == "garbage") {
      switches.garbage = value == "1";
    } else if (name == "exit_after") {
      switches.exit_after = Number(value);
    } else if (name == "exit_at_start") {
      switches.exit_at_start = value == "1";
    } else if (name == "refuse_sessions") {
      switches.refuse_sessions = value == "1";
    } else if (name == "engine_version") {
      switches.engine_version = value;
    } else if (name == "cell_dict_version") {
      switches.cell_dict_version = static_cast<int32_t>(Number(value));
    } else if (name == "fuzzy_pinyin") {
      switches.fuzzy_pinyin_given = true;
      // Starting from all-off makes a repeated line replace the earlier one instead of adding to
      // it.
      switches.fuzzy_pinyin = AllFuzzyFieldsOff();
      std::istringstream fields(value);
      std::string field;
      while (std::getline(fields, field, ',')) {
        const auto* descriptor = sorq::commands::FuzzyPYInfo::descriptor()->FindFieldByName(field);
        // Names that are unknown or not of type bool are dropped here, because SetBool fails
        // fatally on them.
        if (descriptor == nullptr || descriptor->type() != descriptor->TYPE_BOOL) continue;
        switches.fuzzy_pinyin.GetReflection()->SetBool(&switches.fuzzy_pinyin, descriptor, true);
      }
    } else if (name == "config") {
      // Being given is recorded apart from the names, so an empty "config=" still turns all
      // options off. Repeated lines add their names.
      switches.config_given = true;
      std::istringstream fields(value);
      std::string field;
      while (std::getline(fields, field, ',')) switches.config_on.push_back(field);
    } else if (name == "fuzzy_pinyin_absent") {
      switches.fuzzy_pinyin_absent = value == "1";
    } else if (name == "status_switch_absent") {
      switches.status_switch_absent = value == "1";
    } else if (name == "dict" || name == "hot_dict") {
      std::istringstream fields(value);
      std::string dict_name, version, id;
      // All three parts are needed, or the line is ignored: "dict=abc,4,77" gives name abc,
      // version 4, id 77.
      if (std::getline(fields, dict_name, ',') && std::getline(fields, version, ',') &&
          std::getline(fields, id)) {
        sorq::commands::DictItem item;
        item.set_name(dict_name);
        item.set_version(static_cast<int32_t>(Number(version)));
        item.set_id(static_cast<int32_t>(Number(id)));
        (name == "dict" ? switches.installed : switches.installed_hot).push_back(item);
      }
    }
  }
  return switches;
}

ServerState::ServerState(Switches switches, uint64_t first_session_id)
    : switches_(std::move(switches)), next_session_id_(first_session_id) {
  // A single dict line is enough to leave out both built-in dictionaries. The hot list gets no
  // such default.
  if (switches_.installed.empty()) {
    // Two dictionaries come with the input method.
    for (const auto& [name, version, id] :
         {std::tuple<const char*, int32_t, int32_t>{"pavoke_base", 3, 101},
          std::tuple<const char*, int32_t, int32_t>{"pavoke_hot", 5, 202}}) {
      sorq::commands::DictItem item;
      item.set_name(name);
      item.set_version(version);
      item.set_id(id);
      item.set_build_in(true);
      switches_.installed.push_back(item);
    }
  }
  if (switches_.config_given) {
    // Each option is set either way, so it is present in the reply even when off. Names in
    // config_on that are not options have no effect.
    for (const std::string& field : OptionFields()) {
      bool on = false;
      for (const std::string& name : switches_.config_on) on = on || name == field;
      config_.GetReflection()->SetBool(&config_, Output::descriptor()->FindFieldByName(field), on);
    }
  } else {
    // The status bar shown.
    config_.set_status_switch(true);
    config_.set_symbol_transfer(false);
    config_.set_symbol_pair(true);
    config_.set_ch_en_switch(true);
    config_.set_half_full_switch(false);
    config_.set_use_en_punctuation_switch(false);
    config_.set_minus_equal_switch(true);
    config_.set_left_right_square_switch(true);
    config_.set_comma_period_switch(true);
    config_.set_shift_tab_switch(false);
    config_.set_spell_plus_switch(false);
  }
  if (switches_.fuzzy_pinyin_given) {
    *config_.mutable_fuzzy_pinyin() = switches_.fuzzy_pinyin;
  } else {
    config_.mutable_fuzzy_pinyin()->set_enable_fuzzy_py(false);
  }
}

// Each name must be a bool field of Output, since the constructor passes the looked-up descriptor
// to SetBool unchecked.
const std::vector<std::string>& ServerState::OptionFields() {
  static const std::vector<std::string> fields = {
      "status_switch",      "symbol_transfer",          "symbol_pair",
      "ch_en_switch",       "half_full_switch",         "use_en_punctuation_switch",
      "minus_equal_switch", "left_right_square_switch", "comma_period_switch",
      "shift_tab_switch",   "spell_plus_switch"};
  return fields;
}

void ServerState::Handle(const Input& input, Output* output) {
  output->Clear();
  const bool known = sessions_.count(input.id()) > 0;
  // This is the answer for an unknown session, set before the switch; cases that must reply with
  // another id overwrite it.
  output->set_id(known ? input.id() : 0);
  switch (input.type()) {
    case Input::CREATE_SESSION:
      if (switches_.refuse_sessions) {
        output->set_error_code(Output::SESSION_FAILURE);
        return;
      }
      output->set_id(next_session_id_);
      // The id is stored as it was put into the reply, and the counter then moves on, so ids are
      // not reused within a run.
      sessions_.insert(next_session_id_++);
      output->set_error_code(Output::SESSION_SUCCESS);
      return;
    case Input::DELETE_SESSION:
      // Erasing an unknown id does nothing, and the id is echoed either way.
      sessions_.erase(input.id());
      output->set_id(input.id());
      return;
    case Input::NO_OPERATION:
    case Input::SHUTDOWN:
      // These need no session, so the id is returned even if it is unknown.
      output->set_id(input.id());
      return;
    case Input::GET_ALL_CONFIG: {
      // The assignment below overwrites the whole reply, id included, so the id is saved and put
      // back.
      const uint64_t id = output->id();
      *output = config_;
      if (switches_.fuzzy_pinyin_absent) output->clear_fuzzy_pinyin();
      output->set_id(id);
      return;
    }
    case Input::STATUS_SWITCH:
      // One command serves as setter and query: with the field present it stores the value and
      // sends none back, without it the current value is returned.
      if (input.has_status_switch()) {
        config_.set_status_switch(input.status_switch());
      } else if (!switches_.status_switch_absent) {
        output->set_status_switch(config_.status_switch());
      }
      return;
    case Input::IS_SYMBOL_TRANSFER:
      // Presence is not checked here, so a request without the field stores that field's default.
      config_.set_symbol_transfer(input.is_symbol_transfer());
      return;
    case Input::IS_SYMBOL_PAIR:
      config_.set_symbol_pair(input.is_symbol_pair());
      return;
    case Input::SET_FUZZY_PINYIN:
      // A given record replaces the stored one whole; fields it leaves out are not kept from
      // before.
      if (input.has_fuzzy_pinyin()) {
        *config_.mutable_fuzzy_pinyin() = input.fuzzy_pinyin();
      } else if (!switches_.fuzzy_pinyin_absent) {
        *output->mutable_fuzzy_pinyin() = config_.fuzzy_pinyin();
      }
      return;
    case Input::CH_EN_SWITCH:
      config_.set_ch_en_switch(input.ch_en_switch());
      return;
    case Input::HALF_FULL_SWITCH:
      config_.set_half_full_switch(input.half_full_switch());
      return;
    case Input::USE_EN_PUNCTUATION_SWITCH:
      config_.set_use_en_punctuation_switch(input.use_en_punctuation_switch());
      return;
    case Input::MINUS_EQUAL_SWITCH:
      config_.set_minus_equal_switch(input.minus_equal_switch());
      return;
    case Input::LEFT_RIGHT_SQUARE_SWITCH:
      config_.set_left_right_square_switch(input.left_right_square_switch());
      return;
    case Input::COMMA_PERIOD_SWITCH:
      config_.set_comma_period_switch(input.comma_period_switch());
      return;
    case Input::SHIFT_TAB_SWITCH:
      config_.set_shift_tab_switch(input.shift_tab_switch());
      return;
    case Input::SPELL_PLUS_SWITCH:
      config_.set_spell_plus_switch(input.spell_plus_switch());
      return;
    case Input::GET_DICT_INFO:
      output->set_engine_version(switches_.engine_version);
      output->set_cell_dict_version(switches_.cell_dict_version);
      // An update type other than hot selects the normal list.
      for (const auto& item : InstalledFor(input.update_type())) *output->add_dict_list() = item;
      return;
    case Input::DICT_UPDATE:
      // The loaded list replaces the installed one of the same names.
      for (const auto& item : input.dict_list()) {
        bool replaced = false;
        // This must be a reference, so that the change lands in the stored list. Dictionaries the
        // request does not name stay as they are, and new names are appended.
        auto& list = InstalledFor(input.update_type());
        for (auto& installed : list) {
          if (installed.name() == item.name()) {
            installed = item;
            replaced = true;
          }
        }
        if (!replaced) list.push_back(item);
      }
      return;
    // Other types get a reply that carries just the id.
    default:
      return;
  }
}

}  // namespace pavoke::standin
