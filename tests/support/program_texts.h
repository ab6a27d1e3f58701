#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tuning/version.h"

// The program's own screen texts that several tests compare against, in code
// page 437 bytes. Header only, so that the end-to-end tests can use it too.
namespace tunlin::testing {

inline const std::string kRuleLine(80, '\xC4');

// A fault's report as the screen and a redirected standard output take it:
// the message in code page 437, CR LF line ends.
inline std::string reportOnOutput(std::string_view message, std::string_view location) {
  return "\r\n" + std::string(message) + " in Modul TUNLIN   an Adresse " + std::string(location) +
         "\r\n";
}
inline const std::string kTitleLine =
    "Step-to-frequency curve of a stepper-tuned LC circuit        " + std::string(kVersionText);

// The summary of the default parameters, row by row, without trailing blanks:
// what the screen shows from row 1 on.
inline std::vector<std::string> defaultSummaryRows() {
  return {
      kTitleLine,
      kRuleLine,
      "Filename: 80loop1.txt",
      "pi= 3.141592653589793",
      "Input Steps low 0",
      "Low Freq= 3304 kHz",
      "Input Steps high 545",
      "High Freq= 6083 kHz",
      "Input Cmax= 120 pF",
      "Steps between calculations 50",
      "Cmin= 35.4018279329482 pF",
      "Delta C= .1552260037927556 pF",
      "L= 19.3 uH",
      kRuleLine,
      "Push a button to generate file 80loop1.txt.",
      kRuleLine,
  };
}

// The same summary on a redirected standard output: a number item keeps its
// trailing blank there, and each line ends in CR LF, but the rule lines,
// which fill the row, get none.
inline std::string redirectedDefaultSummary() {
  return kTitleLine + "\r\n" + kRuleLine +
         "\r\nFilename: 80loop1.txt\r\n"
         "pi= 3.141592653589793 \r\n"
         "Input Steps low 0 \r\n"
         "Low Freq= 3304 kHz\r\n"
         "Input Steps high 545 \r\n"
         "High Freq= 6083 kHz\r\n"
         "Input Cmax= 120 pF\r\n"
         "Steps between calculations 50 \r\n"
         "Cmin= 35.4018279329482 pF\r\n"
         "Delta C= .1552260037927556 pF\r\n"
         "L= 19.3 uH\r\n" +
         kRuleLine + "\r\nPush a button to generate file 80loop1.txt.\r\n" + kRuleLine;
}

}  // namespace tunlin::testing
