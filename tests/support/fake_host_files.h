#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/file_table/host_files.h"

namespace tunlin::testing {

// An in-memory file system behind the host file calls. Failures are planned
// per kind of call: each planned failure is taken by the next call of its
// kind, and several planned for one kind are taken in order. A replacement
// holds its bytes apart until its close puts them under the name; a device
// under the name is written in place.
class FakeHostFiles : public HostFiles {
 public:
  explicit FakeHostFiles(std::string currentDirectory = "/ham");

  // Names are relative to the current directory unless they begin with "/".
  std::string pathOf(std::string_view name) const;
  void addFile(std::string_view name, std::string_view bytes);
  // Opens for writing are refused (EACCES), as for a file without write rights.
  void addReadOnlyFile(std::string_view name, std::string_view bytes);
  void addDirectory(std::string_view name);
  // Not a regular file: a replacement of it is written in place, and every
  // write fails with ENOSPC, as /dev/full.
  void addFullDevice(std::string_view name);
  bool exists(std::string_view name) const;
  // The bytes of a regular file; empty for anything else.
  std::string contents(std::string_view name) const;
  std::size_t openHandles() const { return handles_.size(); }

  // Taken by either open, the one that creates and the one of an existing file.
  void failNextOpen(HostError error) { openFailures_.push_back(error); }
  void failNextRead(HostError error) { readFailures_.push_back(error); }
  // The next write writes `bytesWritten` bytes and then reports `error`;
  // error 0 makes it a plain short write.
  void failNextWrite(HostError error, std::size_t bytesWritten = 0) {
    writeFailures_.push_back({bytesWritten, error});
  }
  void shortNextWrite(std::size_t bytesWritten) { failNextWrite(0, bytesWritten); }
  // At a replacement's close, the replacement is dropped.
  void failNextClose(HostError error) { closeFailures_.push_back(error); }
  void failNextCurrentDirectory(HostError error) { directoryFailures_.push_back(error); }
  // The directory the program's file lies in; an error when it cannot be told.
  void setProgramDirectory(std::string path, HostError error = 0) {
    programDirectory_ = {std::move(path), error};
  }

  OpenResult open(const std::string& path, OpenAccess access) override;
  TransferResult readAt(int handle, std::int64_t offset, std::span<char> into) override;
  TransferResult write(int handle, std::string_view bytes) override;
  HostError close(int handle) override;
  void discard(int handle) override;
  DirectoryResult currentDirectory() override;
  OpenResult openExisting(const std::string& path) override;
  DirectoryResult programDirectory() override { return programDirectory_; }
  HostError lookUp(const std::string& path) override;

  // What was asked of the host, in order.
  std::vector<OpenAccess> opens;
  std::vector<std::string> existingOpens;
  std::vector<std::size_t> writeSizes;
  int reads = 0;
  int commits = 0;  // replacements put in place
  int discards = 0;

 private:
  enum class Kind { regularFile, directory, fullDevice };
  struct Node {
    Kind kind = Kind::regularFile;
    std::string bytes;
    bool readOnly = false;
  };
  struct Handle {
    std::string path;
    OpenAccess access = OpenAccess::readOnly;
    std::size_t position = 0;
    bool replacing = false;
    std::string replacement;  // the bytes of a replacement
  };

  const Handle* handleOf(int handle) const;
  Node& nodeOf(const Handle& handle) { return nodes_.at(handle.path); }

  std::string currentDirectory_;
  DirectoryResult programDirectory_{"/opt/tunlin/bin", 0};
  std::map<std::string, Node> nodes_;
  std::map<int, Handle> handles_;
  int nextHandle_ = 3;
  std::deque<HostError> openFailures_;
  std::deque<HostError> readFailures_;
  std::deque<TransferResult> writeFailures_;
  std::deque<HostError> closeFailures_;
  std::deque<HostError> directoryFailures_;
};

}  // namespace tunlin::testing
