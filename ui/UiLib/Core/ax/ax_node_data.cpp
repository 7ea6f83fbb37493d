/*
 * Stores a control's attributes in small key/value lists, maps role names to engine role numbers
 * and hands out process-wide ids. Setters go through Replace, which keeps a key at most once per
 * list, and getters through Lookup, whose null for an absent key lets callers tell "not set" from
 * a stored 0 or empty text. Ids come from one shared pool, without a lock, that AXUniqueId's
 * constructor and destructor keep in step.
 */
#include "ui/UiLib/Core/ax/ax_node_data.h"

#include <algorithm>
#include <climits>
#include <set>

#include "ui/UiLib/Core/ax/detail/ax_unique_id_p.h"

namespace UiLib {
namespace {

template <typename V>
void Replace(std::vector<std::pair<int32_t, V>>& list, int32_t key, V value) {
  // Erasing first keeps keys unique, which Lookup relies on as it returns the first match. Setting
  // key 1 in a list with keys 1, 2, 3 leaves the order 2, 3, 1.
  list.erase(
      std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.first == key; }),
      list.end());
  list.emplace_back(key, std::move(value));
}

// The result points into the list, so it is valid only until the list next changes.
template <typename V>
const V* Lookup(const std::vector<std::pair<int32_t, V>>& list, int32_t key) {
  for (const auto& e : list) {
    if (e.first == key) return &e.second;
  }
  return nullptr;
}

struct IdPool {
  int32_t counter = 0;
  // Until the first wrap the counter only climbs, so a new id cannot be in use and the search of
  // in_use is skipped.
  bool wrapped = false;
  std::set<int32_t> in_use;
};

IdPool& Pool() {
  // Never deleted, so ids destroyed during program exit still find the pool.
  static IdPool* pool = new IdPool;
  return *pool;
}

}  // namespace

void AxNodeData::AddStringAttribute(int32_t key, const CUiString& value) {
  Replace(strings_, key, value);
}
CUiString AxNodeData::GetStringAttribute(int32_t key) const {
  const CUiString* v = Lookup(strings_, key);
  return v != nullptr ? *v : CUiString();
}
bool AxNodeData::GetStringAttribute(int32_t key, CUiString* out) const {
  const CUiString* v = Lookup(strings_, key);
  if (v == nullptr) return false;
  if (out != nullptr) *out = *v;
  return true;
}

void AxNodeData::AddIntAttribute(int32_t key, int32_t value) { Replace(ints_, key, value); }
bool AxNodeData::HasIntAttribute(int32_t key) const { return Lookup(ints_, key) != nullptr; }
int32_t AxNodeData::GetIntAttribute(int32_t key) const {
  const int32_t* v = Lookup(ints_, key);
  return v != nullptr ? *v : 0;
}
bool AxNodeData::GetIntAttribute(int32_t key, int32_t* out) const {
  const int32_t* v = Lookup(ints_, key);
  if (v == nullptr) return false;
  if (out != nullptr) *out = *v;
  return true;
}

void AxNodeData::AddBoolAttribute(int32_t key, bool value) { Replace(bools_, key, value); }
bool AxNodeData::GetBoolAttribute(int32_t key) const {
  const bool* v = Lookup(bools_, key);
  return v != nullptr && *v;
}

void AxNodeData::AddIntListAttribute(int32_t key, std::vector<int32_t> list) {
  Replace(lists_, key, std::move(list));
}
bool AxNodeData::HasIntListAttribute(int32_t key) const { return Lookup(lists_, key) != nullptr; }
std::vector<int32_t> AxNodeData::GetIntListAttribute(int32_t key) const {
  const std::vector<int32_t>* v = Lookup(lists_, key);
  return v != nullptr ? *v : std::vector<int32_t>();
}

int32_t RoleFromName(const CUiString& name) {
  if (name.IsEmpty()) return kAxRoleUnspecified;
  static const struct {
    const char16_t* name;
    int32_t role;
  } kRoles[] = {
      {u"client", 10},    {u"menupopup", 34},   {u"menuitem", 37},    {u"pane", 43},
      {u"toolbar", 63},   {u"table", 60},       {u"list", 28},        {u"listitem", 32},
      {u"pagetab", 57},   {u"pagetablist", 58}, {u"graphic", 21},     {u"statictext", 55},
      {u"pushbutton", 4}, {u"checkbutton", 9},  {u"radiobutton", 44}, {u"combobox", 14},
      {u"droplist", 15},
  };
  for (const auto& r : kRoles) {
    if (name == r.name) return r.role;
  }
  return kAxRolePane;
}

AXUniqueId::AXUniqueId() {
  IdPool& pool = Pool();
  do {
    // Tested before the increment, which would otherwise overflow a signed integer: after
    // 2147483647 comes 1.
    if (pool.counter == INT32_MAX) {
      pool.counter = 1;
      pool.wrapped = true;
    } else {
      ++pool.counter;
    }
  } while (pool.wrapped && pool.in_use.count(pool.counter) != 0);
  id_ = pool.counter;
  // Recorded even before a wrap, because ids handed out now must be skipped later.
  pool.in_use.insert(id_);
}

AXUniqueId::~AXUniqueId() { Pool().in_use.erase(id_); }

namespace detail {
// With 2147483646 the next id is 2147483647 and the one after it starts again from 1.
void SetAxUniqueIdCounter(int32_t value) { Pool().counter = value; }
}  // namespace detail

}  // namespace UiLib
