#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tunlin::testing {

// A fresh directory on the real file system, removed afterwards.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string pathOf(std::string_view name) const { return (path_ / name).string(); }
  void write(std::string_view name, std::string_view bytes, mode_t mode = 0644) const;
  std::string read(std::string_view name) const;
  // The names in the directory (hidden ones too), sorted.
  std::vector<std::string> entries(std::string_view subdirectory = {}) const;
  struct stat status(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace tunlin::testing
