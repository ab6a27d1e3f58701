#include "support/pipe_ends.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace tunlin::testing {
namespace {

// Runs `action` with `descriptor` non-blocking, then restores its flags.
template <typename Action>
void withoutBlocking(int descriptor, Action&& action) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
  action();
  ::fcntl(descriptor, F_SETFL, flags);
}

}  // namespace

PipeEnds::PipeEnds() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  readEnd = ends[0];
  writeEnd = ends[1];
}

PipeEnds::~PipeEnds() {
  closeReadEnd();
  closeWriteEnd();
}

void PipeEnds::closeReadEnd() {
  if (readEnd >= 0) ::close(readEnd);
  readEnd = -1;
}

void PipeEnds::closeWriteEnd() {
  if (writeEnd >= 0) ::close(writeEnd);
  writeEnd = -1;
}

std::string PipeEnds::drain() const {
  std::string bytes;
  withoutBlocking(readEnd, [&] {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(readEnd, buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  });
  return bytes;
}

void PipeEnds::fill() const {
  withoutBlocking(writeEnd, [&] {
    // Blocks first, then single bytes for what a block no longer fits.
    const std::string block(4096, 'x');
    while (::write(writeEnd, block.data(), block.size()) > 0) {
    }
    while (::write(writeEnd, "x", 1) > 0) {
    }
  });
}

}  // namespace tunlin::testing
