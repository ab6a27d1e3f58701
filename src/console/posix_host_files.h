#pragma once

#include "console/host_files.h"

namespace tunlin {

// The file calls of the running program, straight onto POSIX.
class PosixHostFiles final : public HostFiles {
 public:
  OpenResult open(const std::string& path, OpenAccess access) override;
  HostError truncate(int handle) override;
  TransferResult readAt(int handle, std::int64_t offset, std::span<char> into) override;
  TransferResult write(int handle, std::string_view bytes) override;
  HostError close(int handle) override;
  bool isRegularFile(int handle) override;
  DirectoryResult currentDirectory() override;
};

}  // namespace tunlin
