#pragma once

#include <cstdint>

namespace tunlin {

// The fault report of a run that ended before its console stood (too many
// open files for the signal watch, no memory), written on the standard
// output as a redirected run writes it. Returns the exit status.
int reportFaultBeforeTheConsole(std::uint16_t faultNumber);

}  // namespace tunlin
