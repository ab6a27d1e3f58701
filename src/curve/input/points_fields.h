#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "curve/input/bounded_lines.h"

namespace tunlin::curve {

// How the fields of a points file are separated: one kind a file.
enum class Separator { comma, semicolon, tab, blanks };

// One line of a points file without its comment and line end; a quoted field
// may carry it over line ends, and `line` is where it starts (from 1).
struct PointsRecord {
  std::string text;
  int line = 0;
};

// The records of a points file that hold more than blanks, one at a time
// from its bounded lines. A byte order mark before the first is dropped. `#`
// starts a comment outside quotes; a quote opens a quoted field at the start
// of a record or after a comma, semicolon, tab or blank, holds "" for a
// quote, and a quote never closed, or one that carries its record past
// kLongestLine, is a CurveError naming `name` and its line.
class PointsRecords {
 public:
  PointsRecords(ByteSource bytes, std::string_view name);

  // The next record, valid until the next call; none after the last.
  const PointsRecord* next() {
    return next([](std::string_view, int) { return false; });
  }
  // The same, but each line after the first is offered to `takesPlain(text,
  // number)` first, as it stands: one it takes (returns true for) is no
  // record. A reader takes the plain lines it can read at once this way.
  // Whole lines at once, up to the first that holds a quote, which may carry
  // a record over lines (BoundedLines::takeWholeLines).
  std::optional<BoundedLines::LineRun> takeLines(std::size_t bytes) {
    return lines_.takeWholeLines(bytes, '"');
  }
  // The record of a line of such a run, given without its LF; none for a
  // line of blanks or a comment alone.
  const PointsRecord* recordOfLine(std::string_view text, int number) {
    return recordOf(lines_.lineOf(text, number));
  }

  template <typename TakesPlain>
  const PointsRecord* next(TakesPlain&& takesPlain) {
    while (const std::optional<TextLine> line = lines_.next()) {
      if (line->number > 1 && takesPlain(line->text, line->number)) continue;
      if (const PointsRecord* record = recordOf(*line)) return record;
    }
    return nullptr;
  }

 private:
  [[noreturn]] void fail(int line, const std::string& what) const;
  // The record that starts with `first`, none for a line of blanks or a
  // comment alone.
  const PointsRecord* recordOf(const TextLine& first);

  BoundedLines lines_;
  std::string name_;
  PointsRecord record_;
};

// All records of a text at once.
std::vector<PointsRecord> pointsRecords(std::string_view text, std::string_view name);

// The separator a record shows, outside its quoted fields.
Separator separatorOf(std::string_view record);

// A field's value, and whether any of it stood in quotes: a spreadsheet
// quotes a number whose decimal comma would split it ("7000,5").
struct PointsField {
  std::string value;
  bool quoted = false;
};

// The fields of a record: quotes taken off, blanks around them dropped
// (those inside quotes kept). Tabs often align columns, so a run of tabs and
// blanks is one separator where tabs or blanks separate.
std::vector<PointsField> recordFields(std::string_view record, Separator separator);
// The same into `fields`, whose storage is used again from record to record.
void recordFields(std::string_view record, Separator separator, std::vector<PointsField>& fields);

// A field as a view, with whether any of it stood in quotes.
struct FieldView {
  std::string_view value;
  bool quoted = false;
};

// Splits records into their fields as recordFields does, its storage kept
// from record to record: a record without quotes into views of itself.
class FieldSplitter {
 public:
  // Valid until the next call, and while `record` is.
  std::span<const FieldView> split(std::string_view record, Separator separator);

 private:
  std::vector<FieldView> views_;
  std::vector<PointsField> unquoted_;  // the values of a record with quotes
};

// The values of recordFields.
std::vector<std::string> splitFields(std::string_view record, Separator separator);

// What a writer of a points file uses.
inline constexpr char kPointsSeparator = ',';

// A field as a points file's writer puts it: quoted, with doubled quotes,
// where it holds a comma, a quote or a line end (as RFC 4180 writes CSV),
// and also where the reader would take part of it for a comment (`#`) or
// drop blanks around it. Read back by splitFields, it is `value` again.
std::string pointsField(std::string_view value);

}  // namespace tunlin::curve
