#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace tunlin::files {

// Asked before every try of a call that may block, so also after a signal
// interrupted one: true once the program is to end, and the call gives up
// with EINTR instead of waiting on. An empty query never gives up.
using GiveUpQuery = std::function<bool()>;

// An errno value; 0 for success.
using Error = int;

struct OpenedDescriptor {
  int fd = -1;
  Error error = 0;
};

// Bytes moved. Fewer than asked with error 0 is the end of the file (read)
// or a write the host cut short.
struct Transferred {
  std::size_t bytes = 0;
  Error error = 0;
};

// openat(2) with O_NONBLOCK, which the descriptor keeps, so that no open
// waits for a peer: a FIFO opened for writing before it has a reader is
// tried again every 100 ms until one comes or the query gives up.
OpenedDescriptor openGivingUp(int directoryFd, const char* path, int flags, mode_t mode,
                              const GiveUpQuery& giveUp);

// Writes all bytes at the write position; a descriptor that takes nothing for
// now is waited for in steps of 100 ms.
Transferred writeGivingUp(int fd, std::string_view bytes, const GiveUpQuery& giveUp);

// Reads up to into.size() bytes from `offset`, as many as the file holds.
Transferred readAtGivingUp(int fd, std::int64_t offset, std::span<char> into,
                           const GiveUpQuery& giveUp);

// fsync(2).
Error syncGivingUp(int fd, const GiveUpQuery& giveUp);

// close(2), which on Linux releases the descriptor even when it is
// interrupted, so EINTR counts as done and is never retried.
Error closeDescriptor(int fd);

}  // namespace tunlin::files
