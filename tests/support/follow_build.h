#pragma once

#include <gtest/gtest.h>

// For the binaries built with TUNLIN_FOLLOW_BUILT: whether the built
// tunlin-curve has follow, which it has where the build took Hamlib's header.
namespace tunlin::testing {

inline constexpr bool kFollowBuilt = TUNLIN_FOLLOW_BUILT;
inline constexpr const char* kNoFollowBuilt =
    "tunlin-curve was built without Hamlib's header: it has no follow";

// The tests that run the built follow skip where it has none.
class BuiltFollow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kFollowBuilt) GTEST_SKIP() << kNoFollowBuilt;
  }
};

}  // namespace tunlin::testing
