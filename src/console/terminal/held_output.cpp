#include "console/terminal/held_output.h"

#include "console/terminal/descriptor_writes.h"

namespace tunlin {

int HeldOutput::writeOut() {
  if (bytes_.empty()) return 0;
  const int error = writeErrorUnlessEnding(fd_, bytes_);
  bytes_.clear();
  return error;
}

}  // namespace tunlin
