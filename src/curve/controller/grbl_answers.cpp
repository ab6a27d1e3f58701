/*
 * Classifies single lines from a GRBL controller and pulls out the few values needed to move one
 * axis. The line's opening characters decide its kind, and only a status report is parsed further,
 * field by field. The two functions at the end read the answers to $G and $#, which the classifier
 * marks merely as feedback, so a caller applies them to the line itself. Nothing is kept between
 * calls, and unreadable text yields an empty result rather than an exception.
 */
#include "curve/controller/grbl_answers.h"

#include <charconv>
#include <cmath>

namespace tunlin::curve {
namespace {

// The first number of "x,y,z"; nothing unless it reads whole and finite.
std::optional<double> firstNumber(std::string_view values) {
  // Without a comma, find gives npos and substr takes the whole text.
  const std::string_view first = values.substr(0, values.find(','));
  double value = 0.0;
  const char* end = first.data() + first.size();
  // The fixed format takes no exponent, and the `at != end` test below refuses trailing text, so
  // "1.5mm" gives nothing rather than 1.5.
  const auto [at, error] = std::from_chars(first.data(), end, value, std::chars_format::fixed);
  if (first.empty() || error != std::errc() || at != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<int> wholeNumber(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || at != end) return std::nullopt;
  return value;
}

// "<State[:N]|MPos:...|...>"; nothing where the state or the position is
// missing, as GRBL always gives both.
std::optional<GrblStatus> readStatus(std::string_view line) {
  // Needs a line of at least two characters, which readGrblAnswer checks first; a shorter one
  // would wrap the length.
  std::string_view body = line.substr(1, line.size() - 2);
  GrblStatus status;
  for (bool first = true;; first = false) {
    const std::size_t bar = body.find('|');
    const std::string_view field = body.substr(0, bar);
    const std::size_t colon = field.find(':');
    const std::string_view name = field.substr(0, colon);
    const std::string_view value =
        colon == std::string_view::npos ? std::string_view() : field.substr(colon + 1);
    if (first) {
      if (name.empty()) return std::nullopt;
      status.state = std::string(name);
      if (colon != std::string_view::npos) status.subState = wholeNumber(value);
    } else if (name == "MPos") {
      status.machineX = firstNumber(value);
    } else if (name == "WPos") {
      status.workX = firstNumber(value);
    } else if (name == "WCO") {
      status.offsetX = firstNumber(value);
    }
    // The last field has no bar after it. Without this break, npos + 1 would wrap to 0, nothing
    // would be removed and the loop would never end.
    if (bar == std::string_view::npos) break;
    body.remove_prefix(bar + 1);
  }
  if (!status.machineX && !status.workX) return std::nullopt;
  return status;
}

}  // namespace

GrblAnswer readGrblAnswer(std::string_view line) {
  GrblAnswer answer;
  using Kind = GrblAnswer::Kind;
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) {
    answer.kind = Kind::blank;
  } else if (line == "ok") {
    answer.kind = Kind::ok;
  } else if (line.starts_with("error:")) {
    answer.kind = Kind::error;
  } else if (line.starts_with("ALARM:")) {
    answer.kind = Kind::alarm;
  } else if (line.starts_with("Grbl")) {
    answer.kind = Kind::banner;
  } else if (line.size() >= 2 && line.front() == '<' && line.back() == '>') {
    // If the report cannot be read, the kind keeps its default, `other`.
    if (std::optional<GrblStatus> status = readStatus(line)) {
      answer.kind = Kind::status;
      answer.status = std::move(*status);
    }
  } else if (line.starts_with('[')) {
    answer.kind = Kind::feedback;
  }
  return answer;
}

std::optional<std::string> activeCoordinateSystem(std::string_view line) {
  if (!line.starts_with("[GC:") || !line.ends_with(']')) return std::nullopt;
  // Drops the four characters of "[GC:" and the closing bracket: "[GC:G0 G54]" leaves "G0 G54".
  std::string_view words = line.substr(4, line.size() - 5);
  while (!words.empty()) {
    const std::size_t blank = words.find(' ');
    const std::string_view word = words.substr(0, blank);
    if (word.size() == 3 && word[0] == 'G' && word[1] == '5' && word[2] >= '4' && word[2] <= '9') {
      return std::string(word);
    }
    if (blank == std::string_view::npos) break;
    words.remove_prefix(blank + 1);
  }
  return std::nullopt;
}

std::optional<double> offsetX(std::string_view line, std::string_view name) {
  // The 3 counts "[", ":" and "]". This size check comes first so that the indexing after it stays
  // inside the line.
  if (line.size() < name.size() + 3 || line[0] != '[' || line.substr(1, name.size()) != name ||
      line[name.size() + 1] != ':' || !line.ends_with(']')) {
    return std::nullopt;
  }
  // For "[G92:1.5,0,0]" and the name "G92" this takes 7 characters from index 5, "1.5,0,0", and so
  // gives 1.5.
  return firstNumber(line.substr(name.size() + 2, line.size() - name.size() - 3));
}

}  // namespace tunlin::curve
