#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "console/file_table/file_mode.h"
#include "numbers/output_channel.h"

namespace tunlin {

class HostFiles;

inline constexpr int kOutputBufferSize = 512;
// A byte-mode file is read ahead in blocks of this size.
inline constexpr int kReadAheadSize = 4096;

// Called when a host call gave up because the program is asked to end; it
// ends the run by the signal that asked for it (RunEnded). Should it return,
// the give-up is a fault like any other host error.
using GiveUpHandler = std::function<void()>;

// The open files of the run, by file number 1 to 255. Every failure is a
// fault (raiseFault); nothing is returned to the caller as an error. An
// output file is a replacement of the file under its name, which takes the
// name's place only when it is closed; dropped unclosed (a failed write-out,
// discardAllFiles, the table's end) it leaves the old file as it was.
class FileTable {
 public:
  explicit FileTable(HostFiles& host, GiveUpHandler onGiveUp = {});
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  void openFile(std::string_view name, std::int16_t fileNumber, FileMode mode);
  // Opens a file installed with the program in byte mode, for reading only,
  // named relative to the directory of the running program's file; false,
  // with nothing created, when there is none. The installation's directory
  // names are anybody's choice, so the name rules do not apply to them.
  bool openInstalledFile(std::string_view relativeName, std::int16_t fileNumber);
  // Whether nothing at all stands under the name, not even a dangling
  // symbolic link.
  bool isAbsent(std::string_view name);
  std::int16_t nextFreeFileNumber() const;
  // The output channel of a file open for output (faults 52 and 54).
  OutputChannel& outputChannel(std::int16_t fileNumber);
  // Reads up to text.size() bytes at the file's position into text; the
  // bytes a short read leaves are set to 0.
  void readBytes(std::int16_t fileNumber, std::string& text);
  // -1 for true, 0 for false.
  std::int16_t atEndOfFile(std::int16_t fileNumber);
  // Numbers under which no file is open are passed over; no number at all
  // closes every file. An output file is written out and takes its name's
  // place.
  void closeFiles(std::initializer_list<std::int16_t> fileNumbers);
  void closeAllFiles();
  // Closes every file without writing anything out: the output files are
  // dropped and the files under their names stay as they were.
  void discardAllFiles();
  bool isOpen(std::int16_t fileNumber) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tunlin
