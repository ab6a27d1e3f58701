#include "support/shell_commands.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "support/text_helpers.h"

namespace tunlin::testing {

std::string shellOutput(const std::string& command, int* status) {
  std::string output;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (status != nullptr) *status = -1;
    return output;
  }
  std::array<char, 4096> buffer{};
  while (const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
    output.append(buffer.data(), count);
  }
  const int waited = ::pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
  return output;
}

std::string commandLine(std::initializer_list<std::string_view> words) {
  std::string line;
  for (const std::string_view word : words) {
    if (!line.empty()) line += ' ';
    line += shellQuoted(word);
  }
  return line;
}

bool commandFound(std::string_view name) {
  int status = -1;
  shellOutput("command -v " + shellQuoted(name) + " >/dev/null 2>&1", &status);
  return status == 0;
}

}  // namespace tunlin::testing
