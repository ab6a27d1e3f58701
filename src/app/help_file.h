#pragma once

#include <cstdint>
#include <string_view>

namespace tunlin {

class FileTable;

inline constexpr std::string_view kHelpFileName = "varcos.txt";

// Where the installed help text lies, relative to the program's directory
// ("../share/tunlin/varcos.txt" for bin/tunlin).
std::string_view installedHelpFileName();

// Opens the help text in byte mode: varcos.txt in the current directory when
// anything stands under that name (a user's own text, even an empty one,
// comes before the installed copy); else the copy installed with the
// program, for reading only; else varcos.txt in the current directory, which
// the byte-mode open creates empty, so that the viewer shows an empty text
// rather than a fault.
void openHelpFile(FileTable& files, std::int16_t fileNumber);

}  // namespace tunlin
