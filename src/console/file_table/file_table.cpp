#include "console/file_table/file_table.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <new>
#include <span>
#include <vector>

#include "console/file_table/file_names.h"
#include "console/file_table/host_error_faults.h"
#include "console/file_table/host_files.h"
#include "faults/run_end.h"

namespace tunlin {
namespace {

constexpr int kHighestFileNumber = 255;
constexpr std::size_t kSlotCount = kHighestFileNumber + 1;  // slot 0 stays empty

constexpr std::array<OpenAccess, 3> kByteModeTries{OpenAccess::readWrite, OpenAccess::writeOnly,
                                                   OpenAccess::readOnly};

// A host handle that is discarded when its owner goes, unless closed before.
class HandleGuard {
 public:
  HandleGuard(HostFiles& host, int handle) : host_(&host), handle_(handle) {}
  ~HandleGuard() {
    if (handle_ >= 0) host_->discard(handle_);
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
           OpenAccess granted, std::string givenName, std::string fullName)
      : handle(host, handleValue),
        fileNumber(number),
        mode(fileMode),
        access(granted),
        name(std::move(givenName)),
        path(std::move(fullName)) {}

  HandleGuard handle;
  std::uint8_t fileNumber;
  FileMode mode;
  OpenAccess access;
  std::string name;  // as the program gave it, for the reason of a fault
  std::string path;
  // Byte mode: the offset of the next byte the caller gets, and the bytes
  // read ahead from there.
  std::int64_t position = 0;
  bool atEnd = false;
  std::vector<char> readAhead;
  std::size_t readAheadStart = 0;
  std::size_t readAheadEnd = 0;
  // Output.
  std::array<char, kOutputBufferSize> buffer{};
  std::uint16_t bufferCount = 0;
  std::uint8_t fileColumn = 0;
};

struct HostOpen {
  OpenResult result;
  OpenAccess access = OpenAccess::readOnly;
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

  Impl(HostFiles& hostFiles, GiveUpHandler giveUpHandler)
      : host(hostFiles), onGiveUp(std::move(giveUpHandler)) {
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
  bool openInstalled(std::string_view relativeName, std::int16_t fileNumber);
  void enter(int handle, std::uint8_t number, FileMode mode, OpenAccess access,
             std::string givenName, std::string fullName);
  HostOpen openOnHost(const std::string& fullName, FileMode mode);
  void read(OpenFile& file, std::string& text);
  void append(std::uint8_t number, std::string_view bytes);
  void writeOut(std::uint8_t number);
  void close(std::uint8_t number);
  [[noreturn]] void raiseHostError(HostError error, FileMode mode, std::string_view name);
  [[noreturn]] void dropAndRaiseHostError(std::uint8_t number, HostError error);

  HostFiles& host;
  GiveUpHandler onGiveUp;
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
    if (current.error != 0) raiseHostError(current.error, mode, name);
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

  const HostOpen opened = openOnHost(fullName, mode);
  if (opened.result.error != 0) raiseHostError(opened.result.error, mode, name);
  enter(opened.result.handle, static_cast<std::uint8_t>(fileNumber), mode, opened.access,
        std::string(name), std::move(fullName));
}

bool FileTable::Impl::openInstalled(std::string_view relativeName, std::int16_t fileNumber) {
  if (fileNumber < 1 || fileNumber > kHighestFileNumber) raiseFault(Fault::badFileNameOrNumber);
  if (slots[fileNumber]) raiseFault(Fault::fileAlreadyOpen);
  const DirectoryResult program = host.programDirectory();
  if (program.error != 0) return false;
  std::string fullName = fullNameOf(relativeName, program.path);
  if (fullName.size() >= PATH_MAX) return false;
  const OpenResult opened = host.openExisting(fullName);
  if (opened.error == ENOENT || opened.error == ENOTDIR) return false;
  if (opened.error != 0) raiseHostError(opened.error, FileMode::byteMode, fullName);
  enter(opened.handle, static_cast<std::uint8_t>(fileNumber), FileMode::byteMode,
        OpenAccess::readOnly, fullName, fullName);
  return true;
}

// A handle the host opened becomes the table's under its number.
void FileTable::Impl::enter(int handle, std::uint8_t number, FileMode mode, OpenAccess access,
                            std::string givenName, std::string fullName) {
  std::unique_ptr<OpenFile> file;
  try {
    file = std::make_unique<OpenFile>(host, handle, number, mode, access, std::move(givenName),
                                      std::move(fullName));
    if (mode == FileMode::byteMode) file->readAhead.resize(kReadAheadSize);
  } catch (const std::bad_alloc&) {
    if (!file) host.discard(handle);
    raiseFault(Fault::outOfMemory);
  }
  slots[number] = std::move(file);
}

HostOpen FileTable::Impl::openOnHost(const std::string& fullName, FileMode mode) {
  if (mode == FileMode::output) {
    return HostOpen{host.open(fullName, OpenAccess::replacement), OpenAccess::replacement};
  }
  HostOpen opened;
  for (const OpenAccess access : kByteModeTries) {
    opened = HostOpen{host.open(fullName, access), access};
    if (!refusesAccess(opened.result.error)) break;
  }
  return opened;
}

// The bytes come from the block read ahead; an empty block is read again
// from the host at the file's position, so that bytes added to a growing
// file are seen as before.
void FileTable::Impl::read(OpenFile& file, std::string& text) {
  // Granted writing only: reading it is refused access, as the host refused
  // it at the open, not a device fault.
  if (file.access == OpenAccess::writeOnly) {
    raiseFault(Fault::pathFileAccessError, FaultCause{file.name, EACCES});
  }
  std::size_t delivered = 0;
  while (delivered < text.size()) {
    if (file.readAheadStart == file.readAheadEnd) {
      const TransferResult read = host.readAt(file.handle.get(), file.position, file.readAhead);
      if (read.error != 0) raiseHostError(read.error, file.mode, file.name);
      file.readAheadStart = 0;
      file.readAheadEnd = read.bytes;
      if (read.bytes == 0) break;
    }
    const std::size_t count =
        std::min(text.size() - delivered, file.readAheadEnd - file.readAheadStart);
    std::copy_n(file.readAhead.begin() + static_cast<std::ptrdiff_t>(file.readAheadStart), count,
                text.begin() + static_cast<std::ptrdiff_t>(delivered));
    file.readAheadStart += count;
    file.position += static_cast<std::int64_t>(count);
    delivered += count;
  }
  file.atEnd = delivered < text.size();
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(delivered), text.end(), '\0');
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
  if (file.bufferCount == 0) return;
  const std::string_view pending(file.buffer.data(), file.bufferCount);
  file.bufferCount = 0;
  const TransferResult written = host.write(file.handle.get(), pending);
  if (written.error != 0) dropAndRaiseHostError(number, written.error);
  // Nothing more taken, and no error said: the medium is full.
  if (written.bytes < pending.size()) dropAndRaiseHostError(number, ENOSPC);
}

void FileTable::Impl::raiseHostError(HostError error, FileMode mode, std::string_view name) {
  if (error == EINTR && onGiveUp) onGiveUp();
  raiseFault(faultForHostError(error, mode), FaultCause{std::string(name), error});
}

// The file leaves the table before its fault unwinds, so that the ending of
// the run, which closes all files again, does not meet it a second time; an
// output file leaving so is dropped, and the old file stays.
void FileTable::Impl::dropAndRaiseHostError(std::uint8_t number, HostError error) {
  const std::unique_ptr<OpenFile> file = std::move(slots[number]);
  raiseHostError(error, file->mode, file->name);
}

void FileTable::Impl::close(std::uint8_t number) {
  if (slots[number]->mode == FileMode::output) writeOut(number);
  const std::unique_ptr<OpenFile> file = std::move(slots[number]);
  const HostError error = file->handle.close();
  if (error != 0) raiseHostError(error, file->mode, file->name);
}

FileTable::FileTable(HostFiles& host, GiveUpHandler onGiveUp)
    : impl_(std::make_unique<Impl>(host, std::move(onGiveUp))) {}
FileTable::~FileTable() = default;

void FileTable::openFile(std::string_view name, std::int16_t fileNumber, FileMode mode) {
  try {
    impl_->open(name, fileNumber, mode);
  } catch (const std::bad_alloc&) {
    raiseFault(Fault::outOfMemory);
  }
}

bool FileTable::openInstalledFile(std::string_view relativeName, std::int16_t fileNumber) {
  try {
    return impl_->openInstalled(relativeName, fileNumber);
  } catch (const std::bad_alloc&) {
    raiseFault(Fault::outOfMemory);
  }
}

bool FileTable::isAbsent(std::string_view name) {
  return impl_->host.lookUp(std::string(name)) == ENOENT;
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
  impl_->read(file, text);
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

void FileTable::discardAllFiles() {
  for (std::unique_ptr<OpenFile>& file : impl_->slots) file.reset();
}

bool FileTable::isOpen(std::int16_t fileNumber) const {
  return fileNumber >= 1 && fileNumber <= kHighestFileNumber && impl_->slots[fileNumber];
}

}  // namespace tunlin
