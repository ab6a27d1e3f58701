#pragma once

#include <string>

#include "tuning/version.h"

// The curve file's bytes as the tests expect them, spelled out rather than
// made by the writer. Header only, so that the end-to-end tests can use it
// too.
namespace tunlin::testing {

// The first line with its line end: this build's version between "Version "
// and the format's " 1".
inline std::string curveFileHeaderLine() {
  return "Version " + std::string(kVersionNumber) + " 1\r\n";
}

// The curve file of the built-in parameters. Each number is its value text
// (a sign blank, the digits) and one blank; the second of a line starts in
// the next print zone, at column 15.
inline std::string defaultCurveFile() {
  return curveFileHeaderLine() +
         " 0             545 \r\n"
         " 3304          0 \r\n"
         " 3416          50 \r\n"
         " 3541          100 \r\n"
         " 3680          150 \r\n"
         " 3837          200 \r\n"
         " 4017          250 \r\n"
         " 4224          300 \r\n"
         " 4466          350 \r\n"
         " 4756          400 \r\n"
         " 5111          450 \r\n"
         " 5559          500 \r\n"
         " 6083          545 \r\n";
}

// 7000 to 7300 kHz over the steps 0 to 3000, as tunlin writes it: a curve
// where a step names its frequency (step 1005 is 7100.5 kHz).
inline std::string linearCurveFile() {
  return curveFileHeaderLine() +
         " 0             3000 \r\n"
         " 7000          0 \r\n"
         " 7300          3000 \r\n";
}

}  // namespace tunlin::testing
