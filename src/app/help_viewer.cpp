#include "app/help_viewer.h"

#include <string>

#include "app/call_sites.h"
#include "app/help_page.h"
#include "console/console.h"
#include "console/screen/control_bytes.h"
#include "console/screen/pc_attribute.h"

namespace tunlin {
namespace {

using control_byte::kCarriageReturn;
constexpr std::string_view kStatusLine = "Push a button for further, Z for exit or Q for quit.";

enum class PageAnswer { goOn, leave };

// The wait at a page end or at the end of the text.
PageAnswer askAtPageEnd(Console& console, bool atEnd) {
  const KeyText key = lowerCase(console.waitForKey());
  if (key.is('q')) endRun();
  if (key.is('z')) return PageAnswer::leave;
  if (key.is(kCarriageReturn) && atEnd) return PageAnswer::leave;
  return PageAnswer::goOn;
}

}  // namespace

void showHelp(Console& console) {
  TextScreen& screen = console.screen();
  FileTable& files = console.files();

  console.setCallSite(call_site::kHelpScreen);
  screen.selectTextScreen(0);
  screen.setScreenSize(80, 25);
  screen.clearScreen();

  console.setCallSite(call_site::kHelpOpen);
  const std::int16_t file = files.nextFreeFileNumber();
  openHelpFile(files, file);

  console.setCallSite(call_site::kHelpScreen);
  screen.moveCursor(25, 1);
  screen.setForeground(pc_colour::kYellow);
  console.printText(kStatusLine, ItemSeparator::lineEnd);
  screen.setForeground(pc_colour::kBrightWhite);
  screen.moveCursor(1, 1);

  // The end of the text shows one read late: the read that comes up short
  // delivers byte 0, which is printed like any other byte.
  console.setCallSite(call_site::kHelpRead);
  std::string buffer(" ");
  HelpPage page;
  for (;;) {
    files.readBytes(file, buffer);
    const bool pageEnds = page.endsWith(static_cast<std::uint8_t>(buffer[0]));
    if (buffer[0] != kCarriageReturn) console.printText(buffer, ItemSeparator::none);
    const bool atEnd = files.atEndOfFile(file) != 0;
    if (pageEnds || atEnd) {
      console.repeatStatusLine(kStatusLine);
      if (askAtPageEnd(console, atEnd) == PageAnswer::leave) break;
      page.next();
    }
  }

  console.setCallSite(call_site::kHelpClose);
  files.closeFiles({file});
  screen.setForeground(pc_colour::kLightGrey);
}

}  // namespace tunlin
