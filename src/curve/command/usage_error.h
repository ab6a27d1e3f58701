#pragma once

#include <stdexcept>

namespace tunlin::curve {

// A command line that does not fit the usage: its message names what is
// wrong; the program prints it with the usage hint and exits with status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tunlin::curve
