#include "main/find_note_window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/treeviewcolumn.h>

#include "quillora/gui/accessible_name.h"
#include "quillora/gui/builder_utils.h"
#include "quillora/gui/category_colours.h"
#include "quillora/info/translation.h"

namespace quillora::app {
namespace {

struct RowColours {
  std::string background;
  std::string foreground;
};

// The note's first line, and under it, smaller, the line that matched.
Glib::ustring rowMarkup(const NoteMatch& match) {
  const std::string& first = match.note->firstLine;
  // Two lines always, the second maybe empty: rows of one height are laid out only when shown.
  return Glib::Markup::escape_text(first.empty() ? _("(empty)") : first) + "\n<small>" +
         Glib::Markup::escape_text(match.matchedLine) + "</small>";
}

Gtk::TreeModel::Path rowPath(int index) {
  Gtk::TreeModel::Path path;
  path.push_back(index);
  return path;
}

// A key that types a character into the search (white space excepted: it acts in the list).
bool typesText(const GdkEventKey* event) {
  if ((event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) != 0) return false;
  const gunichar character = gdk_keyval_to_unicode(event->keyval);
  return character != 0 && g_unichar_isprint(character) && !g_unichar_isspace(character);
}

}  // namespace

FindNoteWindow::FindNoteWindow(backend::NoteSet& set, ShowNote show, Closed closed)
    : set_(&set), show_(std::move(show)), closed_(std::move(closed)) {}

FindNoteWindow::~FindNoteWindow() { notesRefresh_.disconnect(); }

std::unique_ptr<FindNoteWindow> FindNoteWindow::create(backend::NoteSet& set, ShowNote show,
                                                       Closed closed) {
  std::unique_ptr<FindNoteWindow> window(
      new FindNoteWindow(set, std::move(show), std::move(closed)));
  if (!window->build()) return nullptr;
  return window;
}

bool FindNoteWindow::build() {
  Builder = gui::loadBuilder("FindNote.ui");
  if (!Builder) return false;
  auto window = gui::getObject<Gtk::Window>(Builder, "wFind");
  auto entry = gui::getObject<Gtk::SearchEntry>(Builder, "eSearch");
  auto list = gui::getObject<Gtk::TreeView>(Builder, "tvNotes");
  for (const Error* error : {window ? nullptr : &window.error(), entry ? nullptr : &entry.error(),
                             list ? nullptr : &list.error()}) {
    if (error != nullptr) {
      std::printf("Error getting the Find Note window: %s\n", error->message().c_str());
      return false;
    }
  }
  WinFind.reset(window.value());
  ESearch = entry.value();
  TvNotes = list.value();
  gui::setAccessibleName(*ESearch, _("Search notes"));
  gui::setAccessibleName(*TvNotes, _("Matching notes"));
  makeColumn();
  connectHandlers();
  search_.update(*set_);
  refill(false);
  return true;
}

void FindNoteWindow::makeColumn() {
  auto* text = Gtk::make_managed<Gtk::CellRendererText>();
  text->property_ellipsize() = Pango::ELLIPSIZE_END;
  text->property_xpad() = 6;
  text->property_ypad() = 4;
  auto* column = Gtk::make_managed<Gtk::TreeViewColumn>();
  column->pack_start(*text, true);
  column->add_attribute(text->property_markup(), columns.markup);
  // The category's colours as the note wears them; a chosen row takes the theme's.
  column->add_attribute(text->property_cell_background(), columns.background);
  column->add_attribute(text->property_foreground(), columns.foreground);
  column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
  column->set_expand(true);
  TvNotes->append_column(*column);
  TvNotes->set_fixed_height_mode(true);
}

void FindNoteWindow::connectHandlers() {
  // Before the window hands the key to the entry: Up and Down move in the list from there.
  WinFind->signal_key_press_event().connect(sigc::mem_fun(*this, &FindNoteWindow::onKeyPress),
                                            false);
  WinFind->signal_delete_event().connect([this](GdkEventAny*) {
    close();
    return true;
  });
  ESearch->signal_changed().connect([this] { refill(false); });
  ESearch->signal_activate().connect(sigc::mem_fun(*this, &FindNoteWindow::showChosen));
  // A double click or Enter in the list; the row is the chosen one by then.
  TvNotes->signal_row_activated().connect(
      [this](const Gtk::TreeModel::Path&, Gtk::TreeViewColumn*) { showChosen(); });
}

void FindNoteWindow::present(const std::string& startupId) {
  ESearch->grab_focus();
  // Shown first: GTK gives the keyboard only to a window that is shown, which matters where no
  // window manager gives it to new windows.
  WinFind->show();
  WinFind->present(gtk_get_current_event_time());
  // Asked for by another launch (a key, a launcher): its startup id lets the window manager give
  // the window the keyboard.
  if (!startupId.empty()) gtk_window_set_startup_id(WinFind->gobj(), startupId.c_str());
}

void FindNoteWindow::notesChanged() {
  if (isClosed_ || notesRefresh_.connected()) return;
  notesRefresh_ = Glib::signal_idle().connect([this] {
    search_.update(*set_);
    refill(true);
    return false;
  });
}

void FindNoteWindow::refill(bool keepChoice) {
  const std::string kept = keepChoice ? chosen() : "";
  const std::vector<NoteMatch> matches = search_.find(ESearch->get_text().raw());
  // A fresh model, filled before the list sees it: one change of the list, not one per row.
  auto rows = Gtk::ListStore::create(columns);
  std::map<std::string, RowColours> colours;
  int choice = 0;
  int row = 0;
  for (const NoteMatch& match : matches) {
    auto [known, added] = colours.try_emplace(match.note->category);
    if (added) {
      const gui::CategoryColours worn = gui::categoryColours(*set_, match.note->category);
      known->second = {gui::hexColour(worn.background), gui::hexColour(worn.text)};
    }
    if (match.note->uuid == kept) choice = row;
    // One call per row: gtkmm sets the columns one by one, each a signal of its own.
    gtk_list_store_insert_with_values(rows->gobj(), nullptr, row++, columns.uuid.index(),
                                      match.note->uuid.c_str(), columns.markup.index(),
                                      rowMarkup(match).c_str(), columns.background.index(),
                                      known->second.background.c_str(), columns.foreground.index(),
                                      known->second.foreground.c_str(), -1);
  }
  TvNotes->set_model(rows);
  if (!matches.empty()) TvNotes->set_cursor(rowPath(choice));
}

std::string FindNoteWindow::chosen() const {
  const Gtk::TreeModel::iterator selected = TvNotes->get_selection()->get_selected();
  return selected ? Glib::ustring((*selected)[columns.uuid]).raw() : "";
}

void FindNoteWindow::moveChoice(int step) {
  const auto model = TvNotes->get_model();
  const int count = model ? static_cast<int>(model->children().size()) : 0;
  if (count == 0) return;
  Gtk::TreeModel::Path path;
  Gtk::TreeViewColumn* column = nullptr;
  TvNotes->get_cursor(path, column);
  const int at = path.empty() ? -1 : path[0];
  TvNotes->set_cursor(rowPath(std::clamp(at + step, 0, count - 1)));
}

void FindNoteWindow::showChosen() {
  const std::string uuid = chosen();
  if (uuid.empty() || isClosed_) return;
  const std::string query = ESearch->get_text().raw();
  // Gone first: the note then takes the keyboard from a window that stays.
  close();
  show_(uuid, query);
}

void FindNoteWindow::close() {
  if (isClosed_) return;
  isClosed_ = true;
  notesRefresh_.disconnect();
  WinFind->hide();
  if (closed_) closed_();
}

bool FindNoteWindow::onKeyPress(GdkEventKey* event) {
  switch (event->keyval) {
    case GDK_KEY_Escape:
      close();
      return true;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      if (!ESearch->is_focus()) return false;
      moveChoice(event->keyval == GDK_KEY_Up || event->keyval == GDK_KEY_KP_Up ? -1 : 1);
      return true;
    default:
      break;
  }
  // Typing while the list has the keyboard goes on with the search.
  if (TvNotes->is_focus() && typesText(event)) {
    ESearch->grab_focus_without_selecting();
    return gtk_search_entry_handle_event(ESearch->gobj(), reinterpret_cast<GdkEvent*>(event)) ==
           GDK_EVENT_STOP;
  }
  return false;
}

}  // namespace quillora::app
