#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tunlin::curve {

// A command line that does not fit the usage: its message names what is
// wrong; the program prints it with the usage hint and exits with status 2.
// One about what a command's line lacks names the command, whose usage
// then follows the message.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  UsageError(const std::string& message, std::string_view command)
      : std::runtime_error(message), command_(command) {}

  // The command whose usage to show; empty for none.
  const std::string& usageOf() const { return command_; }

 private:
  std::string command_;
};

}  // namespace tunlin::curve
