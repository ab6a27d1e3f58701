#pragma once

#include <string>
#include <string_view>

namespace tunlin::curve {

// Text from anywhere (a file name, a model's name) made fit for XML character
// data and attribute values: valid UTF-8, each ill-formed sequence replaced
// by U+FFFD as Unicode recommends (one for each maximal part of a sequence),
// the characters XML does not allow (control bytes, U+FFFE, U+FFFF) as
// blanks or U+FFFD, and & < > " escaped.
std::string xmlText(std::string_view text);

}  // namespace tunlin::curve
