#include "curve/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "curve/curve_error.h"

namespace tunlin::curve {
namespace {

[[noreturn]] void cannotWrite(std::string_view name, int error) {
  throw CurveError("cannot write " + std::string(name) + ": " + std::strerror(error));
}

}  // namespace

void writeStream(std::FILE* stream, std::string_view bytes, std::string_view name) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() ||
      std::fflush(stream) != 0) {
    cannotWrite(name, errno);
  }
}

void writeOutputFile(std::string_view name, std::string_view bytes) {
  if (name == "-") {
    writeStream(stdout, bytes, "standard output");
    return;
  }
  const std::string path(name);
  const std::size_t slash = path.rfind('/');
  const std::string temporary =
      (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "." +
      path.substr(slash + 1) + ".XXXXXX";
  std::string pattern = temporary;
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) cannotWrite(name, errno);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      ::close(fd);
      ::unlink(pattern.c_str());
      cannotWrite(name, error);
    }
    written += static_cast<std::size_t>(n);
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0 || ::fsync(fd) != 0 || ::close(fd) != 0 ||
      ::rename(pattern.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(pattern.c_str());
    cannotWrite(name, error);
  }
}

}  // namespace tunlin::curve
