#include "curve/input/points_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "curve/input/ascii_text.h"
#include "curve/input/curve_error.h"
#include "curve/input/message_text.h"
#include "curve/input/points_fields.h"
#include "tuning/curve_file_format.h"

namespace tunlin::curve {
namespace {

// Far inside the range where 1/f^2 and its differences stay finite doubles.
constexpr double kLowestKHz = 1e-3;  // 1 Hz
constexpr double kHighestKHz = 1e9;  // 1 THz

// Spreadsheets of many countries write a decimal comma; they separate their
// fields with semicolons or tabs then, or quote a number where commas
// separate. An unquoted comma there is a separator, so it never gets here.
bool allowsDecimalComma(Separator separator, const FieldView& field) {
  return separator == Separator::semicolon || separator == Separator::tab || field.quoted;
}

// Above this, a frequency of no stated unit is far more likely Hz than kHz
// (1 GHz): network analysers and their scripts give Hz.
constexpr double kHighestUnstatedKHz = 1e6;

// The shape of a decimal number: sign, digits with at most one decimal mark,
// an exponent. Returns the index of the decimal mark (npos for none), or no
// value when `field` is not a number of that shape.
struct NumberShape {
  std::size_t markIndex = std::string_view::npos;
  bool whole = true;  // digits only, after an optional sign
};

std::optional<NumberShape> shapeOf(std::string_view field, bool commaIsMark) {
  NumberShape shape;
  std::size_t i = 0;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
  std::size_t digits = 0;
  for (; i < field.size(); ++i) {
    const char c = field[i];
    if (isDigit(c)) {
      ++digits;
    } else if ((c == '.' || (c == ',' && commaIsMark)) &&
               shape.markIndex == std::string_view::npos) {
      shape.markIndex = i;
      shape.whole = false;
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
    shape.whole = false;
    ++i;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
    const std::size_t exponentStart = i;
    while (i < field.size() && isDigit(field[i])) ++i;
    if (i == exponentStart) return std::nullopt;
  }
  if (i != field.size()) return std::nullopt;
  return shape;
}

// The digits of a step that are read at once: within the curve file's steps.
constexpr std::size_t kPlainStepDigits = 7;
static_assert(kCurveFileLargestStep >= 9'999'999);

// Whole lines are read at once in runs of about this many bytes.
constexpr std::size_t kRunBytes = 1 << 20;

// Powers of ten that a double holds exactly.
constexpr std::array<double, 23> kExactPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The double nearest to digits with a decimal point, as from_chars reads
// them: `mantissa` their digits as a whole number, `decimals` those after the
// point. Up to 15 digits the mantissa and the power of ten are exact doubles,
// and their quotient is rounded once, to the nearest (Clinger); longer ones
// are left to from_chars. NaN where the text is no number.
double plainValue(std::string_view text, std::uint64_t mantissa, std::size_t decimals, bool point) {
  constexpr std::size_t kExactDigits = 15;
  if (text.size() - (point ? 1 : 0) <= kExactDigits) {
    return static_cast<double>(mantissa) / kExactPowersOfTen[decimals];
  }
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc{} || last != end) return std::numeric_limits<double>::quiet_NaN();
  return value;
}

struct Column {
  enum class Kind { step, frequency, direction, other } kind = Kind::other;
  std::optional<FrequencyUnit> unit;
};

// "step", "steps"; "f", "freq", "frequency" with an optional unit after
// '_', '-', a blank, '(', '[' or '/'; or a unit alone; "dir", "direction".
Column columnNamed(std::string_view header) {
  const std::string name = lowered(header);
  if (name == "step" || name == "steps") return {Column::Kind::step, std::nullopt};
  if (name == "dir" || name == "direction") return {Column::Kind::direction, std::nullopt};
  if (const auto unit = frequencyUnitNamed(name)) return {Column::Kind::frequency, unit};

  const std::size_t baseEnd = name.find_first_not_of("abcdefghijklmnopqrstuvwxyz");
  const std::string base = name.substr(0, baseEnd);
  if (base != "f" && base != "freq" && base != "frequency") return {};
  std::string_view rest =
      baseEnd == std::string::npos ? "" : std::string_view(name).substr(baseEnd);
  constexpr std::string_view kUnitMarks = " _-([/)]";
  while (!rest.empty() && kUnitMarks.find(rest.front()) != std::string_view::npos) {
    rest.remove_prefix(1);
  }
  while (!rest.empty() && kUnitMarks.find(rest.back()) != std::string_view::npos) {
    rest.remove_suffix(1);
  }
  if (rest.empty()) return {Column::Kind::frequency, std::nullopt};
  if (const auto unit = frequencyUnitNamed(rest)) return {Column::Kind::frequency, unit};
  return {};
}

// Where the step and the frequency stand in a line and how many fields it has.
struct Layout {
  std::size_t fieldCount = 2;
  std::size_t stepIndex = 0;
  std::size_t frequencyIndex = 1;
  std::optional<std::size_t> directionIndex;
  bool fromHeader = false;
  FrequencyUnit unit = FrequencyUnit::kiloHertz;
  bool unitStated = false;  // by the header or the unit option
};

class PointsReader {
 public:
  PointsReader(std::string_view name, std::optional<FrequencyUnit> unit)
      : name_(name), unitOverride_(unit) {}

  void readRecord(const PointsRecord& record) {
    lineNumber_ = record.line;
    line_ = record.text;
    const bool first = !separator_;
    if (first) separator_ = separatorOf(line_);
    const std::span<const FieldView> fields = fields_.split(line_, *separator_);
    if (first) {
      plain_ = *separator_ == Separator::comma;
      if (isHeader(fields)) {
        readHeader(fields);
        plain_ = plain_ && layout_.fieldCount == 2 && !layout_.directionIndex;
        return;
      }
      if (unitOverride_) layout_.unit = *unitOverride_;
      layout_.unitStated = unitOverride_.has_value();
    }
    readPoint(fields);
  }

  // Whether readPlain may read lines at once: a file of two comma-separated
  // fields, from the line after its first record.
  bool readsPlain() const { return plain_; }

  // A line of a file of two comma-separated fields that holds nothing but
  // the digits of its step and of its frequency (with a decimal point between
  // digits): read at once, as readRecord would read it. False for any other
  // line, which readRecord reads (and names what is wrong with it).
  bool readPlain(std::string_view text, int line) {
    if (!plain_) return false;
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    const std::string_view before = text.substr(0, comma);
    const std::string_view after = text.substr(comma + 1);
    const std::string_view stepText = layout_.stepIndex == 0 ? before : after;
    const std::string_view frequencyText = layout_.stepIndex == 0 ? after : before;
    if (stepText.empty() || stepText.size() > kPlainStepDigits || frequencyText.empty()) {
      return false;
    }
    std::int32_t step = 0;
    for (const char c : stepText) {
      if (!isDigit(c)) return false;
      step = step * 10 + (c - '0');
    }
    bool point = false;
    std::uint64_t mantissa = 0;
    std::size_t decimals = 0;
    for (std::size_t i = 0; i < frequencyText.size(); ++i) {
      const char c = frequencyText[i];
      if (isDigit(c)) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
        decimals += point ? 1 : 0;
        continue;
      }
      if (c != '.' || point || i == 0 || i + 1 == frequencyText.size()) return false;
      point = true;
    }
    if (point && decimalMark_ && *decimalMark_ != '.') return false;
    const double value = plainValue(frequencyText, mantissa, decimals, point);
    if (std::isnan(value)) return false;
    const double kiloHertz = inKiloHertz(value, layout_.unit);
    if (!(kiloHertz >= kLowestKHz && kiloHertz <= kHighestKHz) ||
        (!layout_.unitStated && kiloHertz > kHighestUnstatedKHz)) {
      return false;
    }
    if (point && !decimalMark_) {
      decimalMark_ = '.';
      decimalMarkLine_ = line;
    }
    points_.push_back({step, kiloHertz, line, std::nullopt});
    return true;
  }

  std::vector<MeasuredPoint> takePoints() { return std::move(points_); }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw CurveError(linePrefix(name_, lineNumber_) + what);
  }

  // A line naming a column, or one without any number in it.
  bool isHeader(std::span<const FieldView> fields) const {
    const bool namesColumn = std::any_of(fields.begin(), fields.end(), [](const FieldView& f) {
      const Column::Kind kind = columnNamed(f.value).kind;
      return kind == Column::Kind::step || kind == Column::Kind::frequency;
    });
    const bool hasNumber = std::any_of(fields.begin(), fields.end(), [this](const FieldView& f) {
      return shapeOf(f.value, allowsDecimalComma(*separator_, f)).has_value();
    });
    return namesColumn || !hasNumber;
  }

  void readHeader(std::span<const FieldView> fields) {
    std::optional<std::size_t> stepIndex;
    std::optional<std::size_t> frequencyIndex;
    std::optional<FrequencyUnit> headerUnit;
    std::optional<std::size_t> directionIndex;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const Column column = columnNamed(fields[i].value);
      if (column.kind == Column::Kind::direction) {
        if (directionIndex) fail("the header names two direction columns: " + quotedText(line_));
        directionIndex = i;
      } else if (column.kind == Column::Kind::step) {
        if (stepIndex) fail("the header names two step columns: " + quotedText(line_));
        stepIndex = i;
      } else if (column.kind == Column::Kind::frequency) {
        if (frequencyIndex) fail("the header names two frequency columns: " + quotedText(line_));
        frequencyIndex = i;
        headerUnit = column.unit;
      }
    }
    if (!stepIndex) fail("the header names no step column: " + quotedText(line_));
    if (!frequencyIndex) fail("the header names no frequency column: " + quotedText(line_));
    const std::optional<FrequencyUnit> stated = unitOverride_ ? unitOverride_ : headerUnit;
    layout_ = {fields.size(),     *stepIndex, *frequencyIndex,
               directionIndex,    true,       stated.value_or(FrequencyUnit::kiloHertz),
               stated.has_value()};
  }

  void readPoint(std::span<const FieldView> fields) {
    if (fields.size() != layout_.fieldCount) {
      const std::string found = std::to_string(fields.size());
      if (layout_.fromHeader) {
        fail("expected " + std::to_string(layout_.fieldCount) +
             " fields as the header names, found " + found + ": " + quotedText(line_));
      }
      fail("expected 2 fields, the step and the frequency, found " + found + ": " +
           quotedText(line_));
    }
    MeasuredPoint point;
    point.step = readStep(fields[layout_.stepIndex]);
    point.frequencyKHz = readFrequency(fields[layout_.frequencyIndex]);
    if (layout_.directionIndex) point.travel = readTravel(fields[*layout_.directionIndex].value);
    point.line = lineNumber_;
    points_.push_back(point);
  }

  std::int32_t readStep(const FieldView& stepField) const {
    const std::string_view field = stepField.value;
    if (field.empty()) fail("the step is missing: " + quotedText(line_));
    // Most steps are a few digits alone: read at once.
    if (field.size() <= kPlainStepDigits) {
      std::int32_t plain = 0;
      bool digits = true;
      for (const char c : field) {
        digits = digits && isDigit(c);
        plain = plain * 10 + (c - '0');
      }
      if (digits) return plain;
    }
    const std::optional<NumberShape> shape =
        shapeOf(field, allowsDecimalComma(*separator_, stepField));
    if (!shape) fail("not a number: " + quotedText(field));
    if (!shape->whole) fail("not a whole step: " + quotedText(field));
    const bool negative = field.front() == '-';
    std::string_view digits = field.substr(field.front() == '+' || negative ? 1 : 0);
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    // Real controllers count up to about a million micro-steps; every step
    // must fit the curve file.
    std::int64_t magnitude = 0;
    if (!digits.empty()) {
      const char* end = digits.data() + digits.size();
      const auto [last, error] = std::from_chars(digits.data(), end, magnitude);
      if (error != std::errc() || last != end) magnitude = kCurveFileLargestStep + 1;
    }
    if (magnitude > kCurveFileLargestStep) {
      fail("step outside " + stepRangeText() + ": " + quotedText(field));
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  }

  double readFrequency(const FieldView& frequencyField) {
    const std::string_view field = frequencyField.value;
    if (field.empty()) fail("the frequency is missing: " + quotedText(line_));
    const std::optional<NumberShape> shape =
        shapeOf(field, allowsDecimalComma(*separator_, frequencyField));
    if (!shape) fail("not a number: " + quotedText(field));
    const std::size_t sign = field.front() == '+' ? 1 : 0;
    std::string_view text = field.substr(sign);
    if (shape->markIndex != std::string_view::npos) {
      noteDecimalMark(field[shape->markIndex], field);
      if (field[shape->markIndex] == ',') {
        decimalPoint_.assign(text);
        decimalPoint_[shape->markIndex - sign] = '.';
        text = decimalPoint_;
      }
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    const double kiloHertz = inKiloHertz(value, layout_.unit);
    if (result.ec == std::errc{} && kiloHertz <= 0.0) {
      fail("frequency not above 0: " + quotedText(field));
    }
    if (result.ec == std::errc{} && !layout_.unitStated && kiloHertz > kHighestUnstatedKHz) {
      fail(quotedText(field) + " looks like Hz: --unit or a header names the unit");
    }
    if (result.ec != std::errc{} || kiloHertz < kLowestKHz || kiloHertz > kHighestKHz) {
      fail("frequency outside 1 Hz to 1 THz: " + quotedText(field));
    }
    return kiloHertz;
  }

  Travel readTravel(std::string_view field) const {
    const std::string value = lowered(field);
    if (value == "+" || value == "1") return Travel::up;
    if (value == "-" || value == "-1") return Travel::down;
    if (const std::optional<Travel> travel = travelNamed(value)) return *travel;
    fail("not a direction (up, down, +, -, 1 or -1): " + quotedText(field));
  }

  // Where a comma may be the decimal mark, a point could be a thousands
  // separator ("7.074" for 7074): a file must keep to one mark.
  void noteDecimalMark(char mark, std::string_view field) {
    if (!decimalMark_) {
      decimalMark_ = mark;
      decimalMarkLine_ = lineNumber_;
    } else if (*decimalMark_ != mark) {
      const std::string here = mark == ',' ? "decimal comma" : "decimal point";
      const std::string there = mark == ',' ? "decimal point" : "decimal comma";
      fail(here + " where line " + std::to_string(decimalMarkLine_) + " has a " + there + ": " +
           quotedText(field));
    }
  }

  std::string_view name_;
  std::optional<FrequencyUnit> unitOverride_;
  std::optional<Separator> separator_;
  Layout layout_;
  std::optional<char> decimalMark_;
  int decimalMarkLine_ = 0;
  int lineNumber_ = 0;
  std::string_view line_;
  FieldSplitter fields_;      // of the line, their storage kept from line to line
  std::string decimalPoint_;  // a field of a decimal comma with a point in its place
  std::vector<MeasuredPoint> points_;
  bool plain_ = false;  // whether readPlain may read lines at once
};

}  // namespace

std::optional<FrequencyUnit> frequencyUnitNamed(std::string_view name) {
  const std::string lower = lowered(name);
  if (lower == "hz") return FrequencyUnit::hertz;
  if (lower == "khz") return FrequencyUnit::kiloHertz;
  if (lower == "mhz") return FrequencyUnit::megaHertz;
  return std::nullopt;
}

std::string_view frequencyUnitName(FrequencyUnit unit) {
  switch (unit) {
    case FrequencyUnit::hertz:
      return "Hz";
    case FrequencyUnit::kiloHertz:
      return "kHz";
    case FrequencyUnit::megaHertz:
      return "MHz";
  }
  return "kHz";
}

// Hz divided rather than multiplied by 1e-3, which is inexact: 7074500 Hz is
// 7074.5 kHz exactly.
double inKiloHertz(double value, FrequencyUnit unit) {
  switch (unit) {
    case FrequencyUnit::hertz:
      return value / 1e3;
    case FrequencyUnit::kiloHertz:
      return value;
    case FrequencyUnit::megaHertz:
      return value * 1e3;
  }
  return value;
}

std::optional<double> plainNumber(std::string_view text) {
  if (!shapeOf(text, false)) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<Travel> travelNamed(std::string_view name) {
  const std::string lower = lowered(name);
  if (lower == "up") return Travel::up;
  if (lower == "down") return Travel::down;
  return std::nullopt;
}

std::vector<MeasuredPoint> readPointsFile(ByteSource bytes, std::string_view name,
                                          std::optional<FrequencyUnit> unit) {
  PointsReader reader(name, unit);
  PointsRecords records(std::move(bytes), name);
  // The first records one by one, until the reader knows whether it can
  // read plain lines at once; then runs of whole lines, each read where it
  // stands in the buffer, as a record where it is not plain.
  while (!reader.readsPlain()) {
    const PointsRecord* record = records.next();
    if (!record) return reader.takePoints();
    reader.readRecord(*record);
  }
  while (const std::optional<BoundedLines::LineRun> run = records.takeLines(kRunBytes)) {
    if (run->text.empty()) {
      // A quote at the next line: its record, perhaps of several lines.
      const PointsRecord* record = records.next();
      if (!record) break;
      reader.readRecord(*record);
      continue;
    }
    int number = run->firstNumber;
    for (std::string_view text = run->text; !text.empty(); ++number) {
      const std::size_t end = text.find('\n');
      const std::string_view whole = text.substr(0, end);  // without its LF
      text.remove_prefix(end + 1);
      const std::string_view line = whole.ends_with('\r') ? whole.substr(0, end - 1) : whole;
      if (line.size() <= kLongestLine && reader.readPlain(line, number)) continue;
      if (const PointsRecord* record = records.recordOfLine(whole, number)) {
        reader.readRecord(*record);
      }
    }
  }
  // What is left: a last line without a line end.
  while (const PointsRecord* record = records.next()) reader.readRecord(*record);
  return reader.takePoints();
}

std::vector<MeasuredPoint> readPointsFile(std::string_view text, std::string_view name,
                                          std::optional<FrequencyUnit> unit) {
  return readPointsFile(bytesOf(text), name, unit);
}

}  // namespace tunlin::curve
