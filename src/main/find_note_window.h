#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtkmm/builder.h>
#include <gtkmm/liststore.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>
#include <sigc++/trackable.h>

#include "main/note_search.h"

namespace quillora::backend {
class NoteSet;
}

namespace quillora::app {

// The Find Note window: a search entry over the text of every note, hidden ones too, and the
// notes that hold every word typed, most recently changed first. Enter or a double click shows
// the chosen note; the window then closes, as it does on Escape.
class FindNoteWindow : public sigc::trackable {
 public:
  // Shows the note `uuid` with the first match of `query` selected.
  using ShowNote = std::function<void(const std::string& uuid, const std::string& query)>;
  // Told once, when the window has closed: the owner lets it go, not before the main loop's next
  // idle moment (its own handler is still running).
  using Closed = std::function<void()>;

  // Builds the window over the notes of `set`, not shown yet; empty when its interface could not
  // be built (the reason is printed).
  static std::unique_ptr<FindNoteWindow> create(backend::NoteSet& set, ShowNote show,
                                                Closed closed);
  FindNoteWindow(const FindNoteWindow&) = delete;
  FindNoteWindow& operator=(const FindNoteWindow&) = delete;
  ~FindNoteWindow();

  // Shows and raises the window with the keyboard in the search entry. `startupId`: what the
  // launch that asked was started with, empty for none.
  void present(const std::string& startupId);
  // The notes changed: the list follows once the main loop is idle.
  void notesChanged();

  struct Columns : Gtk::TreeModel::ColumnRecord {
    Columns() {
      add(uuid);
      add(markup);
      add(background);
      add(foreground);
    }
    Gtk::TreeModelColumn<Glib::ustring> uuid;
    Gtk::TreeModelColumn<Glib::ustring> markup;  // the first line, then the matched line
    Gtk::TreeModelColumn<Glib::ustring> background;
    Gtk::TreeModelColumn<Glib::ustring> foreground;
  };
  const Columns columns;

  Glib::RefPtr<Gtk::Builder> Builder;
  std::unique_ptr<Gtk::Window> WinFind;
  Gtk::SearchEntry* ESearch = nullptr;
  Gtk::TreeView* TvNotes = nullptr;

 private:
  FindNoteWindow(backend::NoteSet& set, ShowNote show, Closed closed);
  bool build();
  void makeColumn();
  void connectHandlers();

  // The list for the words now in the entry; the chosen note stays chosen when it is still
  // listed and `keepChoice` holds, else the first one is.
  void refill(bool keepChoice);
  // The note chosen in the list; empty for none.
  std::string chosen() const;
  void moveChoice(int step);
  void showChosen();
  void close();
  bool onKeyPress(GdkEventKey* event);

  backend::NoteSet* set_;
  ShowNote show_;
  Closed closed_;
  NoteSearch search_;
  sigc::connection notesRefresh_;
  bool isClosed_ = false;
};

}  // namespace quillora::app
