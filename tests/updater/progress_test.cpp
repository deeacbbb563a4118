// The progress bar's arithmetic: equal whole-number shares per file, integer brackets.
#include <gtest/gtest.h>

#include "progress.h"

namespace quorvex::update {
namespace {

struct ProgressCase {
  int count, percent, index;
  int whole;
  double fraction;
  const char* label;
};

TEST(Progress, SharesPerFileWithIntegerBrackets) {
  const ProgressCase cases[] = {
      {3, 50, 1, 16, 0.16, "(16%)"},    // first of three at half: 50 * 33 / 100 = 16
      {3, 0, 1, 0, 0.0, "(0%)"},        // nothing yet
      {3, 100, 1, 33, 0.33, "(33%)"},   // one file done
      {3, 0, 2, 33, 0.33, "(33%)"},     // second file starts where the first ended
      {3, 100, 3, 99, 0.99, "(99%)"},   // three shares of 33 end at 99
      {1, 100, 1, 100, 1.0, "(100%)"},  // one file fills the bar
      {1, 29, 1, 29, 0.29, "(29%)"},    // 0.29 * 100 is 28.999... in floating point
      {1, 57, 1, 57, 0.57, "(57%)"},    // as is 0.57 * 100
      {2, 99, 2, 99, 0.99, "(99%)"},    // 50 + 99 * 50 / 100 = 50 + 49
      {7, 50, 4, 49, 0.49, "(49%)"},    // s = 14: 42 + 7
      {0, 0, 1, 100, 1.0, "(100%)"},    // no files: the bar is full
      {101, 100, 101, 0, 0.0, "(0%)"},  // more than 100 files: a share of 0
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " files, file " + std::to_string(c.index) + " at " +
                 std::to_string(c.percent) + "%");
    EXPECT_EQ(ProgressPercent(c.count, c.percent, c.index), c.whole);
    EXPECT_DOUBLE_EQ(ProgressFraction(c.count, c.percent, c.index), c.fraction);
    EXPECT_EQ(ProgressLabel(c.whole), c.label);
  }
}

}  // namespace
}  // namespace quorvex::update
