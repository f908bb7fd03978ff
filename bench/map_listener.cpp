/*
 * Times a program's windows as they appear, over an X connection of its own. The constructor
 * subscribes to events about the root's children; reset sets the rule and drops older events;
 * waitForMapped then sleeps on the connection and lets handlePending filter and count. Call reset
 * before each launch, or the windows of the launch before still count.
 */
#include "map_listener.h"

#include <X11/Xutil.h>
#include <poll.h>

#include <memory>
#include <stdexcept>
#include <utility>

namespace quillora::bench {

namespace {

// A window can be gone by the time its name is asked for; that is no error of ours.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

struct XFreeDeleter {
  void operator()(char* text) const { XFree(text); }
};

}  // namespace

MapListener::MapListener() {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) throw std::runtime_error("cannot open the X display");
  XSetErrorHandler(ignoreErrors);
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  // The server has handled the subscription once this returns, so no later map is missed.
  XSync(display_, False);
}

MapListener::~MapListener() { XCloseDisplay(display_); }

void MapListener::reset(WindowRule rule) {
  rule_ = std::move(rule);
  // The round trip brings in what the server has sent so far, for the loop below to drop.
  XSync(display_, False);
  XEvent event;
  while (XPending(display_) > 0) XNextEvent(display_, &event);
  windows_.clear();
  first_.reset();
  last_.reset();
}

bool MapListener::matches(Window window) {
  char* raw = nullptr;
  if (XFetchName(display_, window, &raw) == 0 || raw == nullptr) return false;
  const std::unique_ptr<char, XFreeDeleter> name(raw);
  if (std::string(name.get()).rfind(rule_.titlePrefix, 0) != 0) return false;
  if (rule_.windowClass.empty()) return true;
  XClassHint hint{};
  if (XGetClassHint(display_, window, &hint) == 0) return false;
  const std::unique_ptr<char, XFreeDeleter> instance(hint.res_name), windowClass(hint.res_class);
  return windowClass && rule_.windowClass == windowClass.get();
}

void MapListener::handlePending() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type != MapNotify) continue;
    // Taken before the name round trip, so that it is the time the event arrived.
    const auto now = Clock::now();
    if (event.xmap.override_redirect || !matches(event.xmap.window)) continue;
    // A window mapped a second time is not inserted again, so it does not move the last time.
    if (windows_.insert(event.xmap.window).second) last_ = now;
    if (!first_) first_ = now;
  }
}

bool MapListener::waitForMapped(std::size_t count, Clock::time_point deadline) {
  for (;;) {
    // Before poll, since Xlib may already hold events in its own queue, which the socket would not
    // show.
    handlePending();
    if (windows_.size() >= count) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left));
  }
}

void MapListener::parkPointer() {
  const int screen = DefaultScreen(display_);
  XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0,
               DisplayWidth(display_, screen) - 1, DisplayHeight(display_, screen) - 1);
  XSync(display_, False);
}

}  // namespace quillora::bench
