/*
 * Feeds whole files as text to readPointsFile and compares the points it returns, or the
 * CurveError it throws, with expected results. A point holds a step, a frequency converted to kHz,
 * the line it came from and, where a column gives it, a direction of travel. One long generated
 * file is read twice, with commas and with semicolons, to hold the quick way of reading plain
 * lines to the result of the general one. Shared data sets and the names of the units are checked
 * last.
 */
#include "curve/input/points_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "curve/curve_test_data.h"
#include "curve/input/curve_error.h"
#include "support/error_message.h"
#include "tuning/curve_file_format.h"

namespace tunlin::curve {
namespace {

using tunlin::testing::errorMessageOf;

using Unit = std::optional<FrequencyUnit>;

// Without a unit the reader is called as if no unit option were given, so the header decides, or
// kHz where it states none.
struct ReadCase {
  std::string label;
  std::string text;
  std::vector<MeasuredPoint> points;
  Unit unit = std::nullopt;
};

// Leaves out travel, which has a test of its own. The size check returns from this function alone:
// it keeps the loop from indexing past a shorter vector, and the caller still goes on to its next
// case. Frequencies may differ by four units in the last place, since converting from Hz or MHz
// can round.
void expectPoints(const std::vector<MeasuredPoint>& actual,
                  const std::vector<MeasuredPoint>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    EXPECT_EQ(actual[i].step, expected[i].step);
    EXPECT_DOUBLE_EQ(actual[i].frequencyKHz, expected[i].frequencyKHz);
    EXPECT_EQ(actual[i].line, expected[i].line);
  }
}

TEST(PointsFile, ReadsEveryLayout) {
  const std::vector<ReadCase> cases = {
      {"commas, no header", "1000,7074.5\n2000, 7100\n", {{1000, 7074.5, 1}, {2000, 7100, 2}}},
      {"blanks and tabs align columns",
       "  1000   7074.5\n2000\t\t 7100  \n",
       {{1000, 7074.5, 1}, {2000, 7100, 2}}},
      {"semicolons with a decimal comma",
       "1000;7074,5\n2000;7100\n",
       {{1000, 7074.5, 1}, {2000, 7100, 2}}},
      {"tabs with a decimal comma", "1000\t7074,5\n", {{1000, 7074.5, 1}}},
      {"a point in a semicolon file", "1000;7074.5\n", {{1000, 7074.5, 1}}},
      {"comments, blank lines, CR LF and a byte order mark",
       "\xEF\xBB\xBF# loop 1\r\n\r\n1000,7074.5 # up\r\n   \r\n#2000,1\r\n3000,7200\r\n",
       {{1000, 7074.5, 3}, {3000, 7200, 6}}},
      {"no line end at the end", "1000,7074.5", {{1000, 7074.5, 1}}},
      {"signs, leading zeros, exponents",
       "+0100,7.0745e3\n-5,+7.1E+03\n0,.5\n007,7074.\n",
       {{100, 7074.5, 1}, {-5, 7100, 2}, {0, 0.5, 3}, {7, 7074, 4}}},
      {"the step range's ends", "-9999999,1\n9999999,2\n", {{-9999999, 1, 1}, {9999999, 2, 2}}},
      {"a header with further columns in any order",
       "dir,freq_khz,step\nup,7074.5,1000\n",
       {{1000, 7074.5, 2}}},
      {"a header in Hz", "step,freq_hz\n1000,7074500\n", {{1000, 7074.5, 2}}},
      {"a header in MHz, with brackets and capitals",
       "Step;Frequency [MHz]\n1000;7,0745\n",
       {{1000, 7074.5, 2}}},
      {"a unit alone names the frequency", "step MHz\n1000 7.0745\n", {{1000, 7074.5, 2}}},
      {"f with a unit in parentheses", "\"step\",\"f (Hz)\"\n1000,7074500\n", {{1000, 7074.5, 2}}},
      {"the unit option over the header's",
       "step,freq_khz\n1000,7.0745\n",
       {{1000, 7074.5, 2}},
       FrequencyUnit::megaHertz},
      {"the unit option without a header",
       "1000,7074500\n",
       {{1000, 7074.5, 1}},
       FrequencyUnit::hertz},
      {"comments only", "# nothing measured yet\n\n", {}},
      // As spreadsheets of comma-decimal countries write CSV.
      {"a quoted decimal comma where commas separate",
       "\"step\",\"freq_khz\"\n\"1000\",\"7000,5\"\n2000,\"7100\"\n",
       {{1000, 7000.5, 2}, {2000, 7100, 3}}},
      {"a quoted decimal comma without a header", "1000,\"7000,5\"\n", {{1000, 7000.5, 1}}},
      {"a quoted decimal comma where blanks separate", "1000 \"7000,5\"\n", {{1000, 7000.5, 1}}},
      {"a quoted point where commas separate", "1000,\"7000.5\"\n", {{1000, 7000.5, 1}}},
      {"1,000,000 of no stated unit is still kHz", "1000,1000000\n", {{1000, 1e6, 1}}},
      {"the unit option keeps a large number in kHz",
       "1000,7074500\n",
       {{1000, 7074500, 1}},
       FrequencyUnit::kiloHertz},
      {"a header's kHz keeps a large number in kHz",
       "step,f [kHz]\n1000,7074500\n",
       {{1000, 7074500, 2}}},
      {"quoted fields holding a separator, a comment mark and a line end",
       "step,freq_khz,swr,file\n1000,7074.5,1.1,\"a,b#1.s1p\"\n2000,7100,,\"two\nlines\"\n3000,"
       "7200,,x\n",
       {{1000, 7074.5, 2}, {2000, 7100, 3}, {3000, 7200, 5}}},
  };
  for (const ReadCase& row : cases) {
    SCOPED_TRACE(row.label);
    expectPoints(readPointsFile(row.text, "points.csv", row.unit), row.points);
  }
}

struct ErrorCase {
  std::string text;
  std::string message;
};

// Travel is set only from a column the header names. Without one it stays empty, which the last
// check tells apart from a default direction.
TEST(PointsFile, ReadsTheDirectionOfEachPoint) {
  const std::vector<MeasuredPoint> points = readPointsFile(
      "dir;step;f\nup;1;7000\nDown;2;7001\n+;3;7002\n-;4;7003\n1;5;7004\n-1;6;7005\n"
      "UP;7;7006\n",
      "points.csv");
  const std::vector<std::optional<Travel>> expected = {
      Travel::up, Travel::down, Travel::up, Travel::down, Travel::up, Travel::down, Travel::up};
  ASSERT_EQ(points.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(points[i].travel, expected[i]) << i;
  EXPECT_FALSE(readPointsFile("step,f\n1,7000\n", "points.csv")[0].travel);
}

TEST(PointsFile, NoLineIsReadAsSomethingElse) {
  const std::vector<ErrorCase> cases = {
      {"1000,7074\n2000,7100\n3000,abc\n", "points.csv:3: not a number: 'abc'"},
      {"1000,7074.5.1\n", "points.csv:1: not a number: '7074.5.1'"},
      {"1e3,7074\n", "points.csv:1: not a whole step: '1e3'"},
      {"1000.0,7074\n", "points.csv:1: not a whole step: '1000.0'"},
      {"10000000,7074\n", "points.csv:1: step outside -9999999 to 9999999: '10000000'"},
      {"-10000000,7074\n", "points.csv:1: step outside -9999999 to 9999999: '-10000000'"},
      {",7074\n", "points.csv:1: the step is missing: ',7074'"},
      {"1000;\n", "points.csv:1: the frequency is missing: '1000;'"},
      // A decimal comma where commas separate splits the number in two.
      {"1000,7074,5\n",
       "points.csv:1: expected 2 fields, the step and the frequency, found 3: '1000,7074,5'"},
      // The comma makes commas the separator, and the blank stays inside a field.
      {"1000 7074,5\n", "points.csv:1: not a number: '1000 7074'"},
      {"1000\n", "points.csv:1: expected 2 fields, the step and the frequency, found 1: '1000'"},
      // The first line decides the separator; a line with another is not split.
      {"1000,7074\n2000 7100\n",
       "points.csv:2: expected 2 fields, the step and the frequency, found 1: '2000 7100'"},
      {"1000,0\n", "points.csv:1: frequency not above 0: '0'"},
      // No unit stated: a number this large is Hz, not GHz in kHz.
      {"1000,7000\n2000,7074500\n",
       "points.csv:2: '7074500' looks like Hz: --unit or a header names the unit"},
      {"step,freq\n1000,1000000.001\n",
       "points.csv:2: '1000000.001' looks like Hz: --unit or a header names the unit"},
      {"1000;7,0745e6\n",
       "points.csv:1: '7,0745e6' looks like Hz: --unit or a header names the unit"},
      // The comma of a quoted field is decimal, so a file keeps to one mark.
      {"1000,\"7000,5\"\n2000,7100.5\n",
       "points.csv:2: decimal point where line 1 has a decimal comma: '7100.5'"},
      {"1000,\"7,000.5\"\n", "points.csv:1: not a number: '7,000.5'"},
      {"\"1,000\",7000\n", "points.csv:1: not a whole step: '1,000'"},
      {"1000,-7074\n", "points.csv:1: frequency not above 0: '-7074'"},
      {"1000,1e400\n", "points.csv:1: frequency outside 1 Hz to 1 THz: '1e400'"},
      {"1000,0.0001\n", "points.csv:1: frequency outside 1 Hz to 1 THz: '0.0001'"},
      // "7.074" might be 7074 with a thousands point where commas are decimal.
      {"1000;7074,5\n2000;7.100\n",
       "points.csv:2: decimal point where line 1 has a decimal comma: '7.100'"},
      {"step,freq_khz,dir\n1000,7074\n",
       "points.csv:2: expected 3 fields as the header names, found 2: '1000,7074'"},
      {"position,freq_khz\n1000,7074\n",
       "points.csv:1: the header names no step column: 'position,freq_khz'"},
      {"step,volts\n", "points.csv:1: the header names no frequency column: 'step,volts'"},
      {"x,y\n", "points.csv:1: the header names no step column: 'x,y'"},
      {"step,freq_khz,freq_hz\n",
       "points.csv:1: the header names two frequency columns: 'step,freq_khz,freq_hz'"},
      {"step,steps,f\n", "points.csv:1: the header names two step columns: 'step,steps,f'"},
      {"step,f,dir,direction\n",
       "points.csv:1: the header names two direction columns: 'step,f,dir,direction'"},
      {"step,f,dir\n1000,7074,up\n2000,7100,sideways\n",
       "points.csv:3: not a direction (up, down, +, -, 1 or -1): 'sideways'"},
      {"step,f,dir\n1000,7074,\n", "points.csv:2: not a direction (up, down, +, -, 1 or -1): ''"},
      {"1000,7074\nstep,freq\n", "points.csv:2: not a number: 'step'"},
      {"# a comment\r\n\r\n1000,7074\r\n2000,7x\r\n", "points.csv:4: not a number: '7x'"},
      {"step,freq_khz,file\n1000,7074,\"a.s1p\n",
       "points.csv:2: a quote is never closed: '\"a.s1p\\x0a'"},
      {"step,freq_khz,file\n,7074,a.s1p\n", "points.csv:2: the step is missing: ',7074,a.s1p'"},
      // Bytes that could steer a terminal are shown, not sent.
      {"1000,\x1b[2J\n", "points.csv:1: not a number: '\\x1b[2J'"},
  };
  for (const ErrorCase& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(errorMessageOf<CurveError>([&] { readPointsFile(row.text, "points.csv"); }),
              row.message);
  }
}

TEST(PointsFile, PlainLinesReadAsEveryOther) {
  // A comma-separated line of digits alone is read at once; the same
  // numbers between semicolons take the way of every other line. Both give
  // the same double, bit for bit: up to 15 digits and beyond, leading zeros,
  // the ends of the range, and steps up to the largest.
  std::mt19937 random(23);
  // The fixed seed above makes a failure repeatable with the same standard library. Another
  // library may draw other numbers from the same seed, as the standard leaves the distributions'
  // method open.
  std::uniform_int_distribution<int> digits(0, 9);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> step(0, kCurveFileLargestStep);
  // The first two are the ends of the range in kHz, 1 Hz and 1 THz. Several of the others have
  // more than the 15 digits a double is sure to keep, where a shortcut in the conversion could
  // round differently.
  std::vector<std::string> frequencies = {"0.001",
                                          "1000000000",
                                          "999999999.9999999",
                                          "0007074.5",
                                          "0.1",
                                          "6123.609758",
                                          "123456.789012345",
                                          "1234567.89012345",
                                          "3.0000000000000004",
                                          "123456789.0123456789"};
  while (frequencies.size() < 3000) {
    // The remainder turns a drawn 0 to 9 into a first digit of 1 to 9, so the value is at least 1
    // kHz. At most eight digits follow, which keeps the whole part to 999999999 and the value
    // within 1 THz.
    std::string text(1, static_cast<char>('1' + digit(random) % 9));
    for (int i = digits(random) - 1; i > 0; --i) text += static_cast<char>('0' + digit(random));
    if (frequencies.size() % 4 != 0) {
      text += '.';
      // Counting down to 0 inclusive gives one to ten decimals, so a drawn 0 still puts a digit
      // after the point. With nine digits before it a text reaches 19 digits.
      for (int i = digits(random); i >= 0; --i) text += static_cast<char>('0' + digit(random));
    }
    frequencies.push_back(text);
  }
  // Enough lines for several runs of lines read at once, among them lines
  // that are not plain: comments, blank lines, CR LF, blanks, quotes.
  while (frequencies.size() < 120000) frequencies.push_back(frequencies[frequencies.size() % 3000]);
  // Both headers state kHz. Without a unit, frequencies above 1000000 would be refused as looking
  // like Hz.
  std::string plain = "step,f_kHz\n";
  std::string other = "step;f_kHz\n";
  for (std::size_t i = 0; i < frequencies.size(); ++i) {
    const std::string steps = std::to_string(step(random));
    // The divisors here and below are primes, and the product of any two is above 120000, so the
    // odd forms meet only at i = 0: that line follows a comment and a blank line, is quoted and
    // ends in CR LF.
    const std::string frequency = i % 5003 == 0 ? "\"" + frequencies[i] + "\"" : frequencies[i];
    const std::string end = i % 701 == 0 ? "\r\n" : i % 997 == 0 ? " # a note\n" : "\n";
    const std::string before = i % 1999 == 0 ? "# a comment\n\n" : "";
    // Both texts get the same extra lines and steps and differ only in the separator, so even the
    // line numbers must agree.
    plain += before + steps + "," + frequency + end;
    other += before + steps + ";" + frequency + end;
  }
  plain += "1,7000";  // a last line without its line end
  other += "1;7000";
  // Keeps frequencies[i] in step with point i for the trace below, now that a last line was added
  // by hand.
  frequencies.push_back("7000");
  const std::vector<MeasuredPoint> read = readPointsFile(plain, "plain.csv");
  const std::vector<MeasuredPoint> expected = readPointsFile(other, "other.csv");
  ASSERT_EQ(read.size(), expected.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(frequencies[i]);
    EXPECT_EQ(read[i].step, expected[i].step);
    // Comparing bits demands the very same double, where EXPECT_DOUBLE_EQ would let a last digit
    // rounded the wrong way pass.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(read[i].frequencyKHz),
              std::bit_cast<std::uint64_t>(expected[i].frequencyKHz));
    EXPECT_EQ(read[i].line, expected[i].line);
  }
  // A fault deep in the file names its line.
  const std::string longLine = "\n1," + std::string(kLongestLine, '7') + "\n";
  const std::size_t at = plain.find('\n', plain.size() / 2);
  // longLine brings a line end before and after it and takes the place of the one at this
  // position, so the lines on either side stay whole.
  const std::string faulty = plain.substr(0, at) + longLine + plain.substr(at + 1);
  const int line = static_cast<int>(std::count(plain.begin(), plain.begin() + at, '\n')) + 2;
  EXPECT_TRUE(
      errorMessageOf<CurveError>([&] {
        readPointsFile(faulty, "plain.csv");
      }).starts_with("plain.csv:" + std::to_string(line) + ": a line longer than 4096 bytes"));
}

TEST(PointsFile, ReadsTheSharedDataSets) {
  struct Expected {
    std::string file;
    std::size_t count;
    MeasuredPoint first;
  };
  const std::vector<Expected> cases = {
      {"hb9iiu_40m_detailed.csv", 31, {51769, 6990.818, 8}},
      {"hb9iiu_full_path.csv", 68, {10000, 6864.038, 6}},
      {"sh123_calpoints.csv", 23, {1620, 10100, 8}},
  };
  for (const Expected& row : cases) {
    SCOPED_TRACE(row.file);
    const auto points = readPointsFile(testing::dataFileText(row.file), row.file);
    // Must hold before front() is called, which is undefined on an empty vector. A failure here
    // ends the whole test, so the sets after it are not read.
    ASSERT_EQ(points.size(), row.count);
    EXPECT_EQ(points.front().step, row.first.step);
    EXPECT_DOUBLE_EQ(points.front().frequencyKHz, row.first.frequencyKHz);
    EXPECT_EQ(points.front().line, row.first.line);
  }
}

// The shared full-path set as its source gave it: in Hz, without a header.
TEST(PointsFile, ASetInHzWithoutAHeaderIsReadOnlyWithItsUnit) {
  const std::string file = "hb9iiu_full_path.csv";
  const std::vector<MeasuredPoint> inKHz = readPointsFile(testing::dataFileText(file), file);
  std::string inHz;
  // In binary, 6864.038 * 1000 may land just beside 6864038, and cutting off the fraction could
  // then lose a whole Hz, so the product is rounded. Rounding also drops any part below 1 Hz, so
  // the comparison at the end needs a set given in whole Hz.
  for (const MeasuredPoint& point : inKHz) {
    inHz += std::to_string(point.step) + "," +
            std::to_string(std::llround(point.frequencyKHz * 1000)) + "\n";
  }
  // The first line is refused already, as 6864038 is above 1000000 and nothing states a unit.
  EXPECT_EQ(errorMessageOf<CurveError>([&] { readPointsFile(inHz, "hz.csv"); }),
            "hz.csv:1: '6864038' looks like Hz: --unit or a header names the unit");
  const std::vector<MeasuredPoint> read = readPointsFile(inHz, "hz.csv", FrequencyUnit::hertz);
  ASSERT_EQ(read.size(), inKHz.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].step, inKHz[i].step);
    EXPECT_DOUBLE_EQ(read[i].frequencyKHz, inKHz[i].frequencyKHz);
  }
}

// Capitals make no difference. An unknown or empty name gives no unit at all instead of falling
// back to kHz, so a caller can tell a mistyped option from a valid one.
TEST(PointsFile, NamesTheUnitOption) {
  EXPECT_EQ(frequencyUnitNamed("kHz"), FrequencyUnit::kiloHertz);
  EXPECT_EQ(frequencyUnitNamed("MHZ"), FrequencyUnit::megaHertz);
  EXPECT_EQ(frequencyUnitNamed("hz"), FrequencyUnit::hertz);
  EXPECT_EQ(frequencyUnitNamed("GHz"), std::nullopt);
  EXPECT_EQ(frequencyUnitNamed(""), std::nullopt);
}

}  // namespace
}  // namespace tunlin::curve
