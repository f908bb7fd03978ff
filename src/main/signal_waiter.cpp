/*
 * Turns SIGINT and SIGTERM into main-loop callbacks that share one flag, so whichever comes first
 * runs the stored function and later ones do nothing.
 */
#include "main/signal_waiter.h"

#include <glib-unix.h>
#include <signal.h>

namespace quillora::app {

SignalWaiter::SignalWaiter(std::function<void()> onFirstSignal)
    : onFirstSignal_(std::move(onFirstSignal)) {
  interruptSource_ = g_unix_signal_add(SIGINT, &SignalWaiter::onSignal, this);
  terminateSource_ = g_unix_signal_add(SIGTERM, &SignalWaiter::onSignal, this);
}

SignalWaiter::~SignalWaiter() {
  g_source_remove(interruptSource_);
  g_source_remove(terminateSource_);
}

gboolean SignalWaiter::onSignal(gpointer self) {
  auto* waiter = static_cast<SignalWaiter*>(self);
  if (!waiter->signalled_) {
    // Set before the call, so the other signal, dispatched by a loop nested in the callback,
    // cannot run it again.
    waiter->signalled_ = true;
    waiter->onFirstSignal_();
  }
  // Stay installed: removing the source would restore the default, fatal disposition.
  return G_SOURCE_CONTINUE;
}

}  // namespace quillora::app
