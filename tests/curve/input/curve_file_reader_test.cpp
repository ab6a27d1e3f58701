#include "curve/input/curve_file_reader.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "curve/curve_test_data.h"
#include "curve/input/curve_error.h"
#include "curve/model/fit_table.h"
#include "numbers/value_text.h"
#include "support/curve_file_texts.h"
#include "support/error_message.h"
#include "support/table_rows.h"
#include "support/tuning_defaults.h"
#include "tuning/curve_file_format.h"
#include "tuning/tuning_calculation.h"
#include "tuning/version.h"

namespace tunlin::curve {
namespace {

using tunlin::testing::curveFileHeaderLine;
using tunlin::testing::errorMessageOf;
using tunlin::testing::tableOf;

// The writer's bytes for these rows; the writer's own test holds them byte
// for byte.
std::string curveText(std::int32_t lowest, std::int32_t highest,
                      std::initializer_list<std::pair<float, float>> rows) {
  return curveFileText(lowest, highest, tableOf(rows));
}

std::string readError(const std::string& text) {
  return errorMessageOf<CurveError>([&] { readCurveFile(text, "80loop1.txt"); });
}

TEST(CurveFileRows, ReadsTheBytesTunlinWrites) {
  const CurveFileRows curve = readCurveFile(tunlin::testing::defaultCurveFile(), "80loop1.txt");
  EXPECT_EQ(curve.name, "80loop1.txt");
  EXPECT_EQ(curve.lowestStep, 0);
  EXPECT_EQ(curve.highestStep, 545);
  ASSERT_EQ(curve.rows.size(), 12u);
  EXPECT_EQ(curve.rows[1].frequencyKHz, 3416);
  EXPECT_EQ(curve.rows[1].step, 50);
  EXPECT_EQ(curve.rows[1].line, 4);
  EXPECT_EQ(curve.rows[11].frequencyKHz, 6083);
  EXPECT_EQ(curve.rows[11].step, 545);
  EXPECT_EQ(curve.rows[11].line, 14);
}

// Every kind of table either program writes comes back row for row.
TEST(CurveFileRows, ReadsBackEveryTableTheWriterWrites) {
  const auto tunlinTable = [](std::int16_t stepsMin, std::int16_t stepsHigh,
                              std::int16_t stepsJump) {
    TuningParameters p = tunlin::testing::defaultParameters();
    p.stepsMin = stepsMin;
    p.stepsHigh = stepsHigh;
    p.stepsJump = stepsJump;
    computeTuning(p);
    FittedTable written{p.stepsMin, p.stepsHigh, p.stepsJump, true, {}, {}};
    fillFrequencyTable(p, written.table);
    return written;
  };
  const auto companionTable = [](std::vector<MeasuredPoint> points, std::int32_t jump) {
    for (std::size_t i = 0; i < points.size(); ++i) points[i].line = static_cast<int>(i + 1);
    return fitTable(ModelKind::pchip, makePointSet(points, "points.csv"), kDefaultCmaxPF, jump);
  };
  struct Case {
    const char* name;
    FittedTable written;
    bool gap = false;  // cut at its capacity
  };
  const std::vector<Case> cases = {
      {"tunlin's defaults", tunlinTable(0, 545, 50)},
      {"a falling curve", companionTable({{0, 7300.0}, {1500, 7150.0}, {3000, 7000.0}}, 10)},
      {"negative steps", tunlinTable(-1000, -100, 50)},
      {"the widest steps",
       companionTable({{-9999999, 7000.0}, {0, 7150.0}, {9999999, 7300.0}}, 20000)},
      {"one row", tunlinTable(0, 545, 0)},  // a jump of 0 gives the end row alone
      {"the full table", tunlinTable(0, 1497, 1)},
      {"falling steps", tunlinTable(545, 0, -50)},
      {"the end row alone of falling steps", tunlinTable(545, 0, 50)},
      {"the table cut at its capacity", tunlinTable(0, 32767, 1), true},
      {"a jump of 0 cut at its capacity", tunlinTable(100, 0, 0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FrequencyTable& table = c.written.table;
    const CurveFileRows curve = readCurveFile(
        curveFileText(c.written.lowestStep, c.written.highestStep, table), "80loop1.txt");
    EXPECT_EQ(curve.lowestStep, c.written.lowestStep);
    EXPECT_EQ(curve.highestStep, c.written.highestStep);
    EXPECT_EQ(curve.gapBeforeEndRow, c.gap);
    ASSERT_EQ(curve.rows.size(), static_cast<std::size_t>(table.rowCount));
    for (std::size_t row = 1; row <= curve.rows.size(); ++row) {
      SCOPED_TRACE("row " + std::to_string(row));
      EXPECT_EQ(curve.rows[row - 1].frequencyKHz, table.freqColumn[row]);
      EXPECT_EQ(curve.rows[row - 1].step, table.stepColumn[row]);
      EXPECT_EQ(curve.rows[row - 1].line, static_cast<int>(row) + 2);
    }
  }
  // The cases are what their names say.
  ASSERT_GT(cases[1].written.table.freqColumn[1], cases[1].written.table.freqColumn[301]);
  EXPECT_EQ(cases[4].written.table.rowCount, 1);
  EXPECT_EQ(cases[5].written.table.rowCount, kCurveFileMaxRows);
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
    // The frequency is above 0, the step anything within the header's range.
    const float frequency = row.value > 0 ? row.value : 7000.0F;
    // The end row at the same frequency, which the row at step 9999999 is.
    const CurveFileRows curve =
        readCurveFile(curveText(-9999999, 9999999, {{frequency, row.value}, {frequency, 9999999}}),
                      "80loop1.txt");
    EXPECT_EQ(curve.rows[0].frequencyKHz, row.value > 0 ? row.read : 7000);
    EXPECT_EQ(curve.rows[0].step, row.read);
  }
  // 8 digits, which only a frequency can have: the exponent form.
  ASSERT_EQ(formatSingle(12345678.0F), " 1.234568E+07");
  ASSERT_EQ(formatSingle(1e7F), " 1E+07");
  const CurveFileRows curve =
      readCurveFile(curveText(0, 5, {{12345678.0F, 0}, {1e7F, 5}}), "80loop1.txt");
  EXPECT_EQ(curve.rows[0].frequencyKHz, 12345680);
  EXPECT_EQ(curve.rows[1].frequencyKHz, 1e7);
}

TEST(CurveFileRows, RefusesRowsThatDisagreeWithTheHeader) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {curveText(0, 20, {{3304, 0}, {3400, 5000}}),
       "80loop1.txt:4: step 5000 lies outside the steps 0 to 20 of the header"},
      {curveText(0, 20, {{3304, -1}, {3400, 20}}),
       "80loop1.txt:3: step -1 lies outside the steps 0 to 20 of the header"},
      {curveText(0, 20, {{3304, 0}, {3350, 5}, {3400, 9}}),
       "80loop1.txt:5: the last row is at step 9, not at the header's second step 20, so the file "
       "is cut short"},
      {curveText(0, 20, {{3304, 0}, {3400, 10}, {3350, 5}, {3500, 20}}),
       "80loop1.txt:5: step 5 turns back from step 10, against the header's steps 0 to 20"},
      {curveText(20, 0, {{3304, 20}, {3400, 0}, {3500, 10}, {3600, 0}}),
       "80loop1.txt:5: step 10 turns back from step 0, against the header's steps 20 to 0"},
      {curveText(0, 20, {{3304, 0}, {0, 20}}),
       "80loop1.txt:4: a frequency not above 0, which no curve has: ' 0             20 '"},
      {curveText(0, 20, {{-7050, 0}, {3400, 20}}),
       "80loop1.txt:3: a frequency not above 0, which no curve has: '-7050          0 '"},
      {curveText(-10000000, 0, {{3304, 0}}),
       "80loop1.txt:2: a step beyond -9999999 to 9999999, which no curve file holds: "
       "'-10000000      0 '"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.message);
    EXPECT_EQ(readError(row.text), row.message);
  }
}

// A look-up at such a step would invent a frequency between the two.
TEST(CurveFileRows, RefusesAStepAtTwoFrequenciesNamingBothLines) {
  EXPECT_EQ(readError(curveText(0, 200, {{7000, 0}, {7100, 100}, {7150, 100}, {7300, 200}})),
            "80loop1.txt:5: step 100 stands at 7150 kHz here and at 7100 kHz in line 4, but a "
            "step has one frequency");
  EXPECT_EQ(readError(curveText(200, 0, {{7000, 200}, {7300, 0}, {7301, 0}})),
            "80loop1.txt:5: step 0 stands at 7301 kHz here and at 7300 kHz in line 4, but a step "
            "has one frequency");
  // Two steps sharing one kHz, and a step repeated at its frequency (fit's
  // end row after a loop row at the same step), are a curve.
  const CurveFileRows shared =
      readCurveFile(curveText(0, 200, {{7000, 0}, {7000, 100}, {7300, 200}, {7300, 200}}), "f");
  EXPECT_EQ(shared.rows.size(), 4u);
}

TEST(CurveFileRows, ATableWhoseStepCounterWrappedIsRefusedAsSuch) {
  struct Case {
    std::int16_t first, second, jump;
    std::string where;
  };
  // The counter runs from the second step down past -32768 (or up past
  // 32767), and the rows go on beyond the second step.
  const std::vector<Case> cases = {
      {-32760, -12768, 14, "80loop1.txt:1432: step -12754 lies outside the steps -32760 to -12768"},
      {32760, 12768, -14, "80loop1.txt:1432: step 12754 lies outside the steps 32760 to 12768"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.where);
    const std::string message =
        readError(testing::tunlinCurveFile(row.first, row.second, row.jump).text);
    EXPECT_TRUE(message.starts_with(row.where)) << message;
    EXPECT_TRUE(
        message.ends_with(": tunlin's 16-bit step counter wrapped round while it made "
                          "this table, so its rows are no curve"))
        << message;
  }
  // A table that only turns back is not called wrapped.
  EXPECT_EQ(
      readError(curveText(0, 20, {{3304, 0}, {3400, 10}, {3350, 5}, {3500, 20}})).find("wrapped"),
      std::string::npos);
}

TEST(CurveFileRows, TheLargestFileEitherProgramWritesIsReadAndNoLargerOne) {
  // The widest rows a table can hold at its capacity: the widest single,
  // the widest steps.
  FrequencyTable widest;
  for (int row = 1; row <= kCurveFileMaxRows; ++row) {
    widest.rowCount = static_cast<std::int16_t>(row);
    widest.freqColumn[row] = std::numeric_limits<float>::max();
    widest.stepColumn[row] = static_cast<float>(-kCurveFileLargestStep + row - 1);
  }
  const std::string largest =
      curveFileText(-kCurveFileLargestStep, -kCurveFileLargestStep + kCurveFileMaxRows - 1, widest);
  ASSERT_EQ(largest.size(), curveFileLargestSize());
  EXPECT_EQ(readCurveFile(largest, "80loop1.txt").rows.size(), 1499u);

  std::string wider = largest;
  wider.insert(wider.size() - 2, " ");  // a blank more before the last line end
  // A short file of long lines, each within the longest line.
  std::string blanks = curveText(0, 100, {});
  for (int row = 0; row <= 100; ++row) {
    blanks += std::string(4000, ' ') + " 3304          " + std::to_string(row) + " \r\n";
  }
  const std::string size = std::to_string(curveFileLargestSize());
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {wider, "80loop1.txt:1501: the file goes on past " + size +
                  " bytes, more than the largest curve file tunlin or fit writes"},
      {blanks, "80loop1.txt:17: the file goes on past " + size +
                   " bytes, more than the largest curve file tunlin or fit writes"},
      {curveText(0, 20, {}) + std::string(4097, ' '),
       "80loop1.txt:3: a line longer than 4096 bytes: '" + std::string(60, ' ') + "...'"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.message);
    EXPECT_EQ(readError(row.text), row.message);
  }
}

TEST(CurveFileRows, ReadsLineFeedsAlone) {
  std::string lineFeeds;
  for (const char c : tunlin::testing::defaultCurveFile()) {
    if (c != '\r') lineFeeds += c;
  }
  const CurveFileRows curve = readCurveFile(lineFeeds, "80loop1.txt");
  ASSERT_EQ(curve.rows.size(), 12u);
  EXPECT_EQ(curve.rows.back().frequencyKHz, 6083);
}

// The version is the writing program's: files of other releases are read.
TEST(CurveFileRows, TheFirstLineNamesAnyVersionAndNothingElse) {
  const std::vector<std::string> versions = {"1.07f", "1.08", "2.0-beta1",
                                             std::string(kVersionNumber)};
  for (const std::string& version : versions) {
    SCOPED_TRACE(version);
    const CurveFileRows curve = readCurveFile(
        "Version " + version + " 1\r\n 0             1 \r\n 7000          1 \r\n", "80loop1.txt");
    EXPECT_EQ(curve.rows.size(), 1u);
  }
  struct Case {
    std::string line;
    std::string quoted;  // as the message shows it
  };
  const std::vector<Case> cases = {
      {"Version 2.0 2", "'Version 2.0 2'"},
      {"Version  1", "'Version  1'"},  // no version
      {"Version 1", "'Version 1'"},
      {"Version 2.0", "'Version 2.0'"},  // the title line's
      {"version 2.0 1", "'version 2.0 1'"},
      {" Version 2.0 1", "' Version 2.0 1'"},
      {"Version 2.0 1 ", "'Version 2.0 1 '"},
      {"Version 2.0  1", "'Version 2.0  1'"},
      {"Version 2 0 1", "'Version 2 0 1'"},
      {"Version 2.0\t1", "'Version 2.0\\x091'"},
      {"Version 2.\xC3\xA9 1", "'Version 2.\\xc3\\xa9 1'"},
      {"step,freq", "'step,freq'"},
  };
  const std::string firstLine = curveFileFirstLine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(readError(c.line + "\r\n 0             1 \r\n 7000          1 \r\n"),
              "80loop1.txt:1: not a curve file of tunlin, which starts with \"" + firstLine +
                  "\": " + c.quoted);
  }
}

TEST(CurveFileRows, NamesTheLineThatIsNotTunlins) {
  const std::string header = curveFileHeaderLine();
  const std::string start = curveText(0, 545, {});
  std::string tooMany = start;
  for (int row = 0; row <= kCurveFileMaxRows; ++row) tooMany += " 3000          0 \r\n";
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"", "80loop1.txt:1: empty, not a curve file"},
      {header, "80loop1.txt:2: no rows of a frequency and a step"},
      {start, "80loop1.txt:3: no rows of a frequency and a step"},
      {header + " 0 \r\n", "80loop1.txt:2: expected the lowest and the highest step: ' 0 '"},
      {header + " 0  .5 \r\n",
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
      {curveText(0, 545, {{3304, 1.234568E+07F}}),
       "80loop1.txt:3: a step beyond -9999999 to 9999999, which no curve file holds: ' 3304        "
       "  "
       "1.234568E+07 '"},
      {curveText(0, 545, {{3304, 0}}) + "\r\n" + " 6083          545 \r\n",
       "80loop1.txt:4: expected a row of a frequency and a step: ''"},
      // tunlin ends every line; a file without the last end was cut short.
      {curveText(0, 545, {{3304, 0}}) + " 6083          54",
       "80loop1.txt:4: the line has no end, so the file is cut short: ' 6083          54'"},
      {tooMany, "80loop1.txt:1502: more than 1499 rows, which tunlin never writes"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.message);
    EXPECT_EQ(readError(row.text), row.message);
  }
}

}  // namespace
}  // namespace tunlin::curve
