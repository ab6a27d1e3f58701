#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "curve/input/bounded_lines.h"

namespace tunlin::curve {

struct CurveFileRow {
  double frequencyKHz = 0.0;
  double step = 0.0;
  int line = 0;  // in the file, from 1
};

// A curve file as tunlin writes it: the line "Version 1.07g 1" (of any
// version), the header's first and second step, then one row a step
// position, each line a few value texts (a sign position, digits, one blank
// after) in zones of 14 columns.
struct CurveFileRows {
  std::string name;                // of the file, for messages
  std::int32_t lowestStep = 0;     // the header's first step, where the rows start
  std::int32_t highestStep = 0;    // its second, where the end row stands
  std::vector<CurveFileRow> rows;  // at least one
  // A table tunlin cut at its capacity: the end row lies more than a row
  // spacing beyond the last loop row, and the steps between have no rows.
  bool gapBeforeEndRow = false;
};

// Reads the rows; any line not in that format (also a value no single holds,
// a step beyond the format's seven digits, a line or a file longer than
// either program writes) is a CurveError naming `name`, the line and its
// text. Lines may end in CR LF, as tunlin writes them, or LF. The rows must
// agree with the header: they run from its first step toward its second
// without leaving the range between them, the last row stands at the second
// step, every frequency is above 0 and a step has one frequency (two rows of
// a step at two frequencies are refused, naming both lines; two steps may
// share a frequency); a table whose 16-bit step counter wrapped round is
// refused as such.
CurveFileRows readCurveFile(ByteSource bytes, std::string_view name);
CurveFileRows readCurveFile(std::string_view text, std::string_view name);

}  // namespace tunlin::curve
