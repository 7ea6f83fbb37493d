// The one cut that all text entering a rich edit goes through, whichever way it comes (set,
// replaced, typed, pasted, sent by the code): at most the room the limit leaves, never ending
// inside a surrogate pair, and at most kMaxMarksPerCluster code points joined to one base
// character. Text Services lays a run of joined code points out in time that grows with the
// square of the run, so a cap on units alone does not bound a paint.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace UiLib {

// More than any script stacks on one letter or the longest emoji sequence joins. Under Wine,
// 8,192 units of letters that each carry this many marks are set in about 0.13 s of the UI
// thread (31 marks each: 0.23 s; one letter with all 8,191: seconds a paint).
constexpr int kMaxMarksPerCluster = 16;
// Text offered past this many units is not looked at: it lies past any room.
constexpr int32_t kMaxTextEntryScanUnits = 64 << 10;

struct TextEntryCut {
  std::u16string kept;
  int32_t offered_units = 0;
  // Units dropped because they would pass the room (or the scan), and code points dropped
  // because their cluster already had kMaxMarksPerCluster joined to it.
  int32_t units_past_room = 0;
  int32_t marks_dropped = 0;
  bool IsCut() const { return units_past_room > 0 || marks_dropped > 0; }
};

// True for a code point that joins the cluster before it rather than starting one: combining
// and spacing marks, joiners, variation selectors, Hangul vowel and final jamo.
bool JoinsPreviousCluster(char32_t code_point);

// `text` entering where `before` ends and `after` begins (the text around the replaced range;
// only their ends next to the entry are read), with `room` units left under the limit.
TextEntryCut CutTextEntry(std::u16string_view text, int32_t room, std::u16string_view before = {},
                          std::u16string_view after = {});

}  // namespace UiLib
