#pragma once

#include <string_view>

namespace tunlin {

// Writes all of the bytes with as few write calls as the descriptor allows
// (one, unless it takes them in parts). False once it takes no more (a
// terminal that went away, a closed pipe); the rest is then lost.
bool writeAll(int fd, std::string_view bytes);
// The same, but once an end signal is recorded the rest is dropped (and the
// write counts as done), so that a stalled output cannot hold up the end.
bool writeUnlessEnding(int fd, std::string_view bytes);
// writeUnlessEnding with the host error that stopped it, 0 when it counts as
// done; a descriptor that takes nothing without an error is ENOSPC.
int writeErrorUnlessEnding(int fd, std::string_view bytes);

}  // namespace tunlin
