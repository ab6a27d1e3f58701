#pragma once

#include <string>

namespace tunlin::testing {

// Both ends of a pipe (close-on-exec), closed when it goes unless closed
// before.
struct PipeEnds {
  PipeEnds();
  ~PipeEnds();
  PipeEnds(const PipeEnds&) = delete;
  PipeEnds& operator=(const PipeEnds&) = delete;
  void closeReadEnd();
  void closeWriteEnd();
  // What has been written so far, without waiting.
  std::string drain() const;
  // Fills the pipe, so that the next write waits for a reader.
  void fill() const;

  int readEnd = -1;
  int writeEnd = -1;
};

}  // namespace tunlin::testing
