#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

// The X display as a user's hands and eyes meet it: xdotool's searches, keys and dialogs.
namespace quillora::testing {

// xdotool's answer, trimmed; empty when it found nothing.
inline std::string xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::string out = runCommand(argv);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The lines an xdotool search (and what is chained to it) prints. A window that goes while the
// search looks at it ends xdotool with an X error and a partial answer: the search is made again.
inline std::vector<std::string> searchLines(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"xdotool", "search"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  CommandResult result;
  for (int attempt = 0; attempt < 10; ++attempt) {
    result = runCommandWithStatus(argv);
    if (result.errors.find("X Error") == std::string::npos) break;
  }
  std::istringstream output(result.output);
  std::vector<std::string> lines;
  for (std::string line; std::getline(output, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The ids of the windows an xdotool search finds.
inline std::vector<std::string> searchWindows(const std::vector<std::string>& arguments) {
  return searchLines(arguments);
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
// of its own (the chooser accepts only once it has checked the typed folder). When `typed`
// can tell whether the entry holds the path, the typing is made again until it does: keys a
// busy chooser took before its entry was there went elsewhere. False when no dialog came.
inline bool chooseInFileDialog(const ChildProcess& process, const std::string& title,
                               const std::string& path,
                               const std::function<bool()>& typed = nullptr) {
  std::string dialog;
  if (!waitUntil([&] {
        dialog = findWindow(process.pid(), title);
        return !dialog.empty();
      })) {
    return false;
  }
  const auto type = [&] {
    xdotool({"windowfocus", "--sync", dialog});
    xdotool({"key", "ctrl+l", "ctrl+a"});
    xdotool({"type", "--delay", "5", path});
  };
  type();
  if (typed && !waitUntil(typed, 3000ms) && !waitUntil([&] {
        type();
        return waitUntil(typed, 3000ms);
      })) {
    return false;
  }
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
