#pragma once

#include <string>
#include <string_view>

namespace tunlin::curve {

// The whole text of a file, or of standard input for "-"; a file that cannot
// be read is a CurveError naming it and the reason.
std::string readInputText(std::string_view name);

// How a file is named in messages: "standard input" for "-".
std::string displayName(std::string_view name);

}  // namespace tunlin::curve
