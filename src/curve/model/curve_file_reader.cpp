#include "curve/model/curve_file_reader.h"

#include <cmath>
#include <limits>
#include <variant>

#include "curve/model/curve_error.h"
#include "curve/model/message_text.h"
#include "numbers/number_reader.h"
#include "tuning/curve_file_format.h"

namespace tunlin::curve {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::size_t skipDigits(std::string_view text, std::size_t i) {
  while (i < text.size() && isDigit(text[i])) ++i;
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
  if (whole) return integerDigits && i == field.size();
  if (i < field.size() && field[i] == '.') {
    const std::size_t fractionEnd = skipDigits(field, i + 1);
    if (fractionEnd == i + 1) return false;
    i = fractionEnd;
  } else if (!integerDigits) {
    return false;
  }
  if (i < field.size() && field[i] == 'E') {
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
  double* targets[] = {&values.first, &values.second};
  for (std::size_t i = 0; i < 2; ++i) {
    if (!isValueText(fields[i], whole)) return std::nullopt;
    const NumberRead read = readNumberItem(fields[i], 0, width);
    if (read.fault || read.next != fields[i].size()) return std::nullopt;
    *targets[i] = whole ? std::get<std::int32_t>(read.value) : std::get<double>(read.value);
    // The rows hold singles.
    if (std::fabs(*targets[i]) > std::numeric_limits<float>::max()) return std::nullopt;
  }
  return values;
}

}  // namespace

CurveFileRows readCurveFile(std::string_view text, std::string_view name) {
  CurveFileRows curve;
  curve.name = std::string(name);
  int lineNumber = 0;
  const auto fail = [&](const std::string& what) {
    throw CurveError(linePrefix(name, lineNumber) + what);
  };
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
      fail("the line has no end, so the file is cut short: " + quotedText(line));
    }
    text.remove_prefix(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);

    if (lineNumber == 1) {
      if (!isCurveFileFirstLine(line)) {
        fail("not a curve file of tunlin, which starts with \"" + curveFileFirstLine() +
             "\": " + quotedText(line));
      }
    } else if (lineNumber == 2) {
      const auto range = twoValues(line, true);
      if (!range) fail("expected the lowest and the highest step: " + quotedText(line));
      curve.lowestStep = static_cast<std::int32_t>(range->first);
      curve.highestStep = static_cast<std::int32_t>(range->second);
    } else {
      if (curve.rows.size() == kCurveFileMaxRows) {
        fail("more than " + std::to_string(kCurveFileMaxRows) + " rows, which tunlin never writes");
      }
      const auto row = twoValues(line, false);
      if (!row) fail("expected a row of a frequency and a step: " + quotedText(line));
      if (std::fabs(row->second) > kCurveFileLargestStep) {
        fail("a step beyond " + stepRangeText() +
             ", which no curve file holds: " + quotedText(line));
      }
      curve.rows.push_back({row->first, row->second, lineNumber});
    }
  }
  if (curve.rows.empty()) {
    ++lineNumber;
    fail(lineNumber == 1 ? "empty, not a curve file" : "no rows of a frequency and a step");
  }
  return curve;
}

}  // namespace tunlin::curve
