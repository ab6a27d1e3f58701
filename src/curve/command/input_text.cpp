#include "curve/command/input_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "curve/model/curve_error.h"

namespace tunlin::curve {
namespace {

[[noreturn]] void cannotRead(std::string_view name, int error) {
  throw CurveError("cannot read " + displayName(name) + ": " + std::strerror(error));
}

std::string readAll(int fd, std::string_view name) {
  std::string text;
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count > 0) {
      text.append(buffer.data(), static_cast<std::size_t>(count));
    } else if (count == 0) {
      return text;
    } else if (errno != EINTR) {
      cannotRead(name, errno);
    }
  }
}

}  // namespace

std::string displayName(std::string_view name) {
  return name == "-" ? std::string("standard input") : std::string(name);
}

std::string readInputText(std::string_view name) {
  if (name == "-") return readAll(STDIN_FILENO, name);
  const std::string path(name);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) cannotRead(name, errno);
  try {
    std::string text = readAll(fd, name);
    ::close(fd);
    return text;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

}  // namespace tunlin::curve
