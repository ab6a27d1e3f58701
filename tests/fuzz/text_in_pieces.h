#pragma once

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "curve/input/bounded_lines.h"

namespace tunlin::curve::fuzzing {

// The text in pieces of `size` bytes, as a pipe may deliver it.
inline ByteSource textInPieces(std::string_view text, std::size_t size) {
  return [text, size](std::span<char> into) mutable {
    const std::size_t count = std::min({into.size(), text.size(), size});
    std::memcpy(into.data(), text.data(), count);
    text.remove_prefix(count);
    return count;
  };
}

}  // namespace tunlin::curve::fuzzing
