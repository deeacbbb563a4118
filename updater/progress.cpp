/*
 * Whole-number arithmetic that places one file's progress on the overall bar.
 */
#include "progress.h"

namespace quorvex::update {

int ProgressPercent(int count, int percent, int index) {
  if (count == 0) return 100;
  const int share = 100 / count;
  // Three files, the second at 50: 33 + 1650 / 100 = 49.
  return share * (index - 1) + percent * share / 100;
}

std::string ProgressLabel(int whole_percent) { return "(" + std::to_string(whole_percent) + "%)"; }

}  // namespace quorvex::update
