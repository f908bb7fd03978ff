#pragma once

#include <gtk/gtk.h>

namespace quillora::gui {

// Gives an X11 window the class hint instance "quillora-note-<id>" and class
// "Quillora-Note-<id>". Returns 1 when the hint was set and reads back, 0 otherwise (with one
// line on standard error saying why). For X11 windows only.
extern "C" int set_unique_wm_class(GtkWindow* window, const char* id);

}  // namespace quillora::gui
