#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tunlin::testing {

// A fresh directory on the real file system, removed afterwards: for the
// tests of the file calls and for the runs of the built programs.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string pathOf(std::string_view name) const { return (path_ / name).string(); }
  // A file of that name with these bytes. Given a mode, the file is made
  // anew with it; else an existing file is written over in place (its mode,
  // its links stay) and a new one gets 0644.
  void write(std::string_view name, std::string_view bytes,
             std::optional<mode_t> mode = std::nullopt) const;
  // A file's bytes; one not there reads as empty (a run may not have
  // written it yet). Fixtures are read with fileText, which fails instead.
  std::string read(std::string_view name) const;
  // Whether the name exists, also as a dangling symbolic link.
  bool exists(std::string_view name) const;
  // The names in the directory (hidden ones too), sorted.
  std::vector<std::string> entries(std::string_view subdirectory = {}) const;
  struct stat status(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace tunlin::testing
