// The built-in interface files build in GTK and hold every object later code looks up, with the
// documented classes; the style sheet template is accepted by GTK once filled in.
#include <gtest/gtest.h>

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include "quillora/gui/builder_utils.h"
#include "quillora/gui/note_text_view.h"
#include "resources/embedded_resources.h"

namespace quillora {
namespace {

// Builds the embedded interface descriptions with Gtk::Builder and checks, by id and GObject
// class, that the objects in each table are there; the style sheet template is filled in and
// handed to GTK's CSS parser. The tables go through expectObjects, while gui::getObject gives
// typed access where a test reads properties or cleans up. Any custom class has to be registered
// before the description naming it is parsed. Each test that builds an interface ends by deleting
// its top-level windows, because gtkmm leaves those to the caller.
struct ObjectCase {
  const char* id;
  const char* typeName;
};

// Looks up each row's id, then its class name, then compares the two. The ASSERT lines return from
// this helper alone: the rows after a failing one are skipped, but the calling test carries on.
void expectObjects(const Glib::RefPtr<Gtk::Builder>& builder,
                   std::initializer_list<ObjectCase> objects) {
  for (const auto& object : objects) {
    Glib::RefPtr<Glib::Object> found = builder->get_object(object.id);
    ASSERT_TRUE(found) << object.id;
    // GObject knows a class name only once its type is registered, so this lookup relies on the
    // builder having already created the objects. A misspelt name in a table gives G_TYPE_INVALID
    // and is reported as such, not as an object of the wrong class.
    const GType expected = g_type_from_name(object.typeName);
    ASSERT_NE(expected, G_TYPE_INVALID) << object.typeName;
    // Subclasses pass too: a GtkButtonBox would satisfy a row asking for GtkBox, but not the other
    // way round.
    EXPECT_TRUE(g_type_is_a(G_OBJECT_TYPE(found->gobj()), expected))
        << object.id << " is a " << G_OBJECT_TYPE_NAME(found->gobj());
  }
}

TEST(InterfaceFiles, NoteWindowHoldsItsWidgets) {
  // The builder resolves classes by name, and QuilloraNoteText is not one of GTK's own, so its
  // type must exist before the parse below.
  g_type_ensure(gui::note_text_view_get_type());
  auto builder = Gtk::Builder::create_from_string(
      gui::removePixbufProperties(resources::GetEmbeddedUI("StickyNotes.ui").value()));
  expectObjects(builder, {{"imgAdd", "GtkImage"},
                          {"imgClose", "GtkImage"},
                          {"imgDropdown", "GtkImage"},
                          {"imgLock", "GtkImage"},
                          {"imgUnlock", "GtkImage"},
                          {"headerbar", "GtkHeaderBar"},
                          {"MainWindow", "GtkWindow"},
                          {"mainBox", "GtkBox"},
                          {"topBox", "GtkBox"},
                          {"bClose", "GtkButton"},
                          {"movebox1", "GtkEventBox"},
                          {"bAdd", "GtkButton"},
                          {"bMenu", "GtkButton"},
                          {"bLock", "GtkButton"},
                          {"txtNote", "QuilloraNoteText"},
                          {"bottomBox", "GtkBox"},
                          {"movebox2", "GtkEventBox"},
                          {"eResizeR", "GtkEventBox"},
                          {"imgResizeR", "GtkImage"}});
  auto window = gui::getObject<Gtk::Window>(builder, "MainWindow");
  // Stops the test here if the lookup failed, before value() is dereferenced.
  ASSERT_TRUE(window.ok());
  EXPECT_EQ(window.value()->get_title(), "Dirira Divad");
  EXPECT_EQ(window.value()->get_name(), "main-window");
  EXPECT_FALSE(window.value()->get_decorated());
  EXPECT_TRUE(window.value()->get_skip_taskbar_hint());
  // Asking for the base class is enough: the QuilloraNoteText object is handed out as a
  // Gtk::TextView.
  EXPECT_EQ(gui::getObject<Gtk::TextView>(builder, "txtNote").value()->get_name(), "txt-note");
  EXPECT_EQ(gui::getObject<Gtk::Button>(builder, "bClose").value()->get_tooltip_text(), "Delete");
  EXPECT_EQ(gui::getObject<Gtk::Button>(builder, "bAdd").value()->get_tooltip_text(), "New Note");
  // Comes last because destroying the window takes its child widgets with it.
  delete window.value();
}

TEST(InterfaceFiles, GlobalDialogsHoldTheirWidgets) {
  auto builder =
      Gtk::Builder::create_from_string(resources::GetEmbeddedUI("GlobalDialogs.ui").value());
  expectObjects(builder, {{"AboutWindow", "GtkDialog"},
                          {"aboutdialog-vbox1", "GtkBox"},
                          {"aboutdialog-action_area1", "GtkButtonBox"},
                          {"bAboutClose", "GtkButton"},
                          {"swAbout", "GtkScrolledWindow"},
                          {"tvAbout", "GtkTextView"},
                          {"HelpWindow", "GtkDialog"},
                          {"helpdialog-vbox1", "GtkBox"},
                          {"helpdialog-action_area1", "GtkButtonBox"},
                          {"bHelpClose", "GtkButton"},
                          {"swHelp", "GtkScrolledWindow"},
                          {"tvHelp", "GtkTextView"},
                          {"wSettings", "GtkDialog"},
                          {"dialog-vbox1", "GtkBox"},
                          {"dialog-action_area1", "GtkButtonBox"},
                          {"bSettingsOK", "GtkButton"},
                          {"nbSettings", "GtkNotebook"},
                          {"boxcategoriesOuter", "GtkBox"},
                          {"boxAddCategory", "GtkBox"},
                          {"bAddCategory", "GtkButton"},
                          {"boxDefaultCategory", "GtkBox"},
                          {"labelDefaultCategory", "GtkLabel"},
                          {"labelDefaultCategoryName", "GtkLabel"},
                          {"scrolledwindow1", "GtkScrolledWindow"},
                          {"viewport1", "GtkViewport"},
                          {"gridCategories", "GtkGrid"},
                          {"labelHeaderCategory", "GtkLabel"},
                          {"labelHeaderBGColor", "GtkLabel"},
                          {"labelHeaderFontColor", "GtkLabel"},
                          {"labelHeaderFont", "GtkLabel"},
                          {"labelHeaderAction", "GtkLabel"},
                          {"boxIcons", "GtkBox"},
                          {"labIconSet", "GtkLabel"},
                          {"cbIconSet", "GtkComboBox"},
                          {"swIconPreview", "GtkScrolledWindow"},
                          {"gridIconPreview", "GtkGrid"}});
  // Each dialog is a top-level window of its own, so deleting one does not free the others.
  for (const char* id : {"AboutWindow", "HelpWindow", "wSettings"}) {
    delete gui::getObject<Gtk::Window>(builder, id).value();
  }
}

TEST(InterfaceFiles, CategoryEditorBuilds) {
  auto builder =
      Gtk::Builder::create_from_string(resources::GetEmbeddedUI("SettingsCategory.ui").value());
  // There is no table for this file: the test covers the parse and the lookup of its window.
  delete gui::getObject<Gtk::Window>(builder, "wCategory").value();
}

TEST(InterfaceFiles, FindNoteWindowHoldsItsWidgets) {
  auto builder = Gtk::Builder::create_from_string(resources::GetEmbeddedUI("FindNote.ui").value());
  expectObjects(builder, {{"wFind", "GtkWindow"},
                          {"boxFind", "GtkBox"},
                          {"eSearch", "GtkSearchEntry"},
                          {"swNotes", "GtkScrolledWindow"},
                          {"tvNotes", "GtkTreeView"}});
  delete gui::getObject<Gtk::Window>(builder, "wFind").value();
}

TEST(GetObject, ReportsAbsentAndMistypedObjects) {
  g_type_ensure(gui::note_text_view_get_type());
  auto builder = Gtk::Builder::create_from_string(
      gui::removePixbufProperties(resources::GetEmbeddedUI("StickyNotes.ui").value()));
  auto absent = gui::getObject<Gtk::Button>(builder, "nothing");
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(absent.error().message(), "object with ID nothing not found");
  // The id exists this time, but a text view is not a button, so the lookup must fail on the
  // class.
  auto mistyped = gui::getObject<Gtk::Button>(builder, "txtNote");
  ASSERT_FALSE(mistyped.ok());
  // The message has to name the class actually found; its other wording is left open.
  EXPECT_NE(mistyped.error().message().find("QuilloraNoteText"), std::string::npos);
  delete gui::getObject<Gtk::Window>(builder, "MainWindow").value();
}

TEST(StyleSheet, TemplateHasItsPlaceholdersAndGtkAcceptsItFilledIn) {
  std::string css = resources::GetEmbeddedCSS("style.css").value();
  for (const std::string placeholder :
       {"$bgcolor_hex", "$text_color", "$selection_bg_color", "$selection_fg_color"}) {
    // Checked before replacing, since the loop below would silently do nothing for a placeholder
    // that is absent.
    ASSERT_NE(css.find(placeholder), std::string::npos) << placeholder;
    // Searches from the start again after each replacement. It ends because the colour put in
    // holds no '$', so every pass leaves one occurrence fewer.
    for (auto at = css.find(placeholder); at != std::string::npos; at = css.find(placeholder)) {
      css.replace(at, placeholder.size(), "#3284ff");
    }
  }
  // Catches a placeholder in the template that is not in the list above.
  EXPECT_EQ(css.find('$'), std::string::npos);
  auto provider = Gtk::CssProvider::create();
  // gtkmm reports a CSS parse error by throwing, so the absence of an exception is the check.
  EXPECT_NO_THROW(provider->load_from_data(css));
}

}  // namespace
}  // namespace quillora
