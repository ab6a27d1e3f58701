#include "curve/command/input_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "curve/input/curve_error.h"

namespace tunlin::curve {
namespace {

[[noreturn]] void cannotRead(std::string_view name, int error) {
  throw CurveError("cannot read " + std::string(name) + ": " + std::strerror(error));
}

}  // namespace

std::string displayName(std::string_view name) {
  return name == "-" ? std::string("standard input") : std::string(name);
}

InputFile::InputFile(std::string_view name) : displayName_(displayName(name)) {
  if (name == "-") {
    fd_ = STDIN_FILENO;
    return;
  }
  const std::string path(name);
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) cannotRead(displayName_, errno);
  owned_ = true;
}

InputFile::~InputFile() {
  if (owned_) ::close(fd_);
}

std::optional<FileIdentity> InputFile::identity() const {
  struct stat status {};
  if (::fstat(fd_, &status) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
}

ByteSource InputFile::bytes() {
  return [this](std::span<char> into) { return read(into); };
}

std::size_t InputFile::read(std::span<char> into) {
  for (;;) {
    const ssize_t count = ::read(fd_, into.data(), into.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) cannotRead(displayName_, errno);
  }
}

}  // namespace tunlin::curve
