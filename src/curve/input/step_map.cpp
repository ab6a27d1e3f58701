/*
 * Turns a two-column table of steps and sweep files into entries in the table's order. readStepMap
 * takes the records one by one; the first fixes the separator for the rest and may be a header
 * that settles which column holds the step. stepOfText then checks and converts each step. The
 * first record that does not fit ends the reading with a CurveError.
 */
#include "curve/input/step_map.h"

#include <algorithm>

#include "curve/input/ascii_text.h"
#include "curve/input/curve_error.h"
#include "curve/input/message_text.h"
#include "curve/input/points_fields.h"
#include "tuning/curve_file_format.h"

namespace tunlin::curve {

std::optional<std::int32_t> stepOfText(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) return std::nullopt;
  // Leading zeros go before the length check, so "+0007" gives 7. For "000" the search finds
  // nothing, min turns npos into 3, and the empty rest reads as 0.
  text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
  // More digits than the curve file's seven are no step.
  if (text.size() > 7) return std::nullopt;
  std::int32_t value = 0;
  // Seven digits at most are left, so the value stays within 9999999 and cannot overflow.
  for (const char c : text) value = value * 10 + (c - '0');
  if (value > kCurveFileLargestStep) return std::nullopt;
  return negative ? -value : value;
}

std::vector<StepMapEntry> readStepMap(ByteSource bytes, std::string_view name) {
  PointsRecords records(std::move(bytes), name);
  std::vector<StepMapEntry> entries;
  std::optional<Separator> separator;
  std::size_t stepIndex = 0;
  std::vector<PointsField> fields;
  while (const PointsRecord* record = records.next()) {
    const auto fail = [&](const std::string& what) {
      throw CurveError(linePrefix(name, record->line) + what);
    };
    const bool first = !separator;
    if (first) separator = separatorOf(record->text);
    recordFields(record->text, *separator, fields);
    if (fields.size() != 2) {
      fail("expected 2 fields, the step and the sweep's file, found " +
           std::to_string(fields.size()) + ": " + quotedText(record->text));
    }
    // Only the first record can be a header. One that names neither order of the two columns is
    // read as data, and its step is checked like any other.
    if (first) {
      const std::string a = lowered(fields[0].value);
      const std::string b = lowered(fields[1].value);
      if (a == kStepMapFileColumn && b == kStepMapStepColumn) {
        stepIndex = 1;
        continue;
      }
      if (a == kStepMapStepColumn && b == kStepMapFileColumn) continue;
    }
    const std::string& stepField = fields[stepIndex].value;
    const std::string& fileField = fields[1 - stepIndex].value;
    const std::optional<std::int32_t> step = stepOfText(stepField);
    if (!step) {
      fail("not a whole step within " + stepRangeText() + ": " + quotedText(stepField));
    }
    if (fileField.empty()) fail("the sweep's file is missing: " + quotedText(record->text));
    entries.push_back({*step, fileField, record->line});
  }
  if (entries.empty()) throw CurveError(std::string(name) + ": no step and file in the step map");
  return entries;
}

std::vector<StepMapEntry> readStepMap(std::string_view text, std::string_view name) {
  return readStepMap(bytesOf(text), name);
}

}  // namespace tunlin::curve
