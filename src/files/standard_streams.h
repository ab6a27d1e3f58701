#pragma once

namespace tunlin {

// Opens /dev/null on each of the standard descriptors 0 to 2 that is closed,
// so that nothing opened later (the signal pipe, a file, a library's socket)
// takes its place and is read or written as a standard stream. A closed
// standard output is opened for reading only: writing to it fails as it
// would have.
void fillClosedStandardStreams();

}  // namespace tunlin
