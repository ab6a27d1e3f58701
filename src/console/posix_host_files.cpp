#include "console/posix_host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>

namespace tunlin {
namespace {

int accessFlags(OpenAccess access) {
  switch (access) {
    case OpenAccess::writeOnly:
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
  const int flags = accessFlags(access) | O_CREAT | O_CLOEXEC;
  for (;;) {
    const int handle = ::open(path.c_str(), flags, kNewFileMode);
    if (handle >= 0) return OpenResult{handle, 0};
    if (errno != EINTR) return OpenResult{-1, errno};
  }
}

HostError PosixHostFiles::truncate(int handle) {
  for (;;) {
    if (::ftruncate(handle, 0) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

TransferResult PosixHostFiles::readAt(int handle, std::int64_t offset, std::span<char> into) {
  TransferResult result;
  while (result.bytes < into.size()) {
    const ssize_t n = ::pread(handle, into.data() + result.bytes, into.size() - result.bytes,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(result.bytes)));
    if (n > 0) {
      result.bytes += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      result.error = errno;
      break;
    }
  }
  return result;
}

TransferResult PosixHostFiles::write(int handle, std::string_view bytes) {
  TransferResult result;
  while (result.bytes < bytes.size()) {
    const ssize_t n = ::write(handle, bytes.data() + result.bytes, bytes.size() - result.bytes);
    if (n > 0) {
      result.bytes += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;  // the host took nothing: a short write
    } else if (errno != EINTR) {
      result.error = errno;
      break;
    }
  }
  return result;
}

HostError PosixHostFiles::close(int handle) {
  // Linux releases the handle even when close is interrupted, so a retry
  // could close a handle opened meanwhile; EINTR counts as done.
  if (::close(handle) == 0 || errno == EINTR) return 0;
  return errno;
}

bool PosixHostFiles::isRegularFile(int handle) {
  struct stat status {};
  return ::fstat(handle, &status) == 0 && S_ISREG(status.st_mode);
}

DirectoryResult PosixHostFiles::currentDirectory() {
  std::array<char, PATH_MAX> buffer{};
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return DirectoryResult{{}, errno};
  return DirectoryResult{std::string(buffer.data()), 0};
}

}  // namespace tunlin
