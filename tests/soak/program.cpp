#include "soak/program.h"

#include <X11/Xlib.h>
#include <signal.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "support/x_windows.h"

namespace quillora::soak {

void fail(const std::string& what) { throw Failure{what}; }

void require(const std::function<bool()>& condition, const std::string& what,
             std::chrono::milliseconds deadline) {
  if (!testing::waitUntil(condition, deadline)) fail(what);
}

Program::Program(std::string binary, std::string watcher)
    : binary_(std::move(binary)), host_(watcher) {
  if (!host_.ok()) fail("the tray host did not start");
  std::filesystem::create_directories(configFolder());
}

Program::~Program() {
  tray_.reset();
  process_.reset();
}

std::map<std::string, std::string> Program::environment() const {
  return {{"HOME", home_.path()},
          {"XDG_SESSION_TYPE", ""},
          {"WAYLAND_DISPLAY", ""},
          {"GDK_BACKEND", "x11"},
          // Dialogs are driven as a screen reader drives them.
          {"NO_AT_BRIDGE", ""},
          // GTK's choosers keep their settings in memory, not in the real home's database.
          {"GSETTINGS_BACKEND", "memory"}};
}

void Program::start(const std::vector<std::string>& options) {
  std::vector<std::string> argv = {binary_};
  // A replay may want the program's own account of what it did.
  if (std::getenv("SOAK_DEBUG") != nullptr) argv.push_back("--debug");
  argv.insert(argv.end(), options.begin(), options.end());
  outputs_.push_back(std::make_unique<TempDir>());
  const std::size_t before = host_.registrations();
  process_ = std::make_unique<ChildProcess>(argv, environment(), outputs_.back()->path());
  require([&] { return process_->catchesSignal(SIGTERM); },
          "the program did not start:\n" + output());
  tray_ = host_.itemAfter(before, kDeadline);
  if (!tray_) fail("the tray item did not register:\n" + output());
  // A loaded machine may leave the first question about its menu unanswered.
  require(
      [&] {
        if (!tray_->ok()) tray_ = host_.itemAfter(before, kDeadline);
        return tray_->ok();
      },
      "the registered tray item shows no menu:\n" + output());
}

int Program::stop(int signal) {
  process_->sendSignal(signal);
  const auto status = process_->waitForExit(kDeadline);
  if (!status) fail("the program did not end on signal " + std::to_string(signal));
  ended_ += process_->standardOutput() + process_->standardError();
  tray_.reset();
  process_.reset();
  return *status;
}

std::string Program::kill() {
  process_->sendSignal(SIGSTOP);
  // Stopped, it writes nothing more: what is there now is what the kill leaves.
  require(
      [&] {
        return testing::readFile("/proc/" + std::to_string(pid()) + "/stat").find(") T ") !=
               std::string::npos;
      },
      "the program did not stop");
  std::string left = testing::readFile(dataPath());
  if (stop(SIGKILL) != 128 + SIGKILL) fail("the program outlived SIGKILL");
  return left;
}

void Program::launchBeside(const std::vector<std::string>& options) {
  std::vector<std::string> argv = {binary_};
  // A replay may want the program's own account of what it did.
  if (std::getenv("SOAK_DEBUG") != nullptr) argv.push_back("--debug");
  argv.insert(argv.end(), options.begin(), options.end());
  TempDir output;
  ChildProcess launch(argv, environment(), output.path());
  const auto status = launch.waitForExit(kDeadline);
  ended_ += launch.standardOutput() + launch.standardError();
  if (status != 0) {
    fail("a launch beside the program ended with " +
         (status ? std::to_string(*status) : std::string("no end")));
  }
}

void Program::click(const std::string& label) {
  const testing::MenuEntry entry = testing::waitForEntry(*tray_, label, kDeadline);
  if (entry.label != label || !tray_->click(entry.id)) fail("no tray entry " + label);
}

std::string Program::windowOf(const std::string& uuid) const {
  return testing::findWindow(pid(), std::string(kTitlePrefix) + uuid.substr(0, 8));
}

std::vector<std::string> Program::shownNotes() const {
  // One search names them all: a name asked window by window costs a process per note.
  std::vector<std::string> ids;
  for (const std::string& title :
       testing::searchLines({"--all", "--onlyvisible", "--pid", std::to_string(pid()), "--name",
                             "^" + std::string(kTitlePrefix), "getwindowname", "%@"})) {
    if (title.rfind(kTitlePrefix, 0) == 0) ids.push_back(title.substr(kTitlePrefix.size()));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::string Program::output() const {
  return ended_ + (process_ ? process_->standardOutput() + process_->standardError() : "");
}

FocusSink::FocusSink() {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) fail("no X display");
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 1000, 800, 120, 80, 0, 0,
                                0xffffff);
  XStoreName(display_, window_, "soak focus sink");
  XMapWindow(display_, window_);
  XSync(display_, False);
  id_ = std::to_string(window_);
  require(
      [&] {
        return testing::xdotool({"getwindowname", id_}) == "soak focus sink";
      },
      "the focus window did not map");
}

FocusSink::~FocusSink() {
  if (display_ == nullptr) return;
  XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

namespace {

int ignoreError(::Display*, XErrorEvent*) { return 0; }

}  // namespace

bool pointerIsOver(const std::string& window) {
  unsigned long target = 0;
  const auto parsed = std::from_chars(window.data(), window.data() + window.size(), target);
  if (window.empty() || parsed.ec != std::errc() || parsed.ptr != window.data() + window.size()) {
    fail("no window to point at: \"" + window + "\"");
  }
  std::unique_ptr<::Display, int (*)(::Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
  if (!display) fail("no X display");
  // The window may go while it is looked at: that is an answer, not a reason to end.
  const auto previous = XSetErrorHandler(ignoreError);
  const ::Window root = DefaultRootWindow(display.get());
  ::Window rootUnder = 0, under = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int mask = 0;
  bool over = false;
  if (XQueryPointer(display.get(), root, &rootUnder, &under, &rootX, &rootY, &x, &y, &mask) &&
      under != 0) {
    // `under` is the top-level window there: the window manager's frame of a note, or the note.
    for (::Window at = target; at != 0 && at != root && !over;) {
      over = at == under;
      ::Window parent = 0;
      ::Window* children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(display.get(), at, &rootUnder, &parent, &children, &count)) break;
      if (children != nullptr) XFree(children);
      at = parent;
    }
  }
  XSync(display.get(), False);
  XSetErrorHandler(previous);
  return over;
}

bool FocusSink::take() const {
  testing::xdotool({"windowactivate", "--sync", id_});
  return testing::waitUntil([&] { return testing::xdotool({"getwindowfocus"}) == id_; }, kDeadline);
}

}  // namespace quillora::soak
