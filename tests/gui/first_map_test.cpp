// Work that waits for the first note window on screen: the tray indicator's creation.
#include <gtkmm/window.h>

#include "main/first_map.h"
#include "tests/gui/gui_fixture.h"

namespace quillora::testing {
namespace {

// Far beyond any wait of these tests: what they see is the windows' doing.
constexpr unsigned kNoDeadline = 3600 * 1000;

TEST(FirstMap, RunsOnceTheFirstWindowIsOnScreenAndOnlyOnce) {
  Gtk::Window first;
  Gtk::Window second;
  int runs = 0;
  bool mappedWhenRun = false;
  app::FirstMap watch(
      {&first, &second},
      [&] {
        ++runs;
        mappedWhenRun = first.get_mapped() || second.get_mapped();
      },
      kNoDeadline);
  // Nothing is on screen before the windows are shown.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(runs, 0);

  second.show();
  ASSERT_TRUE(pumpUntil([&] { return runs == 1; }));
  EXPECT_TRUE(mappedWhenRun);
  first.show();
  ASSERT_TRUE(pumpUntil([&] { return first.get_mapped(); }));
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(runs, 1);
}

TEST(FirstMap, WithoutAWindowRunsWhenTheLoopIsIdle) {
  int runs = 0;
  app::FirstMap watch(
      {}, [&] { ++runs; }, kNoDeadline);
  EXPECT_EQ(runs, 0);
  ASSERT_TRUE(pumpUntil([&] { return runs == 1; }));
}

TEST(FirstMap, AWindowThatNeverMapsLeavesTheWorkToTheDeadline) {
  Gtk::Window never;
  int runs = 0;
  app::FirstMap watch(
      {&never}, [&] { ++runs; }, 200);
  ASSERT_TRUE(pumpUntil([&] { return runs == 1; }));
  EXPECT_FALSE(never.get_mapped());
}

}  // namespace
}  // namespace quillora::testing
