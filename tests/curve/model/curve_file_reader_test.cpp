#include "curve/model/curve_file_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curve/model/curve_error.h"
#include "numbers/value_text.h"
#include "tuning/curve_file_format.h"

namespace tunlin::curve {
namespace {

constexpr std::string_view kHeader = "Version 1.07g 1\r\n";

// Two print items as tunlin puts them on a line: the first padded to the
// next zone of 14 columns (a whole zone when it fills one), the second, CR LF.
std::string zonedLine(const std::string& first, const std::string& second) {
  std::string line = first + ' ';
  line.append(14 - line.size() % 14, ' ');
  return line + second + " \r\n";
}

std::string rowLine(float frequencyKHz, float step) {
  return zonedLine(formatSingle(frequencyKHz), formatSingle(step));
}

std::string rangeLine(std::int32_t lowest, std::int32_t highest) {
  return zonedLine(formatInteger32(lowest), formatInteger32(highest));
}

TEST(CurveFileRows, ReadsTheBytesTunlinWrites) {
  // The start and end of tunlin's default run, byte for byte.
  const std::string text = std::string(kHeader) +
                           " 0             545 \r\n"
                           " 3304          0 \r\n"
                           " 3416          50 \r\n"
                           " 6083          545 \r\n";
  ASSERT_EQ(rangeLine(0, 545) + rowLine(3304, 0), text.substr(kHeader.size(), 40));
  const CurveFileRows curve = readCurveFile(text, "80loop1.txt");
  EXPECT_EQ(curve.name, "80loop1.txt");
  EXPECT_EQ(curve.lowestStep, 0);
  EXPECT_EQ(curve.highestStep, 545);
  ASSERT_EQ(curve.rows.size(), 3u);
  EXPECT_EQ(curve.rows[1].frequencyKHz, 3416);
  EXPECT_EQ(curve.rows[1].step, 50);
  EXPECT_EQ(curve.rows[1].line, 4);
  EXPECT_EQ(curve.rows[2].frequencyKHz, 6083);
  EXPECT_EQ(curve.rows[2].step, 545);
}

TEST(CurveFileRows, ReadsEveryFormOfAValueText) {
  struct Case {
    float value;
    std::string text;  // what tunlin prints for it
    double read;
  };
  const std::vector<Case> cases = {
      {9999999.0F, " 9999999", 9999999},  // 7 digits still plain
      {-9999999.0F, "-9999999", -9999999},
      {0.5F, " .5", 0.5},
      {-0.25F, "-.25", -0.25},
      {-1.5F, "-1.5", -1.5},
      {1.5e-5F, " .000015", 1.5e-5},
      {1.5e-9F, " 1.5E-09", 1.5e-9},
      {0.0F, " 0", 0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    ASSERT_EQ(formatSingle(row.value), row.text);
    const CurveFileRows curve = readCurveFile(
        std::string(kHeader) + rangeLine(-5, 5) + rowLine(row.value, row.value) + rowLine(7000, 5),
        "80loop1.txt");
    EXPECT_EQ(curve.rows[0].frequencyKHz, row.read);
    EXPECT_EQ(curve.rows[0].step, row.read);
  }
  // 8 digits, which only a frequency can have: the exponent form.
  ASSERT_EQ(formatSingle(12345678.0F), " 1.234568E+07");
  ASSERT_EQ(formatSingle(1e7F), " 1E+07");
  const CurveFileRows curve = readCurveFile(
      std::string(kHeader) + rangeLine(0, 5) + rowLine(12345678.0F, 0) + rowLine(1e7F, 5),
      "80loop1.txt");
  EXPECT_EQ(curve.rows[0].frequencyKHz, 12345680);
  EXPECT_EQ(curve.rows[1].frequencyKHz, 1e7);
}

TEST(CurveFileRows, ReadsTheLargestTableAndLineFeedsAlone) {
  std::string text = std::string(kHeader) + rangeLine(0, 1498);
  for (int row = 0; row < kCurveFileMaxRows; ++row) {
    text += rowLine(3000.0F + row, static_cast<float>(row));
  }
  EXPECT_EQ(readCurveFile(text, "80loop1.txt").rows.size(), 1499u);
  std::string lineFeeds;
  for (const char c : text) {
    if (c != '\r') lineFeeds += c;
  }
  EXPECT_EQ(readCurveFile(lineFeeds, "80loop1.txt").rows.back().frequencyKHz, 4498);
}

TEST(CurveFileRows, NamesTheLineThatIsNotTunlins) {
  const std::string start = std::string(kHeader) + rangeLine(0, 545);
  std::string tooMany = start;
  for (int row = 0; row <= kCurveFileMaxRows; ++row)
    tooMany += rowLine(3000, static_cast<float>(row));
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"", "80loop1.txt:1: empty, not a curve file"},
      {"Version 1.07g 2\r\n",
       "80loop1.txt:1: not a curve file of tunlin, which starts with \"Version 1.07g 1\": "
       "'Version 1.07g 2'"},
      {"step,freq\r\n",
       "80loop1.txt:1: not a curve file of tunlin, which starts with \"Version 1.07g 1\": "
       "'step,freq'"},
      {std::string(kHeader), "80loop1.txt:2: no rows of a frequency and a step"},
      {start, "80loop1.txt:3: no rows of a frequency and a step"},
      {std::string(kHeader) + " 0 \r\n",
       "80loop1.txt:2: expected the lowest and the highest step: ' 0 '"},
      {std::string(kHeader) + " 0  .5 \r\n",
       "80loop1.txt:2: expected the lowest and the highest step: ' 0  .5 '"},
      {start + " 3304 \r\n", "80loop1.txt:3: expected a row of a frequency and a step: ' 3304 '"},
      {start + " 3304 0 1\r\n",
       "80loop1.txt:3: expected a row of a frequency and a step: ' 3304 0 1'"},
      // Forms the number reader takes but tunlin never prints.
      {start + " &H10 0\r\n", "80loop1.txt:3: expected a row of a frequency and a step: ' &H10 0'"},
      {start + " 1D3 0\r\n", "80loop1.txt:3: expected a row of a frequency and a step: ' 1D3 0'"},
      {start + " 1.5E5 0\r\n",
       "80loop1.txt:3: expected a row of a frequency and a step: ' 1.5E5 0'"},
      {start + " 3304. 0\r\n",
       "80loop1.txt:3: expected a row of a frequency and a step: ' 3304. 0'"},
      {start + " 3304\t0\r\n",
       "80loop1.txt:3: expected a row of a frequency and a step: ' 3304\\x090'"},
      {start + " 1E+400 0\r\n",
       "80loop1.txt:3: expected a row of a frequency and a step: ' 1E+400 0'"},
      {start + " 1E+39 0\r\n",
       "80loop1.txt:3: expected a row of a frequency and a step: ' 1E+39 0'"},
      {start + rowLine(3304, 1.234568E+07F),
       "80loop1.txt:3: a step beyond -9999999 to 9999999, which no curve file holds: ' 3304        "
       "  "
       "1.234568E+07 '"},
      {start + rowLine(3304, 0) + "\r\n" + rowLine(6083, 545),
       "80loop1.txt:4: expected a row of a frequency and a step: ''"},
      // tunlin ends every line; a file without the last end was cut short.
      {start + rowLine(3304, 0) + " 6083          54",
       "80loop1.txt:4: the line has no end, so the file is cut short: ' 6083          54'"},
      {tooMany, "80loop1.txt:1502: more than 1499 rows, which tunlin never writes"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.message);
    try {
      readCurveFile(row.text, "80loop1.txt");
      ADD_FAILURE() << "no error";
    } catch (const CurveError& error) {
      EXPECT_EQ(std::string(error.what()), row.message);
    }
  }
}

}  // namespace
}  // namespace tunlin::curve
