#pragma once

#include <functional>

#include <glib.h>

namespace quillora::app {

// Routes SIGINT and SIGTERM to the main loop. The first one runs `onFirstSignal` there; later
// ones are caught and ignored, so they cannot end the process before its final save.
class SignalWaiter {
 public:
  explicit SignalWaiter(std::function<void()> onFirstSignal);
  SignalWaiter(const SignalWaiter&) = delete;
  SignalWaiter& operator=(const SignalWaiter&) = delete;
  ~SignalWaiter();

 private:
  static gboolean onSignal(gpointer self);

  std::function<void()> onFirstSignal_;
  bool signalled_ = false;
  guint interruptSource_ = 0;
  guint terminateSource_ = 0;
};

}  // namespace quillora::app
