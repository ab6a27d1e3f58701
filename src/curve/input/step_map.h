#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "curve/input/bounded_lines.h"

namespace tunlin::curve {

// A whole number within the curve file's steps: "1250", "-5", "+0007".
std::optional<std::int32_t> stepOfText(std::string_view text);

// One record of a step map: the step a sweep was taken at and its file, as
// the map gives it.
struct StepMapEntry {
  std::int32_t step = 0;
  std::string file;
  int line = 0;  // in the map, from 1
};

// The header's names of the map's two columns.
inline constexpr std::string_view kStepMapStepColumn = "step";
inline constexpr std::string_view kStepMapFileColumn = "file";

// Reads a step map: a table of two fields a record, a step and a sweep's
// file, under an optional header line naming the columns step and file (in
// either order, any case). Separators, comments and quoted fields are a
// points file's (points_fields), so that a file's name may hold a comma or a
// blank in quotes. A record of other than two fields, a step that is no
// whole number within the curve file's steps, an empty file, and a map
// without any record are CurveErrors naming `name` (and the line).
std::vector<StepMapEntry> readStepMap(ByteSource bytes, std::string_view name);
std::vector<StepMapEntry> readStepMap(std::string_view text, std::string_view name);

}  // namespace tunlin::curve
