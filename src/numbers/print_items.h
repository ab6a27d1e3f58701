#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "numbers/output_channel.h"

namespace tunlin {

enum class ItemSeparator { none, zone, lineEnd };

// Whether an item of `length` characters still fits on the channel's line.
bool fitsOnLine(const OutputChannel& channel, std::size_t length);

// Puts one print item on a channel: a line end first where it does not fit,
// the item text, then the separator. Numbers pass their value text with the
// trailing blank already added (see numberItemText).
void printItem(OutputChannel& channel, std::string_view itemText, ItemSeparator separator);

// A number's item text: its value text and one blank.
std::string numberItemText(std::string valueText);

}  // namespace tunlin
