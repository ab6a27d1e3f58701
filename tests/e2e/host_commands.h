#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "support/fixture_files.h"
#include "support/scratch_directory.h"
#include "support/shell_commands.h"
#include "support/text_helpers.h"

namespace tunlin::e2e {

using tunlin::testing::shellQuoted;
using tunlin::testing::shippedHelpText;

using tunlin::testing::commandFound;
using tunlin::testing::commandLine;
using tunlin::testing::shellOutput;

// The width and height of the PNG that rsvg-convert renders of an SVG file
// in the directory; none where it fails.
std::pair<unsigned, unsigned> renderedSize(const testing::ScratchDirectory& directory,
                                           const std::string& svg);

// Its first page as batch mode shows it: the first 23 lines, the viewer's
// wait coming right after the 23rd CR.
std::string firstHelpPageAsShown();

}  // namespace tunlin::e2e
