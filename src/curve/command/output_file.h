#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "files/replacing_file.h"

namespace tunlin::curve {

// Writes bytes to a stream and checks that they went out; a stream that
// takes no more is a CurveError naming it.
void writeStream(std::FILE* stream, std::string_view bytes, std::string_view name);

// A message beside the output, on standard error: "tunlin-curve: " and the
// text, within the line width as every message is.
void writeNote(std::string_view text);

// An output file being written: standard output for "-", else a file that
// is replaced whole or not at all, as tunlin replaces its curve file. The
// name gets the new file only at the commit; dropped before, it keeps the
// file it had. Failures are CurveErrors naming the file.
class OutputFile {
 public:
  explicit OutputFile(std::string_view name);

  void write(std::string_view bytes);
  void commit();

 private:
  std::string name_;
  std::optional<files::ReplacingFile> file_;  // none for standard output
};

// A whole output file written and committed.
void writeOutputFile(std::string_view name, std::string_view bytes);

}  // namespace tunlin::curve
