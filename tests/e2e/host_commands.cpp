#include "e2e/host_commands.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "app/help_file.h"
#include "app/help_page.h"

namespace tunlin::e2e {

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

std::string firstHelpPageAsShown() {
  const std::string help = shippedHelpText();
  std::string page;
  std::size_t at = 0;
  for (int line = 0; line < kHelpPageLines; ++line) {
    const std::size_t cr = help.find('\r', at);
    if (cr == std::string::npos) return {};
    if (line > 0) page += "\r\n";
    page.append(help, at, cr - at);
    at = cr + 2;
  }
  return page;
}

}  // namespace tunlin::e2e
