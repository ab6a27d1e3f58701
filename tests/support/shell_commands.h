#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tunlin::testing {

// A command line run by the shell: its standard output, and its exit status
// through `status` when asked for (-1 when it did not exit normally).
std::string shellOutput(const std::string& command, int* status = nullptr);
// The words quoted for the shell, a blank between two.
std::string commandLine(std::initializer_list<std::string_view> words);
// Whether the shell finds `name`, for a test that needs a program of the
// machine's.
bool commandFound(std::string_view name);

}  // namespace tunlin::testing
