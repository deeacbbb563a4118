#pragma once
// The updater's progress bar: file `index` (1-based) of `count` files at `percent` of its
// bytes. Each file gets an equal whole-number share s = 100 / count of the bar, so three files
// advance it by 33 each and end at 99.

#include <string>

namespace quorvex::update {

// The filled part in whole percent: s * (index - 1) + percent * s / 100, in integers; 100
// when there are no files.
int ProgressPercent(int count, int percent, int index);
// The fill's right edge, 0 to 1.
inline double ProgressFraction(int count, int percent, int index) {
  return ProgressPercent(count, percent, index) / 100.0;
}
// "(16%)".
std::string ProgressLabel(int whole_percent);

}  // namespace quorvex::update
