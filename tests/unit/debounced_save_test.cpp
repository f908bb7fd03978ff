// The one pending save of the note set: however many windows ask, it runs once, and only while
// someone still wants it.
#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillora/backend/debounced_save.h"
#include "support/process.h"

namespace quillora::backend {
namespace {

using namespace std::chrono_literals;

// Runs the main loop until nothing is pending (a deadline of five seconds).
bool runUntilDone(const DebouncedSave& save) {
  return testing::waitUntil(
      [&] {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return !save.pending();
      },
      5000ms);
}

TEST(DebouncedSaveTest, RunsOnceForEveryoneWhoStillWantsIt) {
  struct Step {
    char action;  // 'r' request, 'w' withdraw, 'c' cancel, 'd' run the loop until done
    int asker;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int saves;
  };
  const Case cases[] = {
      {"a hundred windows ask", {}, 1},
      {"one of two withdraws", {{'r', 1}, {'r', 2}, {'w', 1}}, 1},
      {"all who asked withdraw", {{'r', 1}, {'r', 2}, {'w', 2}, {'w', 1}}, 0},
      {"one who never asked withdraws", {{'r', 1}, {'w', 2}}, 1},
      {"the same window asks again and withdraws once", {{'r', 1}, {'r', 1}, {'w', 1}}, 0},
      {"another save took it", {{'r', 1}, {'r', 2}, {'c', 0}}, 0},
      {"asked again after it ran", {{'r', 1}, {'d', 0}, {'r', 1}}, 2},
  };
  for (const Case& c : cases) {
    int saves = 0;
    DebouncedSave save(50, [&] { ++saves; });
    std::vector<Step> steps = c.steps;
    if (steps.empty()) {
      for (int asker = 1; asker <= 100; ++asker) steps.push_back({'r', asker});
    }
    int askers[101] = {};
    for (const Step& step : steps) {
      const void* asker = &askers[step.asker];
      if (step.action == 'r') save.request(asker);
      if (step.action == 'w') save.withdraw(asker);
      if (step.action == 'c') save.cancel();
      if (step.action == 'd') {
        ASSERT_TRUE(runUntilDone(save)) << c.what;
      }
    }
    ASSERT_TRUE(runUntilDone(save)) << c.what;
    EXPECT_EQ(saves, c.saves) << c.what;
  }
}

}  // namespace
}  // namespace quillora::backend
