// The date field: a label showing a date as year-month-day that, when it gets the focus or is
// clicked, opens the system date picker over itself. The picker writes the chosen date back
// when it loses the focus; Escape keeps the old text, Backspace or Delete clears it.
#pragma once

#include "ui/controls/label/label.h"

namespace UiLib {

class CDateTimeWnd;

class CDateTimeUI : public CLabelUI {
 public:
  // How the last edit ended.
  enum UpdateMode : int { kNone = 0, kUpdate = 1, kClear = 2, kKeep = 3 };

  // Shows the local date of now.
  CDateTimeUI();
  ~CDateTimeUI() override;

  const char16_t* GetClass() const override { return u"DateTimeUI"; }
  void* GetInterface(const char16_t* name) override;
  void DoEvent(UiEvent& event) override;

  const SYSTEMTIME& GetTime() const { return time_; }
  // Only the stored date: the text changes when an edit writes back.
  void SetTime(const SYSTEMTIME& time) { time_ = time; }
  int GetUpdateMode() const { return update_mode_; }
  // The open picker, or null.
  CDateTimeWnd* GetEditor() const { return editor_; }

 private:
  friend class CDateTimeWnd;
  // Mode 1 writes the date as text, mode 2 empties it, the others leave it.
  void UpdateText();
  void OpenEditor();

  SYSTEMTIME time_{};
  int update_mode_ = kNone;
  CDateTimeWnd* editor_ = nullptr;
};

// "2026-03-05": the year padded with spaces to four characters, month and day with zeros.
CUiString FormatDate(const SYSTEMTIME& time);

}  // namespace UiLib
