#pragma once

namespace tunlin {

// Opens /dev/null on each of the standard descriptors 0 to 2 that is closed,
// so that nothing opened later (the signal pipe, a file, a library's socket)
// takes its place and is read or written as a standard stream. A closed
// standard output is opened for reading only: writing to it fails as it
// would have. A program that links this unit runs it from its
// .preinit_array, before any library's constructor; calling it again does no
// harm.
void fillClosedStandardStreams();

struct ClosedStandardStreams {
  bool input = false;
  bool output = false;
  bool error = false;
};

// The standard descriptors that were closed when the program started.
ClosedStandardStreams standardStreamsClosedAtStart();

}  // namespace tunlin
