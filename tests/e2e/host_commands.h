#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "support/fixture_files.h"
#include "support/shell_commands.h"
#include "support/text_helpers.h"

namespace tunlin::e2e {

using tunlin::testing::shellQuoted;
using tunlin::testing::shippedHelpText;

using tunlin::testing::commandFound;
using tunlin::testing::commandLine;
using tunlin::testing::shellOutput;

// Its first page as batch mode shows it: the first 23 lines, the viewer's
// wait coming right after the 23rd CR.
std::string firstHelpPageAsShown();

}  // namespace tunlin::e2e
