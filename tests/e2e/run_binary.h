#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tunlin::e2e {

struct RunOutput {
  std::string standardOutput;
  int exitStatus = -1;  // -1 when the program did not exit normally
  int signal = 0;       // the signal that ended it, if one did
};

// A fresh directory for one run, removed afterwards.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string read(std::string_view name) const;
  void write(std::string_view name, std::string_view bytes) const;
  bool exists(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// Variables set for the program (a null value unsets one).
using Environment = std::vector<std::pair<std::string, const char*>>;

// Runs the built program in `directory` with `input` as its standard input
// and its standard output captured (both redirected).
RunOutput runTunlin(std::string_view input, const ScratchDirectory& directory,
                    const Environment& environment = {});
RunOutput runTunlin(std::string_view input);

}  // namespace tunlin::e2e
