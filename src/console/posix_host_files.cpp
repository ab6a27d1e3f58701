#include "console/posix_host_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <new>

namespace tunlin {
namespace {

int accessFlags(OpenAccess access) {
  switch (access) {
    case OpenAccess::writeOnly:
    case OpenAccess::replacement:
      return O_WRONLY;
    case OpenAccess::readWrite:
      return O_RDWR;
    case OpenAccess::readOnly:
      return O_RDONLY;
  }
  return O_RDONLY;
}

// Created files get the usual rights, narrowed by the umask.
constexpr mode_t kNewFileMode = 0666;

}  // namespace

OpenResult PosixHostFiles::open(const std::string& path, OpenAccess access) {
  if (access == OpenAccess::replacement) {
    files::ReplacingOpen opened = files::ReplacingFile::open(path, giveUp_);
    if (opened.error != 0) return OpenResult{-1, opened.error};
    const int handle = opened.file->descriptor();
    try {
      replacements_.emplace(handle, std::move(*opened.file));
    } catch (const std::bad_alloc&) {
      return OpenResult{-1, ENOMEM};  // the replacement is dropped with `opened`
    }
    return OpenResult{handle, 0};
  }
  const files::OpenedDescriptor opened = files::openGivingUp(
      AT_FDCWD, path.c_str(), accessFlags(access) | O_CREAT | O_CLOEXEC, kNewFileMode, giveUp_);
  return OpenResult{opened.fd, opened.error};
}

TransferResult PosixHostFiles::readAt(int handle, std::int64_t offset, std::span<char> into) {
  const files::Transferred read = files::readAtGivingUp(handle, offset, into, giveUp_);
  return TransferResult{read.bytes, read.error};
}

TransferResult PosixHostFiles::write(int handle, std::string_view bytes) {
  const auto replacement = replacements_.find(handle);
  const files::Transferred written = replacement != replacements_.end()
                                         ? replacement->second.write(bytes)
                                         : files::writeGivingUp(handle, bytes, giveUp_);
  return TransferResult{written.bytes, written.error};
}

HostError PosixHostFiles::close(int handle) {
  const auto replacement = replacements_.find(handle);
  if (replacement == replacements_.end()) return files::closeDescriptor(handle);
  const HostError error = replacement->second.commit();
  replacements_.erase(replacement);
  return error;
}

void PosixHostFiles::discard(int handle) {
  const auto replacement = replacements_.find(handle);
  if (replacement == replacements_.end()) {
    files::closeDescriptor(handle);
    return;
  }
  replacements_.erase(replacement);  // which drops it
}

DirectoryResult PosixHostFiles::currentDirectory() {
  std::array<char, PATH_MAX> buffer{};
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return DirectoryResult{{}, errno};
  return DirectoryResult{std::string(buffer.data()), 0};
}

}  // namespace tunlin
