// What a control tells assistive technology about itself: a role, state bits and keyed
// attributes, in the engine's own numbering; and the ids of accessible objects.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ui/UiLib/Core/base/ui_string.h"

namespace UiLib {

// Engine roles that the engine itself sets.
enum : int32_t {
  kAxRolePushButton = 4,
  kAxRoleCheckButton = 9,
  kAxRoleClient = 10,
  kAxRoleText = 22,
  kAxRolePane = 43,
  kAxRoleStaticText = 55,
  kAxRoleTextField = 61,
  kAxRoleUnspecified = 65,
};

// State bits (bit n set = state n).
enum : int32_t {
  kAxStateEditable = 1,
  kAxStateFocusable = 2,
  kAxStateFocused = 3,
  kAxStateInvisible = 4,
  kAxStateMultiLine = 5,
  kAxStatePressed = 6,
  kAxStateSelected = 7,
  kAxStateChecked = 8,
};

// Attribute keys.
enum : int32_t {
  kAxStrName = 1,
  kAxStrValue = 2,
  kAxStrDescription = 3,
};
enum : int32_t {
  kAxIntSelectedChild = 1,
  kAxIntSelectionStart = 2,
  kAxIntSelectionEnd = 3,
  kAxIntCaret = 4,
  kAxIntHScrollMin = 5,
  kAxIntHScrollMax = 6,
  kAxIntHScrollPos = 7,
  kAxIntVScrollMin = 8,
  kAxIntVScrollMax = 9,
  kAxIntVScrollPos = 10,
  kAxIntTextRuns = 11,
};
enum : int32_t { kAxBoolTextField = 1 };
enum : int32_t { kAxListLineStarts = 1, kAxListRunStarts = 2, kAxListRunEnds = 3 };

// Engine events.
enum : int32_t {
  kAxEventFocus = 6,
  kAxEventHide = 8,
  kAxEventShow = 26,
  kAxEventStateChanged = 27,
  kAxEventNameChanged = 28,
  kAxEventValueChanged = 31,
};

// Action kinds of PerformAction.
enum : int32_t { kAxActionDefault = 1, kAxActionScrollTo = 3, kAxActionSetValue = 4 };

struct AxActionData {
  int32_t kind = 0;
  int32_t x = 0;
  int32_t y = 0;
  CUiString text;
};

class AxNodeData {
 public:
  virtual ~AxNodeData() = default;

  int32_t role = 0;
  uint32_t states = 0;

  void AddState(int bit) { states |= 1u << bit; }
  bool HasState(int bit) const { return (states & (1u << bit)) != 0; }

  void SetName(const CUiString& name) { AddStringAttribute(kAxStrName, name); }
  void SetValue(const CUiString& value) { AddStringAttribute(kAxStrValue, value); }
  // Adding a key that is present replaces it: the old entry goes, the new one is appended.
  void AddStringAttribute(int32_t key, const CUiString& value);
  CUiString GetStringAttribute(int32_t key) const;  // empty when absent
  bool GetStringAttribute(int32_t key, CUiString* out) const;

  void AddIntAttribute(int32_t key, int32_t value);
  bool HasIntAttribute(int32_t key) const;
  int32_t GetIntAttribute(int32_t key) const;  // 0 when absent
  bool GetIntAttribute(int32_t key, int32_t* out) const;

  void AddTextFieldFlag() { AddBoolAttribute(kAxBoolTextField, true); }
  void AddBoolAttribute(int32_t key, bool value);
  bool GetBoolAttribute(int32_t key) const;  // false when absent

  void AddIntListAttribute(int32_t key, std::vector<int32_t> list);
  bool HasIntListAttribute(int32_t key) const;
  std::vector<int32_t> GetIntListAttribute(int32_t key) const;  // empty when absent

  const std::vector<std::pair<int32_t, int32_t>>& IntAttributes() const { return ints_; }

 private:
  std::vector<std::pair<int32_t, CUiString>> strings_;
  std::vector<std::pair<int32_t, int32_t>> ints_;
  std::vector<std::pair<int32_t, bool>> bools_;
  std::vector<std::pair<int32_t, std::vector<int32_t>>> lists_;
};

// The engine role of an "accessibilityrole" text: empty gives 65 (unspecified), an unknown
// name 43 (pane). Case-sensitive.
int32_t RoleFromName(const CUiString& name);

// An id unique among the live objects of the process: 1, 2, ... 2147483647, then from 1
// again, skipping ids still held. UI thread only.
class AXUniqueId {
 public:
  AXUniqueId();
  virtual ~AXUniqueId();
  AXUniqueId(const AXUniqueId&) = delete;
  AXUniqueId& operator=(const AXUniqueId&) = delete;
  int32_t Get() const { return id_; }

 private:
  int32_t id_;
};

}  // namespace UiLib
