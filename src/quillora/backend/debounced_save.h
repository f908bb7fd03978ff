#pragma once

#include <functional>
#include <set>

#include <sigc++/connection.h>

namespace quillora::backend {

// One pending save for the whole note set, however many windows ask for it. Each request starts
// the wait again, so a drag, or every window placing itself at start, costs one write after the
// last request; a save per window would rewrite every note once per window.
class DebouncedSave {
 public:
  DebouncedSave(unsigned delayMs, std::function<void()> save);
  ~DebouncedSave();
  DebouncedSave(const DebouncedSave&) = delete;
  DebouncedSave& operator=(const DebouncedSave&) = delete;

  // `asker` (a window) wants the set saved once the delay has passed without another request.
  void request(const void* asker);
  // `asker` no longer wants it (hidden, deleted or gone): the save is dropped once nobody does.
  void withdraw(const void* asker);
  // Nothing is pending any more: the set has just been saved by other means.
  void cancel();
  bool pending() const { return timer_.connected(); }

 private:
  bool onTimeout();

  unsigned delayMs_;
  std::function<void()> save_;
  std::set<const void*> askers_;
  sigc::connection timer_;
};

}  // namespace quillora::backend
