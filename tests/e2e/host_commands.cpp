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

std::pair<unsigned, unsigned> renderedSize(const testing::ScratchDirectory& directory,
                                           const std::string& svg) {
  const std::string png = svg + ".png";
  int status = -1;
  shellOutput(commandLine({"rsvg-convert", directory.pathOf(svg), "-o", directory.pathOf(png)}),
              &status);
  if (status != 0) return {0, 0};
  const std::string bytes = directory.read(png);
  if (bytes.size() < 24 || bytes.substr(1, 3) != "PNG") return {0, 0};
  const auto bigEndian = [&bytes](std::size_t at) {
    unsigned value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
  };
  return {bigEndian(16), bigEndian(20)};
}

}  // namespace tunlin::e2e
