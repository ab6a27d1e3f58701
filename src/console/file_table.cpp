#include "console/file_table.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <new>
#include <span>

#include "console/file_names.h"
#include "console/host_error_faults.h"
#include "console/host_files.h"
#include "faults/run_end.h"

namespace tunlin {
namespace {

constexpr int kHighestFileNumber = 255;
constexpr std::size_t kSlotCount = kHighestFileNumber + 1;  // slot 0 stays empty

constexpr std::array<OpenAccess, 3> kByteModeTries{OpenAccess::readWrite, OpenAccess::writeOnly,
                                                   OpenAccess::readOnly};

// A host handle that is closed when its owner goes, unless closed before.
class HandleGuard {
 public:
  HandleGuard(HostFiles& host, int handle) : host_(&host), handle_(handle) {}
  ~HandleGuard() {
    if (handle_ >= 0) host_->close(handle_);
  }
  HandleGuard(const HandleGuard&) = delete;
  HandleGuard& operator=(const HandleGuard&) = delete;

  int get() const { return handle_; }
  HostError close() {
    const HostError error = host_->close(handle_);
    handle_ = -1;
    return error;
  }

 private:
  HostFiles* host_;
  int handle_;
};

struct OpenFile {
  OpenFile(HostFiles& host, int handleValue, std::uint8_t number, FileMode fileMode,
           std::string fullName)
      : handle(host, handleValue), fileNumber(number), mode(fileMode), path(std::move(fullName)) {}

  HandleGuard handle;
  std::uint8_t fileNumber;
  FileMode mode;
  std::string path;
  // Only a regular file is cut; a device or pipe under the name is written
  // as it is.
  bool regularFile = false;
  // Byte mode.
  std::int64_t position = 0;
  bool atEnd = false;
  // Output.
  std::array<char, kOutputBufferSize> buffer{};
  std::uint16_t bufferCount = 0;
  bool truncatePending = false;
  std::uint8_t fileColumn = 0;
};

}  // namespace

struct FileTable::Impl {
  // The output channel of one file number. It looks its file up at every
  // call, so a file dropped by a failed write-out is never touched again.
  class Channel final : public OutputChannel {
   public:
    void attach(Impl& table, std::uint8_t number) {
      table_ = &table;
      number_ = number;
    }
    int currentColumn() const override {
      const OpenFile* file = table_->slots[number_].get();
      return file != nullptr ? file->fileColumn : 0;
    }
    int lineWidth() const override { return kUnlimitedWidth; }
    void writeText(std::string_view text) override { table_->append(number_, text); }
    void writeLineEnd() override { table_->append(number_, "\r\n"); }

   private:
    Impl* table_ = nullptr;
    std::uint8_t number_ = 0;
  };

  explicit Impl(HostFiles& hostFiles) : host(hostFiles) {
    for (std::size_t number = 0; number < kSlotCount; ++number) {
      channels[number].attach(*this, static_cast<std::uint8_t>(number));
    }
  }

  OpenFile& openFileOf(std::int16_t fileNumber) {
    if (fileNumber < 1 || fileNumber > kHighestFileNumber || !slots[fileNumber]) {
      raiseFault(Fault::badFileNameOrNumber);
    }
    return *slots[fileNumber];
  }

  OpenFile& byteModeFileOf(std::int16_t fileNumber) {
    OpenFile& file = openFileOf(fileNumber);
    if (file.mode != FileMode::byteMode) raiseFault(Fault::badFileMode);
    return file;
  }

  void open(std::string_view name, std::int16_t fileNumber, FileMode mode);
  OpenResult openOnHost(const std::string& fullName, FileMode mode);
  void append(std::uint8_t number, std::string_view bytes);
  void writeOut(std::uint8_t number);
  void close(std::uint8_t number);
  [[noreturn]] void dropAndRaise(std::uint8_t number, Fault fault);

  HostFiles& host;
  std::array<std::unique_ptr<OpenFile>, kSlotCount> slots;
  std::array<Channel, kSlotCount> channels;
};

void FileTable::Impl::open(std::string_view name, std::int16_t fileNumber, FileMode mode) {
  if (name.empty()) raiseFault(Fault::badFileNameOrNumber);
  if (hasForbiddenNameByte(name)) raiseFault(Fault::badFileName);
  std::string directory;
  if (name.front() != '/') {
    DirectoryResult current = host.currentDirectory();
    // A current directory too long for the host's limit cannot give a full
    // name that fits either.
    if (current.error == ERANGE) raiseFault(Fault::badFileName);
    if (current.error != 0) raiseFault(faultForHostError(current.error, mode));
    directory = std::move(current.path);
  }
  std::string fullName = fullNameOf(name, directory);
  // The host's limit takes the place of a fixed field: the name and its
  // terminating zero must fit PATH_MAX bytes.
  if (fullName.size() >= PATH_MAX) raiseFault(Fault::badFileName);

  if (fileNumber < 1 || fileNumber > kHighestFileNumber) raiseFault(Fault::badFileNameOrNumber);
  if (slots[fileNumber]) raiseFault(Fault::fileAlreadyOpen);
  if (mode == FileMode::output) {
    for (const std::unique_ptr<OpenFile>& open : slots) {
      if (open && sameFullName(open->path, fullName)) raiseFault(Fault::fileAlreadyOpen);
    }
  }

  const OpenResult opened = openOnHost(fullName, mode);
  if (opened.error != 0) raiseFault(faultForHostError(opened.error, mode));
  const auto number = static_cast<std::uint8_t>(fileNumber);
  std::unique_ptr<OpenFile> file;
  try {
    file = std::make_unique<OpenFile>(host, opened.handle, number, mode, std::move(fullName));
  } catch (const std::bad_alloc&) {
    host.close(opened.handle);
    raiseFault(Fault::outOfMemory);
  }
  file->regularFile = host.isRegularFile(opened.handle);
  // An existing output file is emptied at its first write-out, not here.
  file->truncatePending = mode == FileMode::output;
  slots[number] = std::move(file);
}

OpenResult FileTable::Impl::openOnHost(const std::string& fullName, FileMode mode) {
  if (mode == FileMode::output) return host.open(fullName, OpenAccess::writeOnly);
  OpenResult opened;
  for (const OpenAccess access : kByteModeTries) {
    opened = host.open(fullName, access);
    if (!refusesAccess(opened.error)) break;
  }
  return opened;
}

void FileTable::Impl::append(std::uint8_t number, std::string_view bytes) {
  for (const char byte : bytes) {
    OpenFile* file = slots[number].get();
    if (file == nullptr) raiseFault(Fault::badFileNameOrNumber);
    if (file->mode != FileMode::output) raiseFault(Fault::badFileMode);
    // The byte that finds the buffer full writes it out first.
    if (file->bufferCount == kOutputBufferSize) writeOut(number);
    file->buffer[file->bufferCount++] = byte;
    const auto code = static_cast<unsigned char>(byte);
    if (code == 13) {
      file->fileColumn = 0;
    } else if (code >= 32) {
      file->fileColumn = static_cast<std::uint8_t>(file->fileColumn + 1);
    }
  }
}

void FileTable::Impl::writeOut(std::uint8_t number) {
  OpenFile& file = *slots[number];
  if (file.truncatePending) {
    file.truncatePending = false;
    if (file.regularFile) {
      const HostError error = host.truncate(file.handle.get());
      if (error != 0) dropAndRaise(number, faultForHostError(error, file.mode));
    }
  }
  if (file.bufferCount == 0) return;
  const std::string_view pending(file.buffer.data(), file.bufferCount);
  file.bufferCount = 0;
  const TransferResult written = host.write(file.handle.get(), pending);
  if (written.error != 0) dropAndRaise(number, faultForHostError(written.error, file.mode));
  if (written.bytes < pending.size()) dropAndRaise(number, Fault::diskFull);
}

// The file leaves the table before its fault unwinds, so that the ending of
// the run, which closes all files again, does not meet it a second time.
void FileTable::Impl::dropAndRaise(std::uint8_t number, Fault fault) {
  slots[number].reset();
  raiseFault(fault);
}

void FileTable::Impl::close(std::uint8_t number) {
  if (slots[number]->mode == FileMode::output) writeOut(number);
  const std::unique_ptr<OpenFile> file = std::move(slots[number]);
  const HostError error = file->handle.close();
  if (error != 0) raiseFault(faultForHostError(error, file->mode));
}

FileTable::FileTable(HostFiles& host) : impl_(std::make_unique<Impl>(host)) {}
FileTable::~FileTable() = default;

void FileTable::openFile(std::string_view name, std::int16_t fileNumber, FileMode mode) {
  try {
    impl_->open(name, fileNumber, mode);
  } catch (const std::bad_alloc&) {
    raiseFault(Fault::outOfMemory);
  }
}

std::int16_t FileTable::nextFreeFileNumber() const {
  std::int16_t candidate = 1;
  while (candidate <= kHighestFileNumber && impl_->slots[candidate]) ++candidate;
  return candidate;
}

OutputChannel& FileTable::outputChannel(std::int16_t fileNumber) {
  const OpenFile& file = impl_->openFileOf(fileNumber);
  if (file.mode != FileMode::output) raiseFault(Fault::badFileMode);
  return impl_->channels[file.fileNumber];
}

void FileTable::readBytes(std::int16_t fileNumber, std::string& text) {
  OpenFile& file = impl_->byteModeFileOf(fileNumber);
  if (text.empty()) return;
  const TransferResult read = impl_->host.readAt(file.handle.get(), file.position, text);
  if (read.error != 0) raiseFault(faultForHostError(read.error, file.mode));
  file.position += static_cast<std::int64_t>(read.bytes);
  file.atEnd = read.bytes < text.size();
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(read.bytes), text.end(), '\0');
}

std::int16_t FileTable::atEndOfFile(std::int16_t fileNumber) {
  return impl_->byteModeFileOf(fileNumber).atEnd ? -1 : 0;
}

void FileTable::closeFiles(std::initializer_list<std::int16_t> fileNumbers) {
  // Given no number at all, closing means closing every file.
  if (fileNumbers.size() == 0) {
    closeAllFiles();
    return;
  }
  for (const std::int16_t number : fileNumbers) {
    if (isOpen(number)) impl_->close(static_cast<std::uint8_t>(number));
  }
}

void FileTable::closeAllFiles() {
  for (std::size_t number = 1; number < kSlotCount; ++number) {
    if (impl_->slots[number]) impl_->close(static_cast<std::uint8_t>(number));
  }
}

bool FileTable::isOpen(std::int16_t fileNumber) const {
  return fileNumber >= 1 && fileNumber <= kHighestFileNumber && impl_->slots[fileNumber];
}

}  // namespace tunlin
