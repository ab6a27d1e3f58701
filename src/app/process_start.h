#pragma once

#include <cstdint>

namespace tunlin {

// Opens /dev/null on each of the standard descriptors 0 to 2 that is closed,
// so that nothing opened later (the signal pipe, a file) takes its place and
// is read or written as a standard stream. A closed standard output is
// opened for reading only: writing to it fails as it would have.
void fillClosedStandardStreams();

// The fault report of a run that ended before its console stood (too many
// open files for the signal watch, no memory), written on the standard
// output as a redirected run writes it. Returns the exit status.
int reportFaultBeforeTheConsole(std::uint16_t faultNumber);

}  // namespace tunlin
