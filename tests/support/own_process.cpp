/*
 * Ends the process with status 1 if the running GoogleTest test has a failure and 0 otherwise,
 * after writing its failed parts to standard error.
 */
#include "support/own_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace quillora::testing {

void endWithVerdict() {
  const ::testing::TestResult* result =
      ::testing::UnitTest::GetInstance()->current_test_info()->result();
  for (int i = 0; i < result->total_part_count(); ++i) {
    const auto& part = result->GetTestPartResult(i);
    if (part.failed()) {
      std::fprintf(stderr, "%s:%d: %s\n", part.file_name() != nullptr ? part.file_name() : "?",
                   part.line_number(), part.summary());
    }
  }
  // Flushed by hand, because _Exit skips exit handlers and static destructors.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

}  // namespace quillora::testing
