#include "files/replacing_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <tuple>
#include <utility>

namespace tunlin::files {
namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;
constexpr int kNameAttempts = 100;
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask
constexpr mode_t kModeBits = 07777;

// The file a name stands for once symbolic links are followed: its directory,
// its own name there and, when it exists, its status.
struct Target {
  std::string directory;
  std::string name;
  bool exists = false;
  struct stat status {};
};

std::pair<std::string, std::string> splitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

// The kernel's rule for symbolic links in a sticky directory that everyone
// may write, such as /tmp (fs.protected_symlinks): a link there is followed
// only when it belongs to the user running or to the directory's owner, so
// that a link another user planted cannot turn the write onto a file of the
// link owner's choice. The links are followed here, not by the kernel, so
// the rule is kept here: whatever the setting says, and for root too, as
// the kernel keeps it.
Error mayFollow(const std::string& directory, const struct stat& link) {
  struct stat status {};
  if (::stat(directory.c_str(), &status) != 0) return errno;
  constexpr mode_t kGuarded = S_ISVTX | S_IWOTH;
  if ((status.st_mode & kGuarded) != kGuarded) return 0;
  if (link.st_uid == ::geteuid() || link.st_uid == status.st_uid) return 0;
  return EACCES;
}

Error findTarget(std::string path, Target& target, std::string& refusedLink) {
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    std::tie(target.directory, target.name) = splitPath(path);
    if (::lstat(path.c_str(), &target.status) != 0) {
      // A missing directory on the way shows when the directory is opened.
      if (errno == ENOENT) return 0;
      return errno;
    }
    if (!S_ISLNK(target.status.st_mode)) {
      target.exists = true;
      return 0;
    }
    if (const Error error = mayFollow(target.directory, target.status); error != 0) {
      refusedLink = path;
      return error;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) == link.size()) return ENAMETOOLONG;
    link.resize(static_cast<std::size_t>(length));
    path = link.starts_with('/') ? link : target.directory + "/" + link;
  }
  return ELOOP;
}

bool isPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != "..";
}

// In a sticky directory (such as /tmp) only the owner of a file or of the
// directory may take the file's name away; another user who may write the
// file writes it in place. Root passes, as the kernel lets it.
bool stickyDirectoryKeepsTheName(const Target& target) {
  struct stat directory {};
  if (::stat(target.directory.c_str(), &directory) != 0) return false;
  const uid_t user = ::geteuid();
  return (directory.st_mode & S_ISVTX) != 0 && user != 0 && target.status.st_uid != user &&
         directory.st_uid != user;
}

// A directory that takes no new entry from this user (or none at all) still
// lets a file in it be written in place.
bool refusesNewEntry(Error error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

// O_TMPFILE refused by the kernel (EISDIR, as it reads O_DIRECTORY) or by
// the file system.
bool unnamedUnsupported(Error error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

std::string procPathOf(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// The unnamed file gets its name through /proc, which must be there.
bool procCanName(int fd) {
  struct stat own {};
  struct stat seen {};
  return ::fstat(fd, &own) == 0 && ::stat(procPathOf(fd).c_str(), &seen) == 0 &&
         own.st_ino == seen.st_ino && own.st_dev == seen.st_dev;
}

std::string hiddenNameFor(const std::string& name) {
  std::uint32_t random = 0;
  if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    random =
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%ld-%08x", static_cast<long>(::getpid()),
                static_cast<unsigned>(random));
  const std::string tail(suffix);
  // The hidden name must fit one part of a path, whatever the name's length.
  // Appended piece by piece: g++ 12 takes a string inserted before another
  // for an overlapping copy (-Wrestrict).
  std::string hidden(1, '.');
  hidden.append(name, 0, NAME_MAX - 1 - tail.size());
  hidden += tail;
  return hidden;
}

OpenedDescriptor createTemporary(int directoryFd, const std::string& name, mode_t mode,
                                 Temporary temporary, std::string& temporaryName) {
  if (temporary == Temporary::unnamedWherePossible) {
    const int fd = ::openat(directoryFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
      if (procCanName(fd)) return {fd, 0};
      ::close(fd);
    } else if (!unnamedUnsupported(errno)) {
      return {-1, errno};
    }
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = hiddenNameFor(name);
    const int fd =
        ::openat(directoryFd, candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
      temporaryName = std::move(candidate);
      return {fd, 0};
    }
    if (errno != EEXIST) return {-1, errno};
  }
  return {-1, EEXIST};
}

// The owner first: a change of owner clears the set-id bits that the mode
// then puts back. Where the host refuses, the new file stays this user's.
void takeOwnerAndMode(int fd, const struct stat& replaced) {
  const uid_t owner = replaced.st_uid != ::geteuid() ? replaced.st_uid : static_cast<uid_t>(-1);
  const gid_t group = replaced.st_gid != ::getegid() ? replaced.st_gid : static_cast<gid_t>(-1);
  if (owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) {
    if (::fchown(fd, owner, group) != 0) {
      [[maybe_unused]] const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), group);
    }
  }
  [[maybe_unused]] const int ignored = ::fchmod(fd, replaced.st_mode & kModeBits);
}

}  // namespace

ReplacingFile::ReplacingFile(Placement placement, int fd, GiveUpQuery giveUp)
    : placement_(placement), fd_(fd), giveUp_(std::move(giveUp)) {}

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : placement_(other.placement_),
      fd_(std::exchange(other.fd_, -1)),
      giveUp_(std::move(other.giveUp_)),
      emptyFirst_(other.emptyFirst_),
      directoryFd_(std::exchange(other.directoryFd_, -1)),
      targetName_(std::move(other.targetName_)),
      temporaryName_(std::move(other.temporaryName_)) {
  other.temporaryName_.clear();
}

ReplacingOpen ReplacingFile::open(const std::string& path, GiveUpQuery giveUp,
                                  Temporary temporary) {
  Target target;
  std::string refusedLink;
  if (const Error error = findTarget(path, target, refusedLink); error != 0) {
    return {std::nullopt, error, std::move(refusedLink)};
  }
  // The file the links lead to, opened without following another link that
  // may have taken its name since.
  const std::string targetPath = target.directory + "/" + target.name;
  const bool replaceable =
      isPlainName(target.name) &&
      (!target.exists || (S_ISREG(target.status.st_mode) && target.status.st_nlink == 1 &&
                          !stickyDirectoryKeepsTheName(target)));
  if (!replaceable) return openInPlace(targetPath, std::move(giveUp));
  // Replaced only where it could have been written: a file the user may not
  // write is refused as an open for writing refuses it.
  if (target.exists && ::faccessat(AT_FDCWD, targetPath.c_str(), W_OK, AT_EACCESS) != 0) {
    return {std::nullopt, errno};
  }
  const int directoryFd = ::open(target.directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directoryFd < 0) return {std::nullopt, errno};
  const mode_t mode = target.exists ? (target.status.st_mode & kModeBits) : kNewFileMode;
  std::string temporaryName;
  const OpenedDescriptor created =
      createTemporary(directoryFd, target.name, mode, temporary, temporaryName);
  if (created.error != 0) {
    ::close(directoryFd);
    if (refusesNewEntry(created.error)) return openInPlace(targetPath, std::move(giveUp));
    return {std::nullopt, created.error};
  }
  if (target.exists) takeOwnerAndMode(created.fd, target.status);

  ReplacingOpen opened;
  opened.file.emplace(ReplacingFile(Placement::replacement, created.fd, std::move(giveUp)));
  opened.file->directoryFd_ = directoryFd;
  opened.file->targetName_ = std::move(target.name);
  opened.file->temporaryName_ = std::move(temporaryName);
  return opened;
}

ReplacingOpen ReplacingFile::openInPlace(const std::string& path, GiveUpQuery giveUp) {
  const OpenedDescriptor opened = openGivingUp(
      AT_FDCWD, path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kNewFileMode, giveUp);
  if (opened.error != 0) return {std::nullopt, opened.error};
  ReplacingOpen result;
  result.file.emplace(ReplacingFile(Placement::inPlace, opened.fd, std::move(giveUp)));
  // Only a regular file can be emptied; a device or pipe is written as it is.
  struct stat status {};
  result.file->emptyFirst_ = ::fstat(opened.fd, &status) == 0 && S_ISREG(status.st_mode);
  return result;
}

Transferred ReplacingFile::write(std::string_view bytes) {
  if (fd_ < 0) return {0, EBADF};
  if (emptyFirst_) {
    if (::ftruncate(fd_, 0) != 0) return {0, errno};
    emptyFirst_ = false;
  }
  return writeGivingUp(fd_, bytes, giveUp_);
}

Error ReplacingFile::commit() {
  if (fd_ < 0) return EBADF;
  if (placement_ == Placement::inPlace) {
    Error error = 0;
    if (emptyFirst_ && ::ftruncate(fd_, 0) != 0) error = errno;
    const Error closed = closeDescriptor(std::exchange(fd_, -1));
    return error != 0 ? error : closed;
  }
  Error error = syncGivingUp(fd_, giveUp_);
  if (error == 0 && temporaryName_.empty()) error = giveTemporaryItsName();
  if (error == 0) error = closeDescriptor(std::exchange(fd_, -1));
  // The last moment to give up: after the rename the new content stands.
  if (error == 0 && giveUp_ && giveUp_()) error = EINTR;
  if (error == 0 &&
      ::renameat(directoryFd_, temporaryName_.c_str(), directoryFd_, targetName_.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    discard();
    return error;
  }
  temporaryName_.clear();
  syncDirectory();
  ::close(std::exchange(directoryFd_, -1));
  return 0;
}

void ReplacingFile::discard() {
  if (fd_ >= 0) closeDescriptor(std::exchange(fd_, -1));
  if (!temporaryName_.empty()) {
    ::unlinkat(directoryFd_, temporaryName_.c_str(), 0);
    temporaryName_.clear();
  }
  if (directoryFd_ >= 0) ::close(std::exchange(directoryFd_, -1));
}

Error ReplacingFile::giveTemporaryItsName() {
  const std::string procPath = procPathOf(fd_);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = hiddenNameFor(targetName_);
    if (::linkat(AT_FDCWD, procPath.c_str(), directoryFd_, candidate.c_str(), AT_SYMLINK_FOLLOW) ==
        0) {
      temporaryName_ = std::move(candidate);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// The rename is on the disk only once its directory is; a directory that
// cannot be synced still holds the new file.
void ReplacingFile::syncDirectory() const {
  const int fd = ::openat(directoryFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  [[maybe_unused]] const int ignored = ::fsync(fd);
  ::close(fd);
}

}  // namespace tunlin::files
