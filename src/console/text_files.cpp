#include "console/text_files.h"

#include "console/host_files.h"
#include "console/run_end.h"

namespace tunlin {

struct FileTable::Impl {
  HostFiles& host;
};

FileTable::FileTable(HostFiles& host) : impl_(std::make_unique<Impl>(Impl{host})) {}
FileTable::~FileTable() = default;

void FileTable::openFile(std::string_view, std::int16_t, FileMode) { raiseFault(Fault::deviceIoError); }
std::int16_t FileTable::nextFreeFileNumber() const { return 1; }
OutputChannel& FileTable::outputChannel(std::int16_t) { raiseFault(Fault::badFileNameOrNumber); }
void FileTable::readBytes(std::int16_t, std::string&) { raiseFault(Fault::badFileNameOrNumber); }
std::int16_t FileTable::atEndOfFile(std::int16_t) { raiseFault(Fault::badFileNameOrNumber); }
void FileTable::closeFiles(std::initializer_list<std::int16_t>) {}
void FileTable::closeAllFiles() {}
bool FileTable::isOpen(std::int16_t) const { return false; }

}  // namespace tunlin
