#pragma once

#include <gtk/gtk.h>

namespace quillora::gui {

// The text view of a note: a GtkTextView that asks for no more room than the scroller it may
// later sit in would, so that a text taller than its note never grows the window. Its natural
// height stays its text's, by which a note tells when its text needs scrolling.
GType note_text_view_get_type();

// The text view's natural height exceeds the height it was given, or its natural width the
// width.
bool note_text_view_overflows(GtkWidget* view);

}  // namespace quillora::gui
