#include <gtest/gtest.h>

#include "e2e/run_binary.h"

namespace tunlin::e2e {
namespace {

TEST(RedirectedRun, DefaultRunEndsWithStatusZero) {
  const RunOutput run = runTunlin("y ");
  EXPECT_EQ(run.exitStatus, 0);
}

}  // namespace
}  // namespace tunlin::e2e
