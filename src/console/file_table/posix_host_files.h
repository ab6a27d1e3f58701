#pragma once

#include <map>
#include <utility>

#include "console/file_table/host_files.h"
#include "files/blocking_calls.h"
#include "files/replacing_file.h"

namespace tunlin {

// The file calls of the running program, onto POSIX. Calls that may block
// give up (EINTR) once `giveUp` says the program is to end.
class PosixHostFiles final : public HostFiles {
 public:
  explicit PosixHostFiles(files::GiveUpQuery giveUp = {}) : giveUp_(std::move(giveUp)) {}

  OpenResult open(const std::string& path, OpenAccess access) override;
  TransferResult readAt(int handle, std::int64_t offset, std::span<char> into) override;
  TransferResult write(int handle, std::string_view bytes) override;
  HostError close(int handle) override;
  void discard(int handle) override;
  DirectoryResult currentDirectory() override;
  OpenResult openExisting(const std::string& path) override;
  DirectoryResult programDirectory() override;
  HostError lookUp(const std::string& path) override;

 private:
  files::GiveUpQuery giveUp_;
  // The handles opened as replacements, by their descriptor.
  std::map<int, files::ReplacingFile> replacements_;
};

}  // namespace tunlin
