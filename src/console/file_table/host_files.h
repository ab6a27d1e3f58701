#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "files/blocking_calls.h"

namespace tunlin {

// How a file is opened. The three plain accesses create the file empty when
// it does not exist and never empty an existing one.
enum class OpenAccess {
  writeOnly,
  readWrite,
  readOnly,
  // Write-only into a new content that takes the name's place at the close,
  // whole; until then, and when the handle is discarded, the file under the
  // name stays as it was. Where the host cannot put a new file in its place
  // (not a regular file, a file with several hard links, a directory that
  // takes no new entry, another user's file in a sticky directory), the file
  // is written in place instead: a regular one is emptied before its first
  // byte, or at the close if none was written.
  replacement,
};

// A host error is an errno value; 0 means success. EINTR means that the call
// gave up because the program is asked to end.
using HostError = files::Error;

struct OpenResult {
  int handle = -1;
  HostError error = 0;
};

// Bytes moved by a read or a write, as the file calls report them.
using TransferResult = files::Transferred;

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
  // Reads up to into.size() bytes from `offset`, as many as the file holds.
  virtual TransferResult readAt(int handle, std::int64_t offset, std::span<char> into) = 0;
  // Writes all bytes at the write position, which moves on past them.
  virtual TransferResult write(int handle, std::string_view bytes) = 0;
  // Closes the handle; a replacement takes the name's place first. The handle
  // is gone afterwards, also when an error is reported; a replacement that
  // failed is dropped.
  virtual HostError close(int handle) = 0;
  // Closes the handle and drops a replacement: the file under the name stays
  // as it was. A file written in place keeps what it was given.
  virtual void discard(int handle) = 0;
  virtual DirectoryResult currentDirectory() = 0;

  // The program's installed files: opened for reading only and never
  // created, found from the directory of the running program's file.
  virtual OpenResult openExisting(const std::string& path) = 0;
  virtual DirectoryResult programDirectory() = 0;
  // 0 when anything stands under the name, a dangling symbolic link too;
  // else the host error (ENOENT: nothing).
  virtual HostError lookUp(const std::string& path) = 0;
};

}  // namespace tunlin
