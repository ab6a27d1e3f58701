#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "curve/input/bounded_lines.h"

namespace tunlin::curve {

// Which file a name opened: its device and inode.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A file open for reading, or standard input for "-": its bytes come a block
// at a time, so that a reader holds only what it keeps. A file that cannot be
// opened or read is a CurveError naming it and the reason.
class InputFile {
 public:
  explicit InputFile(std::string_view name);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // The bytes for a reader; valid while the file is.
  ByteSource bytes();
  // How messages name it.
  const std::string& name() const { return displayName_; }
  // Which file it is; none where the system cannot say.
  std::optional<FileIdentity> identity() const;

 private:
  std::size_t read(std::span<char> into);

  int fd_ = -1;
  bool owned_ = false;
  std::string displayName_;
};

// How a file is named in messages: "standard input" for "-".
std::string displayName(std::string_view name);

}  // namespace tunlin::curve
