// The progress dialog (resource dialog 137): a text asking the user to wait and the animated
// bar while the full dump is written. It starts the full-dump thread itself; that thread
// closes it when the dump is written.
#pragma once

#include <memory>
#include <string>

#include "reporter/dialogs/dialog_object_win.h"
#include "reporter/dialogs/gif_animator_win.h"

namespace pavoke::reporter {

inline constexpr int kProgressDialogId = 137;
inline constexpr int kProgressMode = 1;

class ProgressDialog : public DialogObject {
 public:
  ProgressDialog(int mode, std::u16string message);
  ~ProgressDialog() override;

  INT_PTR OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void OnInitDialog(WPARAM wparam, LPARAM lparam) override;

  GifAnimator* animation() const { return animation_.get(); }

 private:
  static constexpr UINT_PTR kDumpBoundTimer = 0x4442;
  struct AnimatorDelete {
    void operator()(GifAnimator* animator) const { delete animator; }
  };
  std::unique_ptr<GifAnimator, AnimatorDelete> animation_;
  HICON icon_ = nullptr;
  int mode_ = kProgressMode;
  std::u16string message_;
};

// Shows the dialog in its progress mode with `message`; returns once it has closed.
void ShowProgressDialog(const std::u16string& message);

}  // namespace pavoke::reporter
