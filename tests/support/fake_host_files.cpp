#include "support/fake_host_files.h"

#include <algorithm>
#include <cerrno>

namespace tunlin::testing {
namespace {

// The failure planned for this call, or `none` when none is planned.
template <typename Failure>
Failure takePlanned(std::deque<Failure>& planned, Failure none) {
  if (planned.empty()) return none;
  Failure failure = planned.front();
  planned.pop_front();
  return failure;
}

std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

FakeHostFiles::FakeHostFiles(std::string currentDirectory)
    : currentDirectory_(std::move(currentDirectory)) {
  nodes_[currentDirectory_] = Node{Kind::directory, {}, false};
}

std::string FakeHostFiles::pathOf(std::string_view name) const {
  if (name.starts_with('/')) return std::string(name);
  return currentDirectory_ + "/" + std::string(name);
}

void FakeHostFiles::addFile(std::string_view name, std::string_view bytes) {
  nodes_[pathOf(name)] = Node{Kind::regularFile, std::string(bytes), false};
}

void FakeHostFiles::addReadOnlyFile(std::string_view name, std::string_view bytes) {
  nodes_[pathOf(name)] = Node{Kind::regularFile, std::string(bytes), true};
}

void FakeHostFiles::addDirectory(std::string_view name) {
  nodes_[pathOf(name)] = Node{Kind::directory, {}, false};
}

void FakeHostFiles::addFullDevice(std::string_view name) {
  nodes_[pathOf(name)] = Node{Kind::fullDevice, {}, false};
}

bool FakeHostFiles::exists(std::string_view name) const {
  return nodes_.contains(pathOf(name));
}

std::string FakeHostFiles::contents(std::string_view name) const {
  const auto found = nodes_.find(pathOf(name));
  if (found == nodes_.end() || found->second.kind != Kind::regularFile) return {};
  return found->second.bytes;
}

const FakeHostFiles::Handle* FakeHostFiles::handleOf(int handle) const {
  const auto found = handles_.find(handle);
  return found == handles_.end() ? nullptr : &found->second;
}

OpenResult FakeHostFiles::open(const std::string& path, OpenAccess access) {
  opens.push_back(access);
  if (const HostError error = takePlanned(openFailures_, 0); error != 0) return {-1, error};
  const std::string parent = parentOf(path);
  if (!parent.empty()) {
    const auto directory = nodes_.find(parent);
    if (directory == nodes_.end()) return {-1, ENOENT};
    if (directory->second.kind != Kind::directory) return {-1, ENOTDIR};
  }
  auto found = nodes_.find(path);
  if (found != nodes_.end() && found->second.kind == Kind::directory) return {-1, EISDIR};
  if (found != nodes_.end() && found->second.readOnly && access != OpenAccess::readOnly) {
    return {-1, EACCES};
  }
  const bool replacing = access == OpenAccess::replacement &&
                         (found == nodes_.end() || found->second.kind == Kind::regularFile);
  if (found == nodes_.end() && !replacing) {
    nodes_.emplace(path, Node{});  // every plain open creates a missing file
  }
  const int handle = nextHandle_++;
  handles_[handle] = Handle{path, access, 0, replacing, {}};
  return {handle, 0};
}

OpenResult FakeHostFiles::openExisting(const std::string& path) {
  existingOpens.push_back(path);
  if (const HostError error = takePlanned(openFailures_, 0); error != 0) return {-1, error};
  const auto found = nodes_.find(pathOf(path));
  if (found == nodes_.end()) return {-1, ENOENT};
  if (found->second.kind == Kind::directory) return {-1, EISDIR};
  const int handle = nextHandle_++;
  handles_[handle] = Handle{found->first, OpenAccess::readOnly, 0, false, {}};
  return {handle, 0};
}

HostError FakeHostFiles::lookUp(const std::string& path) {
  return nodes_.contains(pathOf(path)) ? 0 : ENOENT;
}

TransferResult FakeHostFiles::readAt(int handle, std::int64_t offset, std::span<char> into) {
  ++reads;
  if (const HostError error = takePlanned(readFailures_, 0); error != 0) return {0, error};
  const Handle* open = handleOf(handle);
  if (open == nullptr || open->access == OpenAccess::writeOnly ||
      open->access == OpenAccess::replacement || offset < 0) {
    return {0, EBADF};
  }
  const std::string& bytes = nodeOf(*open).bytes;
  const auto start = static_cast<std::size_t>(offset);
  if (start >= bytes.size()) return {0, 0};
  const std::size_t count = std::min(into.size(), bytes.size() - start);
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(start), count, into.begin());
  return {count, 0};
}

TransferResult FakeHostFiles::write(int handle, std::string_view bytes) {
  writeSizes.push_back(bytes.size());
  const auto found = handles_.find(handle);
  if (found == handles_.end() || found->second.access == OpenAccess::readOnly) return {0, EBADF};
  Handle& open = found->second;
  if (!open.replacing && nodeOf(open).kind == Kind::fullDevice) return {0, ENOSPC};
  TransferResult result = takePlanned(writeFailures_, TransferResult{bytes.size(), 0});
  result.bytes = std::min(result.bytes, bytes.size());
  std::string& target = open.replacing ? open.replacement : nodeOf(open).bytes;
  if (target.size() < open.position) target.resize(open.position, '\0');
  target.replace(open.position, result.bytes, bytes.substr(0, result.bytes));
  open.position += result.bytes;
  return result;
}

HostError FakeHostFiles::close(int handle) {
  // The handle is gone whatever the host reports.
  const auto found = handles_.find(handle);
  if (found == handles_.end()) return EBADF;
  const Handle closed = std::move(found->second);
  handles_.erase(found);
  if (const HostError error = takePlanned(closeFailures_, 0); error != 0) return error;
  if (closed.replacing) {
    nodes_[closed.path] = Node{Kind::regularFile, closed.replacement, false};
    ++commits;
  }
  return 0;
}

void FakeHostFiles::discard(int handle) {
  if (handles_.erase(handle) == 1) ++discards;
}

DirectoryResult FakeHostFiles::currentDirectory() {
  if (const HostError error = takePlanned(directoryFailures_, 0); error != 0) return {{}, error};
  return {currentDirectory_, 0};
}

}  // namespace tunlin::testing
