#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "quillora/backend/json_reader.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/x_windows.h"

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

}  // namespace quillora::testing
