/*
 * Reads a curve file of tunlin and refuses whatever differs from the form expected of it.
 * readCurveFile() takes the lines from BoundedLines in order: the fixed first line, the two steps
 * of the header, then the rows of a frequency and a step, each checked by itself. checkAgreement()
 * then compares all rows with the header and with their neighbours. A fault is thrown as a
 * CurveError with the file's name and line, so a caller that gets a result has a table that passed
 * every check.
 */
#include "curve/input/curve_file_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <variant>

#include "curve/input/ascii_text.h"
#include "curve/input/curve_error.h"
#include "curve/input/message_text.h"
#include "numbers/number_reader.h"
#include "tuning/curve_file_format.h"

namespace tunlin::curve {
namespace {

std::size_t skipDigits(std::string_view text, std::size_t i) {
  while (i < text.size() && isDigit(text[i])) ++i;
  // Returns `i` unchanged where no digit stands, which is how the callers notice missing digits.
  return i;
}

// A value text as tunlin prints it, without its sign blank: "-" or nothing,
// then "545", ".5", "3.304" or "1.234568E+07". The reader takes more forms
// ("&H10", "1D3", blanks inside); the file holds none of them.
bool isValueText(std::string_view field, bool whole) {
  std::size_t i = field.starts_with('-') ? 1 : 0;
  const std::size_t integerEnd = skipDigits(field, i);
  const bool integerDigits = integerEnd > i;
  i = integerEnd;
  // The header's steps are whole numbers, so a point or an exponent after the digits is refused.
  if (whole) return integerDigits && i == field.size();
  if (i < field.size() && field[i] == '.') {
    const std::size_t fractionEnd = skipDigits(field, i + 1);
    // A point needs a digit after it: ".5" passes without digits before it, "5." does not.
    if (fractionEnd == i + 1) return false;
    i = fractionEnd;
  } else if (!integerDigits) {
    return false;
  }
  if (i < field.size() && field[i] == 'E') {
    // The exponent's sign is required: "1E+07" passes and "1E7" does not.
    if (++i == field.size() || (field[i] != '+' && field[i] != '-')) return false;
    const std::size_t exponentEnd = skipDigits(field, i + 1);
    if (exponentEnd == i + 1) return false;
    i = exponentEnd;
  }
  return i == field.size();
}

std::vector<std::string_view> blankSeparated(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    // Only spaces separate fields, so a tab stays inside its field, and isValueText() then refuses
    // it.
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// Exactly two value texts, read with the program's own number reader.
std::optional<std::pair<double, double>> twoValues(std::string_view line, bool whole) {
  const std::vector<std::string_view> fields = blankSeparated(line);
  if (fields.size() != 2) return std::nullopt;
  const NumberWidth width = whole ? NumberWidth::integer32 : NumberWidth::doublePrecision;
  std::pair<double, double> values;
  // Lets the one loop fill both halves of the pair.
  double* targets[] = {&values.first, &values.second};
  for (std::size_t i = 0; i < 2; ++i) {
    if (!isValueText(fields[i], whole)) return std::nullopt;
    const NumberRead read = readNumberItem(fields[i], 0, width);
    // The number must use up its whole field; a reading that stops early is no value.
    if (read.fault || read.next != fields[i].size()) return std::nullopt;
    *targets[i] = whole ? std::get<std::int32_t>(read.value) : std::get<double>(read.value);
    // The rows hold singles.
    if (std::fabs(*targets[i]) > std::numeric_limits<float>::max()) return std::nullopt;
  }
  return values;
}

// As a 16-bit integer, the way tunlin's counter holds a step.
std::optional<std::int16_t> whole16(double step) {
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  // The range has to be checked before the cast, which is undefined for a double outside it.
  if (!(step >= std::numeric_limits<std::int16_t>::min() &&
        step <= std::numeric_limits<std::int16_t>::max()) ||
      std::floor(step) != step) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(step);
}

std::int16_t wrapped16(std::int64_t value) {
  // Keeps the low 16 bits: 40000 becomes -25536.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

// Whether the rows are those of tunlin's counting loop after its 16-bit
// counter wrapped round: loop rows at the first step and every jump after
// it in 16 bits, the end row at the second step, and a counter (running from
// the second step back by the jump) that left 16 bits on the way.
bool isWrappedTable(const CurveFileRows& curve) {
  // With a header of -30000 to 30000 and a jump of 20000, the counter runs 30000, 10000, -10000,
  // -30000 and then -50000, which 16 bits cannot hold. The fifth loop row therefore has to show
  // 50000 wrapped, -15536, for the table to match. The subtraction of 1 below needs at least one
  // row, which readCurveFile() makes sure of.
  const std::vector<CurveFileRow>& rows = curve.rows;
  const std::size_t loopRows = rows.size() - 1;
  const auto first = whole16(curve.lowestStep);
  const auto second = whole16(curve.highestStep);
  if (!first || !second || loopRows < 2 || rows.back().step != *second) return false;
  const auto start = whole16(rows[0].step);
  const auto next = whole16(rows[1].step);
  if (start != first || !next) return false;
  // The jump is wrapped as well: from 30000 to -30000 the difference is -60000, which counts as a
  // jump of 5536.
  const std::int64_t jump = wrapped16(std::int64_t{*next} - *start);
  bool counterWrapped = false;
  for (std::size_t i = 0; i < loopRows; ++i) {
    const auto k = static_cast<std::int64_t>(i);
    // A step that is not whole or not within 16 bits gives no value here and so never matches.
    if (whole16(rows[i].step) != wrapped16(*first + k * jump)) return false;
    const std::int64_t counter = *second - k * jump;
    if (counter != wrapped16(counter)) counterWrapped = true;
  }
  return counterWrapped;
}

std::string stepsText(double first, double second) {
  return "steps " + numberText(first) + " to " + numberText(second);
}

// The rows against the header, in the order the rules are met.
void checkAgreement(CurveFileRows& curve) {
  const double first = curve.lowestStep;
  const double second = curve.highestStep;
  // The header may run downward, so its two steps are sorted for the range check, while their
  // order still sets the direction of the rows.
  const double low = std::min(first, second);
  const double high = std::max(first, second);
  const auto fail = [&curve](const CurveFileRow& row, const std::string& what) {
    std::string message = linePrefix(curve.name, row.line) + what;
    // Only explains a fault already found; a wrapped table that broke no rule would not be refused
    // for it.
    if (isWrappedTable(curve)) {
      message +=
          ": tunlin's 16-bit step counter wrapped round while it made this table, so its rows "
          "are no curve";
    }
    throw CurveError(message);
  };
  const std::vector<CurveFileRow>& rows = curve.rows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double step = rows[i].step;
    if (step < low || step > high) {
      fail(rows[i], "step " + numberText(step) + " lies outside the " + stepsText(first, second) +
                        " of the header");
    }
    // Equal neighbours pass in both directions. Under a header of 10 to 0, the rows 10, 5, 7 fail
    // at 7, since it is above 5.
    if (i > 0 && (second >= first ? step < rows[i - 1].step : step > rows[i - 1].step)) {
      fail(rows[i], "step " + numberText(step) + " turns back from step " +
                        numberText(rows[i - 1].step) + ", against the header's " +
                        stepsText(first, second));
    }
    // Two rows of one step are fit's end row after a loop row that met the
    // second step; at two frequencies a look-up would invent one between.
    if (i > 0 && step == rows[i - 1].step && rows[i].frequencyKHz != rows[i - 1].frequencyKHz) {
      fail(rows[i], "step " + numberText(step) + " stands at " +
                        quantityText(rows[i].frequencyKHz, "kHz") + " here and at " +
                        quantityText(rows[i - 1].frequencyKHz, "kHz") + " in line " +
                        std::to_string(rows[i - 1].line) + ", but a step has one frequency");
    }
  }
  // Rows missing at the end leave every earlier check satisfied, so this comparison is what finds
  // them.
  if (rows.back().step != second) {
    fail(rows.back(), "the last row is at step " + numberText(rows.back().step) +
                          ", not at the header's second step " + numberText(second) +
                          ", so the file is cut short");
  }
  const std::size_t n = rows.size();
  // Set only for a table with the full number of rows, whose last step is wider than the one
  // before: final steps of 80, 90 and 120 give 30 against 10. The count is compared first, so a
  // short table never reaches the row three from the end.
  curve.gapBeforeEndRow =
      n == kCurveFileMaxRows && std::fabs(rows[n - 1].step - rows[n - 2].step) >
                                    std::fabs(rows[n - 2].step - rows[n - 3].step);
}

}  // namespace

CurveFileRows readCurveFile(ByteSource bytes, std::string_view name) {
  // The limit makes an endless or far too large input fail early, before it is read through.
  BoundedLines lines(
      std::move(bytes), name,
      SizeLimit{curveFileLargestSize(), "more than the largest curve file tunlin or fit writes"});
  CurveFileRows curve;
  curve.name = std::string(name);
  // Captured by reference, so `fail` names the line being read at that moment.
  int lineNumber = 0;
  const auto fail = [&](const std::string& what) {
    throw CurveError(linePrefix(name, lineNumber) + what);
  };
  while (const std::optional<TextLine> next = lines.next()) {
    lineNumber = next->number;
    const std::string_view line = next->text;
    // A cut can leave a text that still reads as a number, such as "12" of "1234", so a last line
    // without its end is refused before it is parsed.
    if (!next->ended) fail("the line has no end, so the file is cut short: " + quotedText(line));

    if (lineNumber == 1) {
      if (!isCurveFileFirstLine(line)) {
        fail("not a curve file of tunlin, which starts with \"" + curveFileFirstLine() +
             "\": " + quotedText(line));
      }
    } else if (lineNumber == 2) {
      const auto range = twoValues(line, true);
      if (!range) fail("expected the lowest and the highest step: " + quotedText(line));
      // Checked on the doubles, ahead of the casts to 32 bits below.
      if (std::fabs(range->first) > kCurveFileLargestStep ||
          std::fabs(range->second) > kCurveFileLargestStep) {
        fail("a step beyond " + stepRangeText() +
             ", which no curve file holds: " + quotedText(line));
      }
      curve.lowestStep = static_cast<std::int32_t>(range->first);
      curve.highestStep = static_cast<std::int32_t>(range->second);
    } else {
      // Comes before the row is parsed, so one row too many is reported as such whatever it holds.
      if (curve.rows.size() == kCurveFileMaxRows) {
        fail("more than " + std::to_string(kCurveFileMaxRows) + " rows, which tunlin never writes");
      }
      const auto row = twoValues(line, false);
      if (!row) fail("expected a row of a frequency and a step: " + quotedText(line));
      if (std::fabs(row->second) > kCurveFileLargestStep) {
        fail("a step beyond " + stepRangeText() +
             ", which no curve file holds: " + quotedText(line));
      }
      // The negated form refuses NaN along with zero and negative frequencies.
      if (!(row->first > 0)) {
        fail("a frequency not above 0, which no curve has: " + quotedText(line));
      }
      curve.rows.push_back({row->first, row->second, lineNumber});
    }
  }
  if (curve.rows.empty()) {
    // Points to the line where something was expected: 1 for an empty file, 3 for one that ends
    // after its header.
    ++lineNumber;
    fail(lineNumber == 1 ? "empty, not a curve file" : "no rows of a frequency and a step");
  }
  // Needs at least one row, as it looks at the last one; the check above guarantees it. It also
  // fills in gapBeforeEndRow.
  checkAgreement(curve);
  return curve;
}

CurveFileRows readCurveFile(std::string_view text, std::string_view name) {
  // The source only views `text`, which is enough because the whole text is read before this
  // returns.
  return readCurveFile(bytesOf(text), name);
}

}  // namespace tunlin::curve
