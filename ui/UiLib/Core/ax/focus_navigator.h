// Arrow-key focus movement inside a focus group: a named neighbour first, else the
// focusable controls below the root in reading order (previous/next) or the geometrically
// best one in a direction. One per process, UI thread only.
#pragma once

#include <vector>

#include "ui/UiLib/Core/base/ui_geometry.h"

namespace UiLib {

class CControlUI;

enum : int {
  kFocusPrevious = 0,
  kFocusNext = 1,
  kFocusLeft = 2,
  kFocusUp = 3,
  kFocusRight = 4,
  kFocusDown = 5,
};

class CFocusNavigator {
 public:
  static CFocusNavigator* GetInstance();

  // Null without a root or when nothing qualifies.
  CControlUI* FindNextFocus(CControlUI* root, CControlUI* current, int direction);

  // The directional comparison: true when rectangle a beats b as the next focus from src.
  static bool IsBetterCandidate(int direction, const RECT& src, const RECT& a, const RECT& b);

 private:
  CControlUI* FindNamedNeighbour(CControlUI* root, CControlUI* current, int direction);
  void SortByPosition();
  CControlUI* StepInOrder(CControlUI* current, int direction);
  CControlUI* SearchDirection(CControlUI* root, CControlUI* current, const CUiRect& start,
                              int direction);

  std::vector<CControlUI*> candidates_;
  CUiRect best_rect_;
  CUiRect candidate_rect_;
};

}  // namespace UiLib
