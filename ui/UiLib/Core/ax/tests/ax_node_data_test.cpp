/*
 * Checks the attribute store behind a node, the mapping from role names to role numbers, and the
 * allocation of unique ids. The first two tests work on local values. The id test moves the id
 * counter through a detail function to reach the wrap at INT32_MAX without creating billions of
 * ids.
 */
#include "ui/UiLib/Core/ax/ax_node_data.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "ui/UiLib/Core/ax/detail/ax_unique_id_p.h"

namespace UiLib {
namespace {

TEST(AxNodeData, AddingAKeyAgainReplacesIt) {
  AxNodeData data;
  data.AddIntAttribute(kAxIntHScrollPos, 3);
  data.AddIntAttribute(kAxIntCaret, 9);
  data.AddIntAttribute(kAxIntHScrollPos, 5);
  ASSERT_EQ(data.IntAttributes().size(), 2u);
  // The replaced entry moves to the end.
  EXPECT_EQ(data.IntAttributes()[1].first, kAxIntHScrollPos);
  EXPECT_EQ(data.GetIntAttribute(kAxIntHScrollPos), 5);
  // The -1 shows that a failed lookup leaves the output alone, while the one-argument form answers
  // 0 for a missing key.
  int32_t out = -1;
  EXPECT_FALSE(data.GetIntAttribute(kAxIntVScrollMax, &out));
  EXPECT_EQ(out, -1);
  EXPECT_EQ(data.GetIntAttribute(kAxIntVScrollMax), 0);

  data.SetName(u"first");
  data.SetName(u"second");
  EXPECT_EQ(data.GetStringAttribute(kAxStrName), CUiString(u"second"));
  EXPECT_TRUE(data.GetStringAttribute(kAxStrDescription).IsEmpty());
  data.AddIntListAttribute(kAxListLineStarts, {0, 4});
  EXPECT_EQ(data.GetIntListAttribute(kAxListLineStarts), (std::vector<int32_t>{0, 4}));
  EXPECT_TRUE(data.GetIntListAttribute(kAxListRunStarts).empty());
  EXPECT_FALSE(data.GetBoolAttribute(kAxBoolTextField));
  data.AddTextFieldFlag();
  EXPECT_TRUE(data.GetBoolAttribute(kAxBoolTextField));

  data.AddState(kAxStateFocused);
  EXPECT_TRUE(data.HasState(kAxStateFocused));
  EXPECT_FALSE(data.HasState(kAxStateFocusable));
  // A state's value is a bit position, so focused alone gives 1 << 3 = 8 and does not bring
  // focusable with it.
  EXPECT_EQ(data.states, 1u << 3);
  AxNodeData copy = data;
  EXPECT_EQ(copy.GetIntAttribute(kAxIntCaret), 9);
  EXPECT_EQ(copy.states, data.states);
}

// Matching is case-sensitive: "pushbutton" gives 4 but "Pushbutton" falls to 43, the number that
// unknown names share with "pane". An empty name gives 65 instead.
TEST(AxNodeData, RoleNames) {
  const struct {
    const char16_t* name;
    int32_t role;
  } cases[] = {
      {u"", 65},           {u"client", 10},    {u"menupopup", 34},   {u"menuitem", 37},
      {u"pane", 43},       {u"toolbar", 63},   {u"table", 60},       {u"list", 28},
      {u"listitem", 32},   {u"pagetab", 57},   {u"pagetablist", 58}, {u"graphic", 21},
      {u"statictext", 55}, {u"pushbutton", 4}, {u"checkbutton", 9},  {u"radiobutton", 44},
      {u"combobox", 14},   {u"droplist", 15},  {u"Pushbutton", 43},  {u"button", 43},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoleFromName(CUiString(c.name)), c.role) << CUiString(c.name).ToUtf8();
  }
}

TEST(AXUniqueId, IdsRunUpAndWrapSkippingLiveOnes) {
  AXUniqueId a, b;
  EXPECT_EQ(b.Get(), a.Get() + 1);
  // The counter holds the id before the next one, so this makes INT32_MAX come next.
  detail::SetAxUniqueIdCounter(INT32_MAX - 1);
  auto last = std::make_unique<AXUniqueId>();
  EXPECT_EQ(last->Get(), INT32_MAX);
  // After the wrap, ids still held (a, b) are skipped.
  std::vector<std::unique_ptr<AXUniqueId>> ids;
  // The vector keeps all three alive, so none of their ids can be handed out twice.
  for (int i = 0; i < 3; ++i) ids.push_back(std::make_unique<AXUniqueId>());
  std::vector<int32_t> got;
  for (const auto& id : ids) got.push_back(id->Get());
  std::vector<int32_t> want;
  // The values of a and b depend on ids handed out earlier, so the expected list is computed: with
  // a = 1 and b = 2 it is 3, 4, 5. No other live id may fall in that low range.
  for (int32_t v = 1; want.size() < 3; ++v) {
    if (v != a.Get() && v != b.Get()) want.push_back(v);
  }
  EXPECT_EQ(got, want);
  // A freed id is free again once the counter comes round.
  const int32_t freed = ids[0]->Get();
  ids[0].reset();
  detail::SetAxUniqueIdCounter(freed - 1);
  AXUniqueId again;
  EXPECT_EQ(again.Get(), freed);
}

}  // namespace
}  // namespace UiLib
