#include "curve/command/step_format.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "curve/command/usage_error.h"
#include "curve/input/message_text.h"

namespace tunlin::curve {
namespace {

struct FieldName {
  std::string_view name;
  StepField field;
};

constexpr std::array<FieldName, 3> kFieldNames{{
    {"{step}", StepField::step},
    {"{khz}", StepField::khz},
    {"{error}", StepField::error},
}};

std::optional<StepField> fieldNamed(std::string_view name) {
  for (const FieldName& entry : kFieldNames) {
    if (entry.name == name) return entry.field;
  }
  return std::nullopt;
}

std::string figureText(StepField field, const StepFigures& figures) {
  switch (field) {
    case StepField::step:
      return std::to_string(figures.step);
    case StepField::khz:
      return fixedText(figures.kHz, 3);
    case StepField::error:
      // Whole steps, rounded up: a controller is sent whole steps, and the
      // uncertainty is a bound.
      if (figures.errorUnknown) return "?";
      return figures.errorSteps ? fixedText(std::ceil(*figures.errorSteps), 0) : "";
  }
  return "";
}

}  // namespace

StepFormat::StepFormat() : pieces_{{"", StepField::step}} {}

StepFormat StepFormat::parse(std::string_view text, std::string_view option) {
  StepFormat format;
  format.pieces_.clear();
  Piece piece;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool doubled = i + 1 < text.size() && text[i + 1] == c;
    if ((c == '{' || c == '}') && doubled) {
      piece.text += c;
      ++i;
    } else if (c == '}') {
      throw UsageError(std::string(option) + " has a '}' without its '{'; }} is a brace");
    } else if (c == '{') {
      const std::size_t close = text.find('}', i);
      if (close == std::string_view::npos) {
        throw UsageError(std::string(option) + " has a '{' without its '}'; {{ is a brace");
      }
      const std::string_view name = text.substr(i, close - i + 1);
      const std::optional<StepField> field = fieldNamed(name);
      if (!field) {
        throw UsageError(std::string(option) + " has " + quotedText(name) +
                         ": the fields are {step}, {khz} and {error}");
      }
      piece.field = field;
      format.pieces_.push_back(std::move(piece));
      piece = Piece();
      i = close;
    } else {
      piece.text += c;
    }
  }
  format.pieces_.push_back(std::move(piece));
  return format;
}

bool StepFormat::shows(StepField field) const {
  return std::any_of(pieces_.begin(), pieces_.end(),
                     [field](const Piece& piece) { return piece.field == field; });
}

std::string StepFormat::line(const StepFigures& figures) const {
  std::string line;
  for (const Piece& piece : pieces_) {
    line += piece.text;
    if (piece.field) line += figureText(*piece.field, figures);
  }
  line += '\n';
  return line;
}

}  // namespace tunlin::curve
