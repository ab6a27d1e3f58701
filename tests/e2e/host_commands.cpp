#include "e2e/host_commands.h"

#include "app/help_file.h"
#include "app/help_page.h"

namespace tunlin::e2e {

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
