/*
 * Checks that shortening a text to a width keeps its start and its end around an ellipsis, and
 * that the cut never splits a character of several bytes.
 */
#include "curve/picture/text_boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tunlin::curve {
namespace {

TEST(FittedText, ShortensAWideTextInItsMiddle) {
  const std::string path =
      "/home/ham/measurements of the loop/second series/points_of_the_loop_as_measured.csv";
  EXPECT_EQ(fittedText("80loop1.txt", 200, 12), "80loop1.txt") << "a text that fits stays";
  for (const double width : {60.0, 150.0, 300.0}) {
    SCOPED_TRACE(width);
    const std::string fitted = fittedText(path, width, 12);
    EXPECT_LE(textWidth(fitted, 12), width);
    const std::size_t ellipsis = fitted.find("\u2026");
    ASSERT_NE(ellipsis, std::string::npos);
    const std::string head = fitted.substr(0, ellipsis);
    // The ellipsis takes three bytes in UTF-8.
    const std::string tail = fitted.substr(ellipsis + 3);
    EXPECT_TRUE(path.starts_with(head)) << fitted;
    EXPECT_TRUE(path.ends_with(tail)) << fitted;
    // Sizes are in bytes, which are characters in this ASCII path; 1.5 lets the halves differ by
    // one.
    EXPECT_NEAR(static_cast<double>(head.size()), static_cast<double>(tail.size()), 1.5)
        << "the two halves alike";
  }
  // Never a character cut: the halves end and start on whole ones.
  const std::string plain(60, 'x');
  const std::string accented = "Messungen \u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc" + plain;
  for (double width = 20; width < 200; width += 3) {
    const std::string fitted = fittedText(accented, width, 12);
    for (std::size_t i = 0; i + 1 < fitted.size(); ++i) {
      const auto byte = static_cast<unsigned char>(fitted[i]);
      // In UTF-8 ü is C3 BC. A cut between the two would leave C3 followed by the ellipsis's E2,
      // outside the range of continuation bytes.
      if (byte == 0xC3) {
        const auto next = static_cast<unsigned char>(fitted[i + 1]);
        EXPECT_TRUE(next >= 0x80 && next <= 0xBF) << width;
      }
    }
    // The loop stops one byte short, so a lead byte left at the very end is caught here.
    EXPECT_NE(static_cast<unsigned char>(fitted.back()), 0xC3) << width;
  }
}

}  // namespace
}  // namespace tunlin::curve
