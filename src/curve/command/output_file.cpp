#include "curve/command/output_file.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "curve/model/curve_error.h"
#include "files/replacing_file.h"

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

void writeOutputFile(std::string_view name, std::string_view bytes) {
  if (name == "-") {
    writeStream(stdout, bytes, "standard output");
    return;
  }
  files::ReplacingOpen opened = files::ReplacingFile::open(std::string(name), {});
  if (!opened.refusedLink.empty()) {
    throw CurveError("cannot write " + std::string(name) + ": the symbolic link " +
                     opened.refusedLink +
                     " is not followed: it lies in a sticky directory that everyone may write "
                     "and belongs to neither you nor the directory's owner");
  }
  if (!opened.file) cannotWrite(name, opened.error);
  const files::Transferred written = opened.file->write(bytes);
  if (written.error != 0) cannotWrite(name, written.error);
  if (written.bytes < bytes.size()) cannotWrite(name, ENOSPC);
  if (const files::Error error = opened.file->commit(); error != 0) cannotWrite(name, error);
}

}  // namespace tunlin::curve
