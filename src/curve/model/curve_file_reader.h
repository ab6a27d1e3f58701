#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tunlin::curve {

struct CurveFileRow {
  double frequencyKHz = 0.0;
  double step = 0.0;
  int line = 0;  // in the file, from 1
};

// A curve file as tunlin writes it: the line "Version 1.07g 1" (of any
// version), the lowest
// and the highest step, then one row a step position, each line a few value
// texts (a sign position, digits, one blank after) in zones of 14 columns.
struct CurveFileRows {
  std::string name;  // of the file, for messages
  std::int32_t lowestStep = 0;
  std::int32_t highestStep = 0;
  std::vector<CurveFileRow> rows;  // at least one
};

// Reads the rows; any line not in that format (also a value no single holds,
// a step beyond the format's seven digits) is a CurveError naming `name`, the line
// and its text. Lines may end in CR LF, as tunlin writes them, or LF.
CurveFileRows readCurveFile(std::string_view text, std::string_view name);

}  // namespace tunlin::curve
