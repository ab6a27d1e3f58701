#include "numbers/print_items.h"

namespace tunlin {

bool fitsOnLine(const OutputChannel& channel, std::size_t length) {
  const int width = channel.lineWidth();
  if (width == kUnlimitedWidth) return true;
  const int column = channel.currentColumn();
  return length < 256 && column <= width && static_cast<int>(length) <= width - column;
}

namespace {

// The fit rule: a line end first where the item does not fit and the line
// already holds something. Returns whether the item fits.
bool startLineFor(OutputChannel& channel, std::size_t length) {
  if (fitsOnLine(channel, length)) return true;
  if (channel.currentColumn() > 0) channel.writeLineEnd();
  return false;
}

}  // namespace

void printItem(OutputChannel& channel, std::string_view itemText, ItemSeparator separator) {
  startLineFor(channel, itemText.size());
  channel.writeText(itemText);
  switch (separator) {
    case ItemSeparator::none:
      break;
    case ItemSeparator::zone: {
      const int blanks = kZoneWidth - channel.currentColumn() % kZoneWidth;
      if (startLineFor(channel, static_cast<std::size_t>(blanks + kZoneWidth))) {
        channel.writeText(std::string(static_cast<std::size_t>(blanks), ' '));
      }
      break;
    }
    case ItemSeparator::lineEnd:
      channel.writeLineEnd();
      break;
  }
}

std::string numberItemText(std::string valueText) {
  valueText.push_back(' ');
  return valueText;
}

}  // namespace tunlin
