#pragma once

#include <cstdio>
#include <string_view>

namespace tunlin::curve {

// Writes bytes to a stream and checks that they went out; a stream that
// takes no more is a CurveError naming it.
void writeStream(std::FILE* stream, std::string_view bytes, std::string_view name);

// Writes a whole output file: standard output for "-", else a file that is
// replaced whole or not at all, as tunlin replaces its curve file.
void writeOutputFile(std::string_view name, std::string_view bytes);

}  // namespace tunlin::curve
