#pragma once

#include <string_view>

#include "tuning/version.h"

namespace tunlin {

class Console;

inline constexpr std::string_view kTitleText =
    "Step-to-frequency curve of a stepper-tuned LC circuit";

// The title text, 8 blanks and the version text, with a line end.
void printTitleLine(Console& console);
// 80 horizontal box-drawing characters, each its own item, no line end.
void printRuleLine(Console& console);

}  // namespace tunlin
