#include "support/scratch_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tunlin::testing {

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tunlin-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDirectory::write(std::string_view name, std::string_view bytes,
                             std::optional<mode_t> mode) const {
  const std::string path = pathOf(name);
  if (mode) ::unlink(path.c_str());
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode ? O_EXCL : O_TRUNC);
  const bool existed = !mode && ::access(path.c_str(), F_OK) == 0;
  const int fd = ::open(path.c_str(), flags, mode.value_or(0644));
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  const bool whole = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  // The mode of a new file, whatever the umask.
  if (!existed) ::fchmod(fd, mode.value_or(0644));
  ::close(fd);
  if (!whole) throw std::runtime_error("cannot write " + path);
}

bool ScratchDirectory::exists(std::string_view name) const {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path_ / name, ignored));
}

std::string ScratchDirectory::read(std::string_view name) const {
  std::ifstream file(path_ / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::vector<std::string> ScratchDirectory::entries(std::string_view subdirectory) const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_ / subdirectory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct stat ScratchDirectory::status(std::string_view name) const {
  struct stat result {};
  ::lstat(pathOf(name).c_str(), &result);
  return result;
}

}  // namespace tunlin::testing
