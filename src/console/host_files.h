#pragma once

namespace tunlin {

// The operating system's file calls, each returning the host error.
class HostFiles {
 public:
  virtual ~HostFiles() = default;
};

}  // namespace tunlin
