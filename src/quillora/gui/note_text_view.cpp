#include "quillora/gui/note_text_view.h"

#include <algorithm>

namespace quillora::gui {
namespace {

struct NoteTextView {
  GtkTextView parent;
};

struct NoteTextViewClass {
  GtkTextViewClass parent;
};

// The least size of a scroller of a note's text: what the text view asks for in its place. It
// depends on the theme only, so it is measured once.
struct LeastSize {
  int width = 0;
  int height = 0;
};

const LeastSize& scrollerLeastSize() {
  static const LeastSize least = [] {
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    g_object_ref_sink(scroller);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
    // Its scrollbars count once it holds a text.
    gtk_container_add(GTK_CONTAINER(scroller), gtk_text_view_new());
    gtk_widget_show_all(scroller);
    LeastSize size;
    int natural = 0;
    gtk_widget_get_preferred_width(scroller, &size.width, &natural);
    gtk_widget_get_preferred_height(scroller, &size.height, &natural);
    gtk_widget_destroy(scroller);
    g_object_unref(scroller);
    return size;
  }();
  return least;
}

GtkWidgetClass* parentClass = nullptr;

void preferredWidth(GtkWidget* widget, int* minimum, int* natural) {
  // A scroller does not pass its child's width on: the text wraps at whatever width it gets.
  (void)widget;
  *minimum = *natural = scrollerLeastSize().width;
}

void preferredHeight(GtkWidget* widget, int* minimum, int* natural) {
  int textMinimum = 0;
  int textNatural = 0;
  parentClass->get_preferred_height(widget, &textMinimum, &textNatural);
  *minimum = scrollerLeastSize().height;
  *natural = std::max(textNatural, *minimum);
}

void preferredHeightForWidth(GtkWidget* widget, int /*width*/, int* minimum, int* natural) {
  preferredHeight(widget, minimum, natural);
}

void preferredWidthForHeight(GtkWidget* widget, int /*height*/, int* minimum, int* natural) {
  preferredWidth(widget, minimum, natural);
}

void noteTextViewClassInit(gpointer klass, gpointer /*data*/) {
  parentClass = GTK_WIDGET_CLASS(g_type_class_peek_parent(klass));
  auto* widgetClass = GTK_WIDGET_CLASS(klass);
  widgetClass->get_preferred_width = preferredWidth;
  widgetClass->get_preferred_height = preferredHeight;
  widgetClass->get_preferred_height_for_width = preferredHeightForWidth;
  widgetClass->get_preferred_width_for_height = preferredWidthForHeight;
}

}  // namespace

GType note_text_view_get_type() {
  static const GType type = g_type_register_static_simple(
      GTK_TYPE_TEXT_VIEW, "QuilloraNoteText", sizeof(NoteTextViewClass), noteTextViewClassInit,
      sizeof(NoteTextView), nullptr, GTypeFlags(0));
  return type;
}

bool note_text_view_overflows(GtkWidget* view) {
  int textMinimum = 0;
  int textNatural = 0;
  parentClass->get_preferred_height(view, &textMinimum, &textNatural);
  if (textNatural > gtk_widget_get_allocated_height(view)) return true;
  // What cannot wrap, a picture, may be wider than the note.
  parentClass->get_preferred_width(view, &textMinimum, &textNatural);
  return textNatural > gtk_widget_get_allocated_width(view);
}

}  // namespace quillora::gui
