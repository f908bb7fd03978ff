#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tray_host.h"

// Xlib's display, declared here: its header's macros clash with the program's names.
struct _XDisplay;

namespace quillora::soak {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::TempDir;
using testing::TrayClient;

// How long anything the program does may take on a loaded machine, under the sanitizers too.
inline constexpr std::chrono::milliseconds kDeadline = 30000ms;
// A note window's title: this, then the first eight characters of the note's uuid.
inline constexpr std::string_view kTitlePrefix = "Dirira Divad - ";

// Something the program did that it must not: the run ends with the seed and the last actions.
struct Failure {
  std::string what;
};
[[noreturn]] void fail(const std::string& what);
// Waits for `condition` as the fixtures do, failing with `what` when it never holds.
void require(const std::function<bool()>& condition, const std::string& what,
             std::chrono::milliseconds deadline = kDeadline);

// The program under test with its throw-away home, on the display the driver runs on, with the
// tray host it registers with. One run at a time; each run's output is kept for the checks.
class Program {
 public:
  Program(std::string binary, std::string watcher);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program();

  // Starts a run with `options` and waits until its main loop and its tray item are there.
  void start(const std::vector<std::string>& options = {});
  // Ends the run with `signal` and gives its exit status.
  int stop(int signal);
  // Ends the run with SIGKILL at a moment when no write is under way (stopped first), and gives
  // the data file as the kill left it.
  std::string kill();
  bool running() const { return process_ != nullptr; }
  const ChildProcess& process() const { return *process_; }
  pid_t pid() const { return process_->pid(); }
  const TrayClient& tray() const { return *tray_; }

  // A launch beside the running program, as a desktop key or a second start makes it: it must
  // end by itself, and well.
  void launchBeside(const std::vector<std::string>& options);

  // The title GTK gives the program's popup menus: the name it was started by.
  std::string menuTitle() const { return binary_.substr(binary_.rfind('/') + 1); }

  // Clicks the tray menu's entry with that label.
  void click(const std::string& label);

  // The visible window of the note, or empty.
  std::string windowOf(const std::string& uuid) const;
  // The short ids the visible note windows show in their titles, sorted; a note shown twice
  // is there twice.
  std::vector<std::string> shownNotes() const;

  const TempDir& home() const { return home_; }
  std::string dataPath() const { return home_.file(".config/quillora"); }
  std::string configFolder() const { return home_.file(".config"); }
  // Everything every run printed so far, the current one included.
  std::string output() const;
  // The environment every start and launch gets.
  std::map<std::string, std::string> environment() const;

 private:
  std::string binary_;
  TempDir home_;
  testing::TrayHost host_;
  std::vector<std::unique_ptr<TempDir>> outputs_;
  std::unique_ptr<ChildProcess> process_;
  std::unique_ptr<TrayClient> tray_;
  std::string ended_;
};

// Whether the pointer is over `window` (an X id), no other window above it there.
bool pointerIsOver(const std::string& window);

// A window of the driver's own that takes the keyboard from the notes, as a click into another
// program does: the note that had it sees its focus go.
class FocusSink {
 public:
  FocusSink();
  FocusSink(const FocusSink&) = delete;
  FocusSink& operator=(const FocusSink&) = delete;
  ~FocusSink();

  // Gives it the keyboard; false when the window manager did not.
  bool take() const;

 private:
  ::_XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
  std::string id_;
};

}  // namespace quillora::soak
