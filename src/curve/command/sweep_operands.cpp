#include "curve/command/sweep_operands.h"

#include <algorithm>
#include <filesystem>

#include "curve/command/command_line.h"
#include "curve/input/ascii_text.h"
#include "curve/input/curve_error.h"
#include "curve/input/message_text.h"

namespace tunlin::curve {
namespace {

// The name without its directory and its extension.
std::string_view stemOf(std::string_view file) {
  std::string_view base = file.substr(file.rfind('/') + 1);
  const std::size_t dot = base.rfind('.');
  if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
  return base;
}

// How two names of one file compare: "./a.s1p" and "a.s1p" are one.
std::string plainPath(std::string_view file) {
  if (file == "-") return "-";
  return std::filesystem::path(file).lexically_normal().string();
}

std::string noStepMessage(std::string_view file) {
  return quotedText(file) +
         " says no step: give it as STEP=FILE, in a step map (--steps MAP.csv, lines of "
         "step,file), or in the file's name (1250.s1p, step1250.s1p); the last digits of a name "
         "no longer count";
}

}  // namespace

std::optional<std::int32_t> stepOfName(std::string_view file) {
  std::string_view stem = stemOf(file);
  if (stem.size() > 4) {
    if (lowered(stem.substr(0, 4)) == "step") {
      stem.remove_prefix(4);
      if (stem.front() == '-' || stem.front() == '_') stem.remove_prefix(1);
    }
  }
  if (stem.empty() || !std::all_of(stem.begin(), stem.end(), isDigit)) return std::nullopt;
  return stepOfText(stem);
}

std::string fileBesideMap(std::string_view mapName, std::string_view file) {
  const std::filesystem::path path(file);
  if (mapName == "-" || path.is_absolute()) return std::string(file);
  const std::filesystem::path directory = std::filesystem::path(mapName).parent_path();
  return directory.empty() ? std::string(file) : (directory / path).string();
}

std::vector<SweepOperand> sweepOperands(std::span<const std::string> operands,
                                        std::span<const StepMapEntry> map,
                                        std::string_view mapName) {
  std::vector<SweepOperand> sweeps;
  // Each file's plain path and where it was given: a map's line, or 0.
  std::vector<std::pair<std::string, int>> given;
  const auto earlier = [&given](const std::string& plain) {
    return std::find_if(given.begin(), given.end(),
                        [&plain](const auto& entry) { return entry.first == plain; });
  };
  for (const StepMapEntry& entry : map) {
    SweepOperand sweep{entry.step, fileBesideMap(mapName, entry.file)};
    const std::string plain = plainPath(sweep.file);
    if (const auto before = earlier(plain); before != given.end()) {
      throw CurveError(linePrefix(mapName, entry.line) + quotedText(entry.file) +
                       " is given twice: line " + std::to_string(before->second) + " names it too");
    }
    given.emplace_back(plain, entry.line);
    sweeps.push_back(std::move(sweep));
  }
  for (const std::string& operand : operands) {
    SweepOperand sweep;
    const std::size_t equals = operand.find('=');
    const std::optional<std::int32_t> stated =
        equals == std::string::npos ? std::nullopt : stepOfText(operand.substr(0, equals));
    if (stated) {
      if (equals + 1 == operand.size()) throw UsageError(quotedText(operand) + " names no file");
      sweep = {*stated, operand.substr(equals + 1)};
    } else if (const std::optional<std::int32_t> named = stepOfName(operand)) {
      sweep = {*named, operand};
    } else {
      throw UsageError(noStepMessage(operand));
    }
    const std::string plain = plainPath(sweep.file);
    if (const auto before = earlier(plain); before != given.end()) {
      throw UsageError(quotedText(sweep.file) + " is given twice" +
                       (before->second > 0 ? ": " + std::string(mapName) + " names it on line " +
                                                 std::to_string(before->second)
                                           : std::string()));
    }
    given.emplace_back(plain, 0);
    sweeps.push_back(std::move(sweep));
  }
  return sweeps;
}

}  // namespace tunlin::curve
