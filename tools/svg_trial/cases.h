// The documents the SVG render budget is measured against: ordinary art that a peer draws in
// about 100 ms, and hostile shapes that must stop within about 250 ms.
#pragma once

#include <string>
#include <vector>

namespace svg_trial {

struct Case {
  std::string name;
  std::string what;
  bool art;  // ordinary art that must draw; otherwise a hostile shape that must stop quickly
  int width, height;
  std::string text;
};

const std::vector<Case>& Cases();
// The cases above and more, each loading one charge site far more than the others.
std::vector<Case> SiteCases();

}  // namespace svg_trial
