#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/blocking_calls.h"

namespace tunlin::files {

// How the new content reaches the name.
enum class Placement {
  // A new file in the directory of the file it replaces, renamed over the
  // name once it is complete and on the disk.
  replacement,
  // The file itself, emptied and written as it stands, where no new file can
  // take its place: not a regular file (a FIFO, a device), a file with more
  // than one hard link, a directory that refuses a new entry, another user's
  // file in a sticky directory.
  inPlace,
};

// Where a replacement waits for its commit. An unnamed one (O_TMPFILE) leaves
// nothing behind when the program dies before it gets its hidden name at the
// commit; where the file system has none, it is a hidden file from the start.
enum class Temporary { unnamedWherePossible, namedFromTheStart };

struct ReplacingOpen;

// One file written anew under a name, whole or not at all: until the commit
// the file under the name is as it was, and every failure before (a full
// disk, a file too large, an I/O error, the program asked to end) leaves it
// so. Symbolic links are followed: their target is replaced, and the new
// file is made in the target's directory; a link in a sticky directory that
// everyone may write is followed only where the kernel's protected_symlinks
// rule would follow it (the link is the user's or the directory owner's),
// else the open fails with EACCES and names the link. The new file gets the mode and,
// where the host allows, the owner of the file it replaces; a file new to
// the name gets 0666 less the umask. What the user may not write stays
// refused as a plain open for writing refuses it. Dropped unless committed.
//
// The hidden name of a replacement starts with "." and the file's own name,
// so that whatever a killed program leaves is found next to the file.
class ReplacingFile {
 public:
  static ReplacingOpen open(const std::string& path, GiveUpQuery giveUp,
                            Temporary temporary = Temporary::unnamedWherePossible);

  ReplacingFile(ReplacingFile&& other) noexcept;
  ReplacingFile& operator=(ReplacingFile&&) = delete;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile() { discard(); }

  int descriptor() const { return fd_; }
  Placement placement() const { return placement_; }

  // Appends all bytes. A regular file written in place is emptied first.
  Transferred write(std::string_view bytes);
  // Puts the new content in the name's place: written to the disk, then
  // renamed over the name. A file written in place is emptied if nothing was
  // written to it, and closed. Gives up (EINTR) when the query says so before
  // the rename. On any error the replacement is dropped; either way the file
  // is closed afterwards.
  Error commit();
  // Drops the replacement; the file under the name stays as it was. A file
  // written in place keeps what was written. Safe to call twice.
  void discard();

 private:
  ReplacingFile(Placement placement, int fd, GiveUpQuery giveUp);
  static ReplacingOpen openInPlace(const std::string& path, GiveUpQuery giveUp);

  Error giveTemporaryItsName();
  void syncDirectory() const;

  Placement placement_;
  int fd_ = -1;
  GiveUpQuery giveUp_;
  // In place: the file is emptied before its first byte.
  bool emptyFirst_ = false;
  // Replacement: the directory it lives in (O_PATH), the name it replaces
  // there, and its own hidden name once it has one.
  int directoryFd_ = -1;
  std::string targetName_;
  std::string temporaryName_;
};

struct ReplacingOpen {
  std::optional<ReplacingFile> file;
  Error error = 0;
  // The symbolic link that was not followed, when that was the error.
  std::string refusedLink{};
};

}  // namespace tunlin::files
