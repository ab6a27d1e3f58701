#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "support/fixture_files.h"
#include "support/text_helpers.h"

namespace tunlin::e2e {

using tunlin::testing::shellQuoted;
using tunlin::testing::shippedHelpText;

// A command line run by the shell: its standard output, and its exit status
// through `status` when asked for (-1 when it did not exit normally).
std::string shellOutput(const std::string& command, int* status = nullptr);
// The words quoted for the shell, a blank between two.
std::string commandLine(std::initializer_list<std::string_view> words);

// Its first page as batch mode shows it: the first 23 lines, the viewer's
// wait coming right after the 23rd CR.
std::string firstHelpPageAsShown();

}  // namespace tunlin::e2e
