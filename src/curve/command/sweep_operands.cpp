#include "curve/command/sweep_operands.h"

#include <algorithm>
#include <string_view>

#include "curve/command/command_line.h"
#include "curve/input/message_text.h"
#include "tuning/curve_file_format.h"

namespace tunlin::curve {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Digits as a step, when they are one: more than the curve file's seven
// digits after leading zeros are none.
std::optional<std::int32_t> stepOfDigits(std::string_view digits, bool negative) {
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.size() > 7) return std::nullopt;
  std::int32_t value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  if (value > kCurveFileLargestStep) return std::nullopt;
  return negative ? -value : value;
}

// "1250", "-5", "+0007": a whole number within the curve file's steps.
std::optional<std::int32_t> stepOfText(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) return std::nullopt;
  return stepOfDigits(text, negative);
}

// The last run of digits in the base name without its extension, if any.
std::optional<std::string_view> digitsOfName(std::string_view file) {
  std::string_view base = file.substr(file.rfind('/') + 1);
  const std::size_t dot = base.rfind('.');
  if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
  const auto last = std::find_if(base.rbegin(), base.rend(), isDigit);
  if (last == base.rend()) return std::nullopt;
  const auto first = std::find_if_not(last, base.rend(), isDigit);
  return base.substr(static_cast<std::size_t>(base.rend() - first),
                     static_cast<std::size_t>(first - last));
}

}  // namespace

std::vector<SweepOperand> sweepOperands(std::span<const std::string> operands) {
  std::vector<SweepOperand> sweeps;
  bool anyStep = false;
  for (const std::string& operand : operands) {
    const std::size_t equals = operand.find('=');
    if (equals != std::string::npos) {
      if (const std::optional<std::int32_t> step = stepOfText(operand.substr(0, equals))) {
        if (equals + 1 == operand.size()) throw UsageError(quotedText(operand) + " names no file");
        sweeps.push_back({step, operand.substr(equals + 1)});
        anyStep = true;
        continue;
      }
    }
    SweepOperand sweep{std::nullopt, operand};
    if (const std::optional<std::string_view> digits = digitsOfName(operand)) {
      sweep.step = stepOfDigits(*digits, false);
      if (!sweep.step) {
        throw UsageError(quotedText(operand) + ": the step " + std::string(*digits) +
                         " in its name lies outside " + stepRangeText() +
                         "; give the step as STEP=FILE");
      }
      anyStep = true;
    }
    sweeps.push_back(std::move(sweep));
  }
  if (!anyStep) return sweeps;
  for (const SweepOperand& sweep : sweeps) {
    if (!sweep.step) {
      throw UsageError(quotedText(sweep.file) +
                       " holds no step in its name; give the step as STEP=FILE");
    }
  }
  return sweeps;
}

}  // namespace tunlin::curve
