#pragma once

#include <stdexcept>

namespace tunlin::curve {

// A fault the user must see: the message is complete and printable, e.g.
// "points.csv:7: not a number: 'abc'".
class CurveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tunlin::curve
