#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tunlin {

// How a file is opened. Every open creates the file empty when it does not
// exist and never empties an existing one.
enum class OpenAccess { writeOnly, readWrite, readOnly };

// A host error is an errno value; 0 means success.
using HostError = int;

struct OpenResult {
  int handle = -1;
  HostError error = 0;
};

// Bytes moved by a read or a write. Fewer bytes than asked with error 0 is the
// end of the file (read) or a write the host cut short.
struct TransferResult {
  std::size_t bytes = 0;
  HostError error = 0;
};

struct DirectoryResult {
  std::string path;
  HostError error = 0;
};

// The operating system's file calls that the file table needs. None of them
// throws: each hands back the host error, which the file table turns into a
// fault.
class HostFiles {
 public:
  virtual ~HostFiles() = default;

  virtual OpenResult open(const std::string& path, OpenAccess access) = 0;
  // Cuts the file to length 0; the write position stays where it is.
  virtual HostError truncate(int handle) = 0;
  // Reads up to into.size() bytes from `offset`, as many as the file holds.
  virtual TransferResult readAt(int handle, std::int64_t offset, std::span<char> into) = 0;
  // Writes all bytes at the write position, which moves on past them.
  virtual TransferResult write(int handle, std::string_view bytes) = 0;
  // The handle is gone afterwards, also when an error is reported.
  virtual HostError close(int handle) = 0;
  // Whether the handle names a regular file (not a device, pipe or directory).
  virtual bool isRegularFile(int handle) = 0;
  virtual DirectoryResult currentDirectory() = 0;
};

}  // namespace tunlin
