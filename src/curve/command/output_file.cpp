#include "curve/command/output_file.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "curve/input/curve_error.h"
#include "curve/input/message_text.h"

namespace tunlin::curve {
namespace {

[[noreturn]] void cannotWrite(std::string_view name, int error) {
  throw CurveError("cannot write " + std::string(name) + ": " + std::strerror(error));
}

}  // namespace

void writeStream(std::FILE* stream, std::string_view bytes, std::string_view name) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() ||
      std::fflush(stream) != 0) {
    cannotWrite(name, errno);
  }
}

void writeNote(std::string_view text) {
  writeStream(stderr, withinLineWidth("tunlin-curve: " + std::string(text)), "standard error");
}

OutputFile::OutputFile(std::string_view name) : name_(name) {
  if (name_ == "-") return;
  files::ReplacingOpen opened = files::ReplacingFile::open(name_, {});
  if (!opened.refusedLink.empty()) {
    throw CurveError("cannot write " + name_ + ": the symbolic link " + opened.refusedLink +
                     " is not followed: it lies in a sticky directory that everyone may write "
                     "and belongs to neither you nor the directory's owner");
  }
  if (!opened.file) cannotWrite(name_, opened.error);
  file_.emplace(std::move(*opened.file));
}

void OutputFile::write(std::string_view bytes) {
  if (!file_) {
    writeStream(stdout, bytes, "standard output");
    return;
  }
  const files::Transferred written = file_->write(bytes);
  if (written.error != 0) cannotWrite(name_, written.error);
  if (written.bytes < bytes.size()) cannotWrite(name_, ENOSPC);
}

void OutputFile::commit() {
  if (!file_) return;
  if (const files::Error error = file_->commit(); error != 0) cannotWrite(name_, error);
}

void writeOutputFile(std::string_view name, std::string_view bytes) {
  OutputFile file(name);
  file.write(bytes);
  file.commit();
}

}  // namespace tunlin::curve
