#pragma once

namespace tunlin {

// How a file of the file table is opened: written as a replacement, or read
// by bytes.
enum class FileMode { output, byteMode };

}  // namespace tunlin
