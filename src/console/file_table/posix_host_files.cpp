#include "console/file_table/posix_host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <new>
#include <string>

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
  return read;
}

TransferResult PosixHostFiles::write(int handle, std::string_view bytes) {
  const auto replacement = replacements_.find(handle);
  const files::Transferred written = replacement != replacements_.end()
                                         ? replacement->second.write(bytes)
                                         : files::writeGivingUp(handle, bytes, giveUp_);
  return written;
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

OpenResult PosixHostFiles::openExisting(const std::string& path) {
  const files::OpenedDescriptor opened =
      files::openGivingUp(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC, 0, giveUp_);
  return OpenResult{opened.fd, opened.error};
}

DirectoryResult PosixHostFiles::programDirectory() {
  std::array<char, PATH_MAX> buffer{};
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length < 0) return DirectoryResult{{}, errno};
  if (static_cast<std::size_t>(length) == buffer.size()) return DirectoryResult{{}, ENAMETOOLONG};
  // A program file removed while it runs reads "<name> (deleted)"; its
  // directory is still the one it was started from.
  std::string path(buffer.data(), static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return DirectoryResult{{}, ENOENT};
  path.resize(slash == 0 ? 1 : slash);
  return DirectoryResult{std::move(path), 0};
}

HostError PosixHostFiles::lookUp(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? 0 : errno;
}

}  // namespace tunlin
