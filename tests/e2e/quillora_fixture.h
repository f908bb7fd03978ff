#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "quillora/backend/json_reader.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace quillora::testing {

// Runs the built program with `home` as its HOME on the test's display, its output kept in
// `outputDirectory`; `extraEnvironment` overrides its environment (an empty value removes);
// `workingDirectory`, when given, is the folder it starts in.
inline std::unique_ptr<ChildProcess> startQuillora(
    const std::string& home, const std::string& outputDirectory,
    const std::vector<std::string>& options = {},
    const std::map<std::string, std::string>& extraEnvironment = {},
    const std::string& workingDirectory = "") {
  std::vector<std::string> argv = {QUILLORA_BINARY};
  // The shell becomes the program (exec), so the process is the program's all the same.
  if (!workingDirectory.empty()) {
    argv = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", workingDirectory, QUILLORA_BINARY};
  }
  argv.insert(argv.end(), options.begin(), options.end());
  std::map<std::string, std::string> environment{{"HOME", home},
                                                 {"XDG_SESSION_TYPE", ""},
                                                 {"WAYLAND_DISPLAY", ""},
                                                 {"GDK_BACKEND", "x11"},
                                                 {"NO_AT_BRIDGE", "1"}};
  for (const auto& [key, value] : extraEnvironment) environment[key] = value;
  return std::make_unique<ChildProcess>(argv, environment, outputDirectory);
}

// Runs the built program with a throw-away HOME on the test's display.
class QuilloraRun : public ::testing::Test {
 protected:
  std::unique_ptr<ChildProcess> start(const std::vector<std::string>& options = {}) {
    return startQuillora(home.path(), output.path(), options, extraEnvironment, workingDirectory);
  }

  // Set before start(): overrides of the program's environment (an empty value removes).
  std::map<std::string, std::string> extraEnvironment;

  // Set before start(): the folder the program starts in, when not the test's own.
  std::string workingDirectory;

  // Set before start(): `library` is preloaded into the program, to stand for a system that
  // refuses something.
  void preload(const std::string& library) {
    extraEnvironment["LD_PRELOAD"] = library;
    // A sanitized program checks that its runtime comes first; here it cannot.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    extraEnvironment["ASAN_OPTIONS"] =
        std::string(sanitizer != nullptr ? sanitizer : "") + ":verify_asan_link_order=0";
  }

  // For a test that types into a file chooser: GTK's chooser complains (a critical) when keys
  // come faster than it realizes its location entry, which must not end the program.
  void spareFileChooserCriticals() { extraEnvironment["G_DEBUG"] = ""; }

  // The program has reached its main loop once it catches SIGTERM itself.
  static bool running(const ChildProcess& process) { return process.catchesSignal(15); }

  std::string dataPath() const { return home.file(".config/quillora"); }

  // The data file's content, or null when it cannot be read as JSON.
  nlohmann::json readData() const { return readJson(dataPath()); }

  static nlohmann::json readJson(const std::string& path) {
    auto parsed = backend::parseJson(readFile(path));
    return parsed.ok() ? parsed.value() : nlohmann::json();
  }

  TempDir home;
  TempDir output;
};

// xdotool's answer, trimmed; empty when it found nothing.
inline std::string xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::string out = runCommand(argv);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The ids of the windows an xdotool search finds. A window that goes while the search looks at
// it ends xdotool with an X error and a partial answer: the search is made again.
inline std::vector<std::string> searchWindows(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"xdotool", "search"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  CommandResult result;
  for (int attempt = 0; attempt < 10; ++attempt) {
    result = runCommandWithStatus(argv);
    if (result.errors.find("X Error") == std::string::npos) break;
  }
  std::istringstream ids(result.output);
  std::vector<std::string> windows;
  for (std::string id; ids >> id;) windows.push_back(id);
  return windows;
}

// Whether a window manager runs on the display.
inline bool windowManagerRuns() {
  return runCommand({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
         std::string::npos;
}

// The visible note windows of the program.
inline std::vector<std::string> visibleNoteWindows(const ChildProcess& process) {
  return searchWindows({"--all", "--onlyvisible", "--pid", std::to_string(process.pid()), "--name",
                        "^Dirira Divad - "});
}

// The first visible window of the given process whose title matches, or empty.
inline std::string findWindow(pid_t pid, const std::string& title) {
  const auto windows = searchWindows(
      {"--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^" + title + "$"});
  return windows.empty() ? "" : windows.front();
}

// Presses `key` in `window` as a user at the keyboard does, only when that window is there and
// has the focus: a key meant for one dialog must never answer the next one.
inline bool pressIn(const std::string& window, const std::string& key) {
  if (!runCommandWithStatus({"xdotool", "windowfocus", "--sync", window}).succeeded) return false;
  if (xdotool({"getwindowfocus"}) != window) return false;
  return runCommandWithStatus({"xdotool", "key", key}).succeeded;
}

// Answers a file dialog of the program as a user at the keyboard does: opens its location
// entry, types the path and presses Return, again until the dialog has gone or asks a question
// of its own (the chooser accepts only once it has checked the typed folder). False when no
// dialog came.
inline bool chooseInFileDialog(const ChildProcess& process, const std::string& title,
                               const std::string& path) {
  std::string dialog;
  if (!waitUntil([&] {
        dialog = findWindow(process.pid(), title);
        return !dialog.empty();
      })) {
    return false;
  }
  xdotool({"windowfocus", "--sync", dialog});
  xdotool({"key", "ctrl+l", "ctrl+a"});
  xdotool({"type", "--delay", "5", path});
  const auto answered = [&] {
    return findWindow(process.pid(), title).empty() || !findWindow(process.pid(), "").empty();
  };
  return waitUntil([&] {
    if (answered()) return true;
    pressIn(dialog, "Return");
    // Give this Return its chance before pressing again: a slow first run takes its time to
    // close the chooser, and what it opens next must not get the next Return.
    return waitUntil(answered, 3000ms);
  });
}

}  // namespace quillora::testing
