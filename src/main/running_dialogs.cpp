#include "main/running_dialogs.h"

#include <gtk/gtk.h>

namespace quillora::app {

void endRunningDialogs() {
  GList* toplevels = gtk_window_list_toplevels();
  // The list does not hold its windows: a response may destroy one of them.
  for (GList* entry = toplevels; entry != nullptr; entry = entry->next) g_object_ref(entry->data);
  for (GList* entry = toplevels; entry != nullptr; entry = entry->next) {
    GtkWidget* window = GTK_WIDGET(entry->data);
    if (GTK_IS_DIALOG(window) && gtk_widget_get_visible(window)) {
      gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_DELETE_EVENT);
    }
  }
  g_list_free_full(toplevels, g_object_unref);
}

}  // namespace quillora::app
