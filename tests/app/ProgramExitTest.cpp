// A program that meets an error it did not handle ends with a failure status and says why.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/ProgramExit.h"

TEST(ProgramExit, AFatalErrorEndsWithAFailureStatusAndItsText) {
  testing::internal::CaptureStderr();
  const int Status = RunProgram("tarq-player", [] () -> int { throw std::runtime_error("no display"); });
  EXPECT_EQ(Status, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "tarq-player: no display\n");

  testing::internal::CaptureStderr();
  EXPECT_EQ(RunProgram("tarq-player", [] () -> int { throw 42; }), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("tarq-player:"), std::string::npos);
}

TEST(ProgramExit, ANormalEndKeepsItsStatus) {
  EXPECT_EQ(RunProgram("tarq-player", [] { return 0; }), 0);
  EXPECT_EQ(RunProgram("tarq-player", [] { return 3; }), 3);
}
