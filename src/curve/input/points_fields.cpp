#include "curve/input/points_fields.h"

#include <algorithm>

#include "curve/input/ascii_text.h"
#include "curve/input/curve_error.h"
#include "curve/input/message_text.h"

namespace tunlin::curve {
namespace {

// A quote opens a quoted field only where a field can start, so that a quote
// inside a word (5" for inches) stays a character.
bool opensQuote(std::string_view text, std::size_t i) {
  if (text[i] != '"') return false;
  if (i == 0) return true;
  const char before = text[i - 1];
  return before == ',' || before == ';' || before == '\n' || isBlank(before);
}

// After an opening quote at `i`: the index of its closing quote, or npos.
std::size_t closingQuote(std::string_view text, std::size_t i) {
  for (++i; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    if (i + 1 < text.size() && text[i + 1] == '"') {
      ++i;
    } else {
      return i;
    }
  }
  return std::string_view::npos;
}

// The first of two bytes from `from`, or the text's size: find_first_of
// searches its set anew at each byte.
std::size_t findEither(std::string_view text, char a, char b, std::size_t from) {
  for (; from < text.size(); ++from) {
    if (text[from] == a || text[from] == b) return from;
  }
  return text.size();
}

// A field's value as it is built: blanks at its ends outside quotes are not
// part of it.
class FieldValue {
 public:
  void plain(char c) {
    if (isBlank(c) && !started_) return;
    started_ = true;
    value_ += c;
    if (!isBlank(c)) kept_ = value_.size();
  }
  // The text between a quote and its closing quote, "" read as one quote.
  void quoted(std::string_view inside) {
    started_ = true;
    quoted_ = true;
    for (std::size_t i = 0; i < inside.size(); ++i) {
      value_ += inside[i];
      if (inside[i] == '"') ++i;
    }
    kept_ = value_.size();
  }
  bool started() const { return started_; }
  PointsField take() {
    value_.resize(kept_);
    PointsField field{std::move(value_), quoted_};
    *this = FieldValue();
    return field;
  }

 private:
  std::string value_;
  std::size_t kept_ = 0;
  bool started_ = false;
  bool quoted_ = false;
};

// The fields of a record without quotes, each passed to `add`: the
// stretches between separators, blanks trimmed.
template <typename Add>
void unquotedFields(std::string_view record, Separator separator, Add add) {
  if (separator == Separator::comma || separator == Separator::semicolon) {
    const char mark = separator == Separator::comma ? ',' : ';';
    for (std::size_t start = 0;;) {
      const std::size_t end = std::min(record.find(mark, start), record.size());
      add(trimmed(record.substr(start, end - start)));
      if (end == record.size()) break;
      start = end + 1;
    }
    return;
  }
  for (std::size_t start = 0; start < record.size();) {
    const std::size_t end = findEither(record, ' ', '\t', start);
    if (end > start) add(record.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

PointsRecords::PointsRecords(ByteSource bytes, std::string_view name)
    : lines_(std::move(bytes), name), name_(name) {}

void PointsRecords::fail(int line, const std::string& what) const {
  throw CurveError(linePrefix(name_, line) + what);
}

const PointsRecord* PointsRecords::recordOf(const TextLine& first) {
  std::string& text = record_.text;
  std::string_view start = first.text;
  if (first.number == 1 && start.starts_with(kByteOrderMark)) {
    start.remove_prefix(kByteOrderMark.size());
  }
  record_.line = first.number;
  // Only a comment mark or a quote changes the record: the bytes between
  // them are passed over whole, and a line without an opening quote is
  // taken as it stands, up to its comment.
  std::size_t i = findEither(start, '#', '"', 0);
  while (i < start.size() && start[i] == '"' && !opensQuote(start, i)) {
    i = findEither(start, '#', '"', i + 1);
  }
  if (i == start.size() || start[i] == '#') {
    const std::string_view content = trimmed(start.substr(0, i));
    if (content.empty()) return nullptr;
    text.assign(content);
    return &record_;
  }
  text.assign(start);
  std::string_view ending = first.ending;
  std::size_t contentEnd = std::string::npos;
  for (; i < text.size(); i = findEither(text, '#', '"', i + 1)) {
    if (text[i] == '#') {
      contentEnd = i;
      break;
    }
    if (!opensQuote(text, i)) continue;
    const int quoteLine =
        record_.line + static_cast<int>(std::count(
                           text.begin(), text.begin() + static_cast<std::ptrdiff_t>(i), '\n'));
    std::size_t closing = closingQuote(text, i);
    // The quoted field goes on over the line end: the next line joins it.
    while (closing == std::string::npos) {
      text += ending;
      const std::optional<TextLine> more = lines_.next();
      if (!more)
        fail(quoteLine, "a quote is never closed: " + quotedText(std::string_view(text).substr(i)));
      text += more->text;
      ending = more->ending;
      if (text.size() > kLongestLine) {
        fail(quoteLine, "a quoted field carries its line past " + std::to_string(kLongestLine) +
                            " bytes: " + quotedText(std::string_view(text).substr(i)));
      }
      closing = closingQuote(text, i);
    }
    i = closing;
  }
  text.resize(std::min(contentEnd, text.size()));
  const std::string_view content = trimmed(text);
  if (content.empty()) return nullptr;
  const auto from = static_cast<std::size_t>(content.data() - text.data());
  text.erase(from + content.size());
  text.erase(0, from);
  return &record_;
}

std::vector<PointsRecord> pointsRecords(std::string_view text, std::string_view name) {
  std::vector<PointsRecord> records;
  PointsRecords reader(bytesOf(text), name);
  while (const PointsRecord* record = reader.next()) records.push_back(*record);
  return records;
}

Separator separatorOf(std::string_view record) {
  bool semicolon = false;
  bool tab = false;
  bool comma = false;
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (opensQuote(record, i)) {
      i = std::min(closingQuote(record, i), record.size());
      continue;
    }
    semicolon = semicolon || record[i] == ';';
    tab = tab || record[i] == '\t';
    comma = comma || record[i] == ',';
  }
  if (semicolon) return Separator::semicolon;
  if (tab) return Separator::tab;
  if (comma) return Separator::comma;
  return Separator::blanks;
}

void recordFields(std::string_view record, Separator separator, std::vector<PointsField>& fields) {
  if (record.find('"') == std::string_view::npos) {
    // Taken whole, into the fields' own storage.
    std::size_t count = 0;
    unquotedFields(record, separator, [&](std::string_view value) {
      if (count == fields.size()) fields.emplace_back();
      fields[count].value.assign(value);
      fields[count].quoted = false;
      ++count;
    });
    fields.resize(count);
    return;
  }
  const bool marked = separator == Separator::comma || separator == Separator::semicolon;
  const char mark = separator == Separator::comma ? ',' : ';';
  fields.clear();
  FieldValue field;
  for (std::size_t i = 0; i < record.size(); ++i) {
    const char c = record[i];
    if (opensQuote(record, i)) {
      const std::size_t closing = std::min(closingQuote(record, i), record.size());
      field.quoted(record.substr(i + 1, closing - i - 1));
      i = closing;
    } else if (marked && c == mark) {
      fields.push_back(field.take());
    } else if (!marked && isBlank(c)) {
      if (field.started()) fields.push_back(field.take());
    } else {
      field.plain(c);
    }
  }
  if (marked || field.started()) fields.push_back(field.take());
}

std::span<const FieldView> FieldSplitter::split(std::string_view record, Separator separator) {
  views_.clear();
  if (record.find('"') == std::string_view::npos) {
    unquotedFields(record, separator, [this](std::string_view value) {
      views_.push_back({value, false});
    });
    return views_;
  }
  recordFields(record, separator, unquoted_);
  for (const PointsField& field : unquoted_) views_.push_back({field.value, field.quoted});
  return views_;
}

std::vector<PointsField> recordFields(std::string_view record, Separator separator) {
  std::vector<PointsField> fields;
  recordFields(record, separator, fields);
  return fields;
}

std::vector<std::string> splitFields(std::string_view record, Separator separator) {
  std::vector<std::string> values;
  for (PointsField& field : recordFields(record, separator))
    values.push_back(std::move(field.value));
  return values;
}

std::string pointsField(std::string_view value) {
  const bool quoted = value.find_first_of(",\"\r\n#") != std::string_view::npos ||
                      (!value.empty() && (isBlank(value.front()) || isBlank(value.back())));
  if (!quoted) return std::string(value);
  std::string field = "\"";
  for (const char c : value) {
    field += c;
    if (c == '"') field += '"';
  }
  field += '"';
  return field;
}

}  // namespace tunlin::curve
