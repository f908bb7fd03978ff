// Under a window manager with workspaces a note comes back on the workspace it was on, and one on
// all workspaces stays on all; without a window manager nothing of it is kept.
#include <signal.h>
#include <sys/stat.h>

#include "e2e/quillora_fixture.h"

namespace quillora::testing {
namespace {

using WorkspaceTest = QuilloraRun;

constexpr const char* kOnWorkspace = "Dirira Divad - ws100000";
constexpr const char* kOnAll = "Dirira Divad - ws200000";
// What the window manager says of a window on all workspaces.
constexpr unsigned long kAllWorkspaces = 0xFFFFFFFF;

// A note window by its title, shown on the current workspace or not (a manager unmaps the
// windows of other workspaces); empty when there is none.
std::string noteWindow(const ChildProcess& process, const std::string& title) {
  const auto windows =
      searchWindows({"--all", "--pid", std::to_string(process.pid()), "--name", "^" + title + "$"});
  return windows.empty() ? "" : windows.front();
}

// The window manager's workspace of a window, or -1 when it has none.
long long workspaceOf(const std::string& window) {
  const std::string property = runCommand({"xprop", "-id", window, "_NET_WM_DESKTOP"});
  const auto equals = property.find(" = ");
  return equals == std::string::npos ? -1 : std::stoll(property.substr(equals + 3));
}

TEST_F(WorkspaceTest, ANoteComesBackOnItsWorkspaceAndOneOnAllWorkspacesStaysThere) {
  ASSERT_EQ(mkdir(home.file(".config").c_str(), 0700), 0);
  writeFile(dataPath(), R"({"notes":[{"uuid":"ws100000","body":"one"},)"
                        R"({"uuid":"ws200000","body":"all"}]})");
  auto quillora = start();
  ASSERT_TRUE(
      waitUntil([&] { return running(*quillora) && visibleNoteWindows(*quillora).size() == 2; }));
  const bool workspaces =
      windowManagerRuns() && std::stoi("0" + xdotool({"get_num_desktops"})) >= 2;
  if (workspaces) {
    const std::string one = findWindow(quillora->pid(), kOnWorkspace);
    const std::string all = findWindow(quillora->pid(), kOnAll);
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(all.empty());
    xdotool({"set_desktop_for_window", one, "1"});
    xdotool({"set_desktop_for_window", all, "-1"});
    ASSERT_TRUE(waitUntil([&] {
      return workspaceOf(one) == 1 && workspaceOf(all) == kAllWorkspaces;
    }));  // The data file follows, with the next save.
    const auto kept = [&](std::size_t index) {
      nlohmann::json data = readData();
      if (!data.is_object() || !data["notes"].is_array() || data["notes"].size() <= index) {
        return -1.0;
      }
      nlohmann::json& properties = data["notes"][index]["properties"];
      const auto workspace = properties.find("workspace");
      return workspace != properties.end() && workspace->is_number() ? workspace->get<double>()
                                                                     : -1.0;
    };
    EXPECT_TRUE(waitUntil([&] { return kept(0) == 1 && kept(1) == kAllWorkspaces; }));
  }
  quillora->sendSignal(SIGTERM);
  ASSERT_EQ(quillora->waitForExit(), 0);
  auto notes = readData()["notes"];
  ASSERT_EQ(notes.size(), 2u);
  if (!workspaces) {
    for (const auto& note : notes) EXPECT_FALSE(note["properties"].contains("workspace")) << note;
    return;
  }
  EXPECT_EQ(notes[0]["properties"]["workspace"], 1);
  EXPECT_EQ(notes[1]["properties"]["workspace"], kAllWorkspaces);

  auto again = start();
  std::string one;
  std::string all;
  ASSERT_TRUE(waitUntil([&] {
    one = noteWindow(*again, kOnWorkspace);
    all = noteWindow(*again, kOnAll);
    return running(*again) && !one.empty() && !all.empty();
  }));
  EXPECT_TRUE(waitUntil([&] { return workspaceOf(one) == 1; })) << workspaceOf(one);
  EXPECT_TRUE(waitUntil([&] { return workspaceOf(all) == kAllWorkspaces; })) << workspaceOf(all);

  // Hidden and shown again, each note keeps its workspace.
  for (const char* action : {"--hide-all", "--show-all"}) {
    TempDir launchOutput;
    EXPECT_EQ(startQuillora(home.path(), launchOutput.path(), {action})->waitForExit(), 0);
  }
  EXPECT_TRUE(waitUntil([&] { return visibleNoteWindows(*again).size() == 1; }));
  EXPECT_TRUE(waitUntil([&] { return workspaceOf(one) == 1; })) << workspaceOf(one);
  EXPECT_TRUE(waitUntil([&] { return workspaceOf(all) == kAllWorkspaces; })) << workspaceOf(all);
  again->sendSignal(SIGTERM);
  EXPECT_EQ(again->waitForExit(), 0);
}

// A window manager that starts after the notes are up (a slow session, a manager restarted)
// puts every window on its current workspace: each note is moved back to its own, and the data
// file keeps it. Run on a display of its own, without a manager of the suite's.
using LateWindowManager = QuilloraRun;

TEST_F(LateWindowManager, NotesGoBackToTheirWorkspacesWhenTheManagerComesAfterThem) {
  ASSERT_FALSE(windowManagerRuns()) << "run on a display without a window manager";
  ASSERT_EQ(mkdir(home.file(".config").c_str(), 0700), 0);
  writeFile(dataPath(),
            R"({"notes":[{"uuid":"ws100000","body":"one","properties":{"workspace":2}},)"
            R"({"uuid":"ws200000","body":"all","properties":{"workspace":4294967295}}]})");
  auto quillora = start();
  ASSERT_TRUE(
      waitUntil([&] { return running(*quillora) && visibleNoteWindows(*quillora).size() == 2; }));
  const std::string one = findWindow(quillora->pid(), kOnWorkspace);
  const std::string all = findWindow(quillora->pid(), kOnAll);
  ASSERT_FALSE(one.empty());
  ASSERT_FALSE(all.empty());

  // Openbox's own configuration has four workspaces.
  TempDir managerOutput;
  ChildProcess manager({"/usr/bin/openbox"}, {{"HOME", home.path()}}, managerOutput.path());
  ASSERT_TRUE(waitUntil([&] {
    return windowManagerRuns() && std::stoi("0" + xdotool({"get_num_desktops"})) >= 3;
  })) << manager.standardError();
  EXPECT_TRUE(waitUntil([&] { return workspaceOf(one) == 2; })) << workspaceOf(one);
  EXPECT_TRUE(waitUntil([&] { return workspaceOf(all) == kAllWorkspaces; })) << workspaceOf(all);
  quillora->sendSignal(SIGTERM);
  ASSERT_EQ(quillora->waitForExit(), 0);
  manager.sendSignal(SIGTERM);
  manager.waitForExit();
  auto notes = readData()["notes"];
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0]["properties"]["workspace"], 2);
  EXPECT_EQ(notes[1]["properties"]["workspace"], kAllWorkspaces);
}

}  // namespace
}  // namespace quillora::testing
