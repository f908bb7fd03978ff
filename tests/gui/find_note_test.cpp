// The Find Note window, real widgets on the display: typing narrows the list at once, Up and Down
// choose from the entry, Enter (in the entry or the list) or a double click shows the chosen note,
// hidden or not, with the match selected and the keyboard in it, and closes the window; Escape
// closes it; a second opening raises the same window.
#include <gtk/gtk.h>

#include "gui/application_fixture.h"
#include "gui/gui_fixture.h"
#include "support/process.h"

namespace quillora::testing {
namespace {

using namespace std::chrono_literals;
using Uuids = std::vector<std::string>;

constexpr const char* kNotes = R"({
  "categories":{"work":{"name":"Work","bgcolor_hsv":[0.6,0.8,1.0],"textcolor":[0.0,0.0,0.5]}},
  "notes":[
  {"uuid":"shopping","body":"Shopping list\nmilk\nbread","last_modified":"2024-03-01T09:00:00",
   "cat":"work","properties":{"position":[40,40],"size":[260,180]}},
  {"uuid":"delivery","body":"Milk delivery\nMonday","last_modified":"2024-03-02T09:00:00",
   "properties":{"position":[340,40],"size":[260,180]}},
  {"uuid":"garden","body":"Garden\n\nplant the tomatoes by the fence",
   "last_modified":"2024-03-03T09:00:00","properties":{"hidden":true}}]})";

class FindNoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(application.NoteSet->Loads(kNotes));
    for (const auto& each : application.NoteSet->Notes) each->Show();
    ASSERT_TRUE(pumpUntil([&] { return onScreen("shopping") && onScreen("delivery"); }));
  }

  void TearDown() override {
    if (application.FindWindow) pressKey(*application.FindWindow->WinFind, GDK_KEY_Escape);
    EXPECT_TRUE(pumpUntil([] { return findWindowsShown() == 0; }));
    application.NoteSet->Notes.clear();
    pumpFor(20ms);
  }

  // Opens the window as the tray's item does; it is on screen with the keyboard in the entry.
  app::FindNoteWindow& open() {
    application.FindNote();
    EXPECT_TRUE(application.FindWindow != nullptr);
    app::FindNoteWindow& find = *application.FindWindow;
    EXPECT_TRUE(pumpUntil([&] { return find.WinFind->is_active(); }));
    EXPECT_TRUE(find.ESearch->is_focus());
    return find;
  }

  backend::Note& note(const std::string& uuid) {
    for (const auto& each : application.NoteSet->Notes) {
      if (each->UUID == uuid) return *each;
    }
    throw std::runtime_error("no note " + uuid);
  }

  bool onScreen(const std::string& uuid) {
    const backend::Note& shown = note(uuid);
    return shown.hasShownWindow() && shown.GUI->WinMain->get_opacity() == 1;
  }

  // The note is on screen with the keyboard in its text, `selected` chosen there.
  bool shownWithSelection(const std::string& uuid, std::pair<int, int> selected) {
    if (!onScreen(uuid)) return false;
    const gui::StickyNote& window = *note(uuid).GUI;
    Gtk::TextIter start;
    Gtk::TextIter end;
    return window.WinMain->is_active() && window.TxtNote->is_focus() &&
           window.BBody->get_selection_bounds(start, end) &&
           std::pair(start.get_offset(), end.get_offset()) == selected;
  }

  // The notes listed, top to bottom.
  static Uuids listed(const app::FindNoteWindow& find) {
    Uuids uuids;
    for (const auto& row : find.TvNotes->get_model()->children()) {
      uuids.push_back(Glib::ustring(row[find.columns.uuid]));
    }
    return uuids;
  }

  // The row of `uuid`, as the list holds it.
  static Gtk::TreeModel::Row row(const app::FindNoteWindow& find, const std::string& uuid) {
    for (const auto& each : find.TvNotes->get_model()->children()) {
      if (Glib::ustring(each[find.columns.uuid]) == uuid) return each;
    }
    throw std::runtime_error("no row of " + uuid);
  }

  static std::string chosen(const app::FindNoteWindow& find) {
    const auto row = find.TvNotes->get_selection()->get_selected();
    return row ? Glib::ustring((*row)[find.columns.uuid]).raw() : "";
  }

  // The windows titled "Find Note" on screen.
  static int findWindowsShown() {
    int count = 0;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* entry = toplevels; entry != nullptr; entry = entry->next) {
      count += gtk_widget_get_visible(GTK_WIDGET(entry->data)) &&
               g_strcmp0(gtk_window_get_title(GTK_WINDOW(entry->data)), "Find Note") == 0;
    }
    g_list_free(toplevels);
    return count;
  }

  // Clicks twice on the row of `uuid`, as a user's mouse does.
  static void doubleClick(const app::FindNoteWindow& find, const std::string& uuid) {
    const Uuids rows = listed(find);
    const auto row = std::find(rows.begin(), rows.end(), uuid);
    ASSERT_NE(row, rows.end()) << uuid;
    Gtk::TreeModel::Path path;
    path.push_back(static_cast<int>(row - rows.begin()));
    Gdk::Rectangle cell;
    find.TvNotes->get_cell_area(path, *find.TvNotes->get_column(0), cell);
    int x = 0;
    int y = 0;
    find.TvNotes->get_bin_window()->get_origin(x, y);
    runCommand({"xdotool", "mousemove", "--sync", std::to_string(x + cell.get_x() + 20),
                std::to_string(y + cell.get_y() + cell.get_height() / 2), "click", "--repeat", "2",
                "--delay", "60", "1"});
  }

  app::IndicatorStickyNotes& application = sharedApplication();
};

TEST_F(FindNoteTest, TypingNarrowsTheListAtOnceAndUpAndDownChooseFromTheEntry) {
  app::FindNoteWindow& find = open();
  EXPECT_EQ(find.WinFind->get_title(), "Find Note");
  // What a screen reader calls the two.
  EXPECT_EQ(find.ESearch->get_accessible()->get_name(), "Search notes");
  EXPECT_EQ(find.TvNotes->get_accessible()->get_name(), "Matching notes");
  // Every note, hidden ones too, the last changed first; the first is chosen.
  EXPECT_EQ(listed(find), (Uuids{"garden", "delivery", "shopping"}));
  EXPECT_EQ(chosen(find), "garden");

  struct Key {
    const char* typed;
    Uuids listed;
  };
  for (const Key& key :
       {Key{"m", {"garden", "delivery", "shopping"}}, Key{"I", {"delivery", "shopping"}},
        Key{"l", {"delivery", "shopping"}}, Key{"k", {"delivery", "shopping"}},
        Key{" ", {"delivery", "shopping"}}, Key{"b", {"shopping"}}, Key{"x", {}}}) {
    typeText(*find.WinFind, key.typed);
    EXPECT_EQ(listed(find), key.listed) << "after " << key.typed;
  }
  pressKey(*find.WinFind, GDK_KEY_BackSpace);
  pressKey(*find.WinFind, GDK_KEY_BackSpace);
  ASSERT_EQ(find.ESearch->get_text(), "mIlk ");
  ASSERT_EQ(listed(find), (Uuids{"delivery", "shopping"}));

  struct Move {
    guint key;
    const char* chosen;
  };
  for (const Move& move : {Move{GDK_KEY_Down, "shopping"}, Move{GDK_KEY_Down, "shopping"},
                           Move{GDK_KEY_Up, "delivery"}, Move{GDK_KEY_Up, "delivery"},
                           Move{GDK_KEY_KP_Down, "shopping"}}) {
    pressKey(*find.WinFind, move.key);
    EXPECT_EQ(chosen(find), move.chosen);
    EXPECT_TRUE(find.ESearch->is_focus()) << "the keyboard stays in the entry";
  }
  EXPECT_EQ(find.ESearch->get_text(), "mIlk ");

  pressKey(*find.WinFind, GDK_KEY_Escape);
  EXPECT_TRUE(pumpUntil([&] { return application.FindWindow == nullptr; }));
  EXPECT_EQ(findWindowsShown(), 0);
  EXPECT_TRUE(note("garden").IsHidden()) << "Escape shows nothing";
}

TEST_F(FindNoteTest, ARowShowsTheFirstLineAndTheMatchedOneInTheNotesColours) {
  app::FindNoteWindow& find = open();
  typeText(*find.WinFind, "milk");
  // The match in the first line shows no line of its own.
  EXPECT_EQ(Glib::ustring(row(find, "delivery")[find.columns.markup]),
            "Milk delivery\n<small></small>");
  EXPECT_EQ(Glib::ustring(row(find, "shopping")[find.columns.markup]),
            "Shopping list\n<small>milk</small>");
  // The colours the note windows wear, of the category and of the defaults.
  for (const char* uuid : {"shopping", "delivery"}) {
    EXPECT_EQ(Glib::ustring(row(find, uuid)[find.columns.background]),
              backgroundOf(*note(uuid).GUI->WinMain))
        << uuid;
  }
  EXPECT_EQ(Glib::ustring(row(find, "shopping")[find.columns.foreground]), "#00007f");
}

TEST_F(FindNoteTest, EnterShowsTheChosenHiddenNoteWithTheMatchSelectedAndCloses) {
  app::FindNoteWindow& find = open();
  typeText(*find.WinFind, "TOMATOES");
  ASSERT_EQ(listed(find), Uuids{"garden"});
  pressKey(*find.WinFind, GDK_KEY_Return);
  // "tomatoes" in "Garden\n\nplant the tomatoes by the fence".
  EXPECT_TRUE(pumpUntil([&] { return shownWithSelection("garden", {18, 26}); }));
  EXPECT_FALSE(note("garden").IsHidden());
  EXPECT_TRUE(pumpUntil([&] { return application.FindWindow == nullptr; }));
  EXPECT_EQ(findWindowsShown(), 0);
}

TEST_F(FindNoteTest, TheListTakesTheKeyboardAndADoubleClick) {
  app::FindNoteWindow& find = open();
  typeText(*find.WinFind, "mil");
  pressKey(*find.WinFind, GDK_KEY_Tab);
  ASSERT_TRUE(find.TvNotes->is_focus());
  // Typing in the list goes on with the search.
  typeText(*find.WinFind, "k");
  EXPECT_TRUE(find.ESearch->is_focus());
  EXPECT_EQ(find.ESearch->get_text(), "milk");
  pressKey(*find.WinFind, GDK_KEY_Tab);
  pressKey(*find.WinFind, GDK_KEY_Down);
  ASSERT_EQ(chosen(find), "shopping");
  pressKey(*find.WinFind, GDK_KEY_Return);
  // "milk" in "Shopping list\nmilk\nbread".
  EXPECT_TRUE(pumpUntil([&] { return shownWithSelection("shopping", {14, 18}); }));
  EXPECT_TRUE(pumpUntil([&] { return application.FindWindow == nullptr; }));

  app::FindNoteWindow& again = open();
  doubleClick(again, "delivery");
  EXPECT_TRUE(pumpUntil([&] {
    return application.FindWindow == nullptr && note("delivery").GUI->WinMain->is_active();
  }));
  EXPECT_EQ(findWindowsShown(), 0);
}

TEST_F(FindNoteTest, ASecondOpeningRaisesTheSameWindow) {
  app::FindNoteWindow& find = open();
  typeText(*find.WinFind, "milk");
  note("delivery").GUI->WinMain->present();
  ASSERT_TRUE(pumpUntil([&] { return note("delivery").GUI->WinMain->is_active(); }));
  ASSERT_FALSE(find.WinFind->is_active());

  application.FindNote();
  EXPECT_EQ(application.FindWindow.get(), &find);
  EXPECT_TRUE(pumpUntil([&] { return find.WinFind->is_active(); }));
  EXPECT_EQ(find.ESearch->get_text(), "milk");
  EXPECT_EQ(findWindowsShown(), 1);

  // As `quillora --find` asks it of the running program.
  note("shopping").GUI->WinMain->present();
  ASSERT_TRUE(pumpUntil([&] { return !find.WinFind->is_active(); }));
  application.perform(app::Action::Find, "");
  EXPECT_EQ(application.FindWindow.get(), &find);
  EXPECT_TRUE(pumpUntil([&] { return find.WinFind->is_active(); }));
  EXPECT_EQ(findWindowsShown(), 1);
}

}  // namespace
}  // namespace quillora::testing
