#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "numbers/output_channel.h"

namespace tunlin {

class HostFiles;

enum class FileMode { output, byteMode };

inline constexpr int kOutputBufferSize = 512;

// The open files of the run, by file number 1 to 255. Every failure is a
// fault (raiseFault); nothing is returned to the caller as an error.
class FileTable {
 public:
  explicit FileTable(HostFiles& host);
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  void openFile(std::string_view name, std::int16_t fileNumber, FileMode mode);
  std::int16_t nextFreeFileNumber() const;
  // The output channel of a file open for output (faults 52 and 54).
  OutputChannel& outputChannel(std::int16_t fileNumber);
  // Reads up to text.size() bytes at the file's position into text; the
  // bytes a short read leaves are set to 0.
  void readBytes(std::int16_t fileNumber, std::string& text);
  // -1 for true, 0 for false.
  std::int16_t atEndOfFile(std::int16_t fileNumber);
  // Numbers under which no file is open are passed over; no number at all
  // closes every file.
  void closeFiles(std::initializer_list<std::int16_t> fileNumbers);
  void closeAllFiles();
  bool isOpen(std::int16_t fileNumber) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tunlin
