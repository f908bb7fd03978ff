#pragma once

#include <gtest/gtest.h>

namespace quillora::testing {

// Death tests of this fixture run in a fresh copy of the test program (for state a process
// keeps for its whole run): forking one that already runs GLib's threads is unsafe.
class FreshProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Ends such a copy with the verdict of the checks made in it. GoogleTest prints nothing in the
// copy, so each failure goes to standard error, which the parent shows.
[[noreturn]] void endWithVerdict();

}  // namespace quillora::testing
