#include "main/signal_waiter.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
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
    waiter->signalled_ = true;
    waiter->onFirstSignal_();
  }
  // Stay installed: removing the source would restore the default, fatal disposition.
  return G_SOURCE_CONTINUE;
}

void endRunningDialogs() {
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* entry = toplevels; entry != nullptr; entry = entry->next) {
    GtkWidget* window = GTK_WIDGET(entry->data);
    if (GTK_IS_DIALOG(window) && gtk_widget_get_visible(window)) {
      gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_DELETE_EVENT);
    }
  }
  g_list_free(toplevels);
}

}  // namespace quillora::app
