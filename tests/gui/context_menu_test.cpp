// The note's context menu, rebuilt from the current state: its items, the keep-above reading
// of any stored shape, and the category choice.
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/radiomenuitem.h>

#include "quillora/backend/json_reader.h"
#include "quillora/gui/context_menu_labels.h"
#include "tests/gui/gui_fixture.h"

namespace quillora::testing {
namespace {

using nlohmann::json;

// Drives a note's context menu through its real window. The tests load a note set, call
// PopulateMenu or click the menu button, and work the items by their labels; the effects are read
// back from the note, the window and, where saving matters, the data file. A menu shows the state
// at the moment it was built, so it is built again after a change, and item pointers from the
// earlier build must not be used after that.
std::vector<std::string> labelsOf(Gtk::Menu& menu) {
  std::vector<std::string> labels;
  for (Gtk::Widget* child : menu.get_children()) {
    auto* item = dynamic_cast<Gtk::MenuItem*>(child);
    // A separator or a blank name gives an empty string instead of being skipped, so the result
    // matches the menu row by row.
    labels.push_back(item != nullptr ? item->get_label().raw() : "");
  }
  return labels;
}

// Returns the first item with both the label and the type, or null when there is none. The cast
// accepts derived classes: Gtk::MenuItem also matches check and radio items, so callers name the
// narrower type when they need get_active.
template <typename Item>
Item* itemLabelled(Gtk::Menu& menu, const std::string& label) {
  for (Gtk::Widget* child : menu.get_children()) {
    auto* item = dynamic_cast<Item*>(child);
    if (item != nullptr && item->get_label() == label) return item;
  }
  return nullptr;
}

TEST_F(NoteWindowTest, MenuListsItsItemsAndCategoriesSorted) {
  // e1 has no name and shows as "New Category"; e2 has a blank one and still stands next to it,
  // not first as its blank label would sort. Capitals come before small letters, so "Work"
  // precedes "notes", and both categories called "Same" stay.
  load(R"({"categories":{"w":{"name":"Work"},"i":{"name":"Ideas"},"n":{"name":"notes"},)"
       R"("e2":{"name":""},"e1":{},"d2":{"name":"Same"},"d1":{"name":"Same"}},)"
       R"("notes":[{"uuid":"n1","cat":"w"}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  window.PopulateMenu();
  EXPECT_EQ(labelsOf(*window.Menu),
            (std::vector<std::string>{gui::labels::kAlwaysOnTop, gui::labels::kHide,
                                      gui::labels::kSettings, "", gui::labels::kCategories, "Ideas",
                                      "New Category", "", "Same", "Same", "Work", "notes"}));
  auto* heading = itemLabelled<Gtk::MenuItem>(*window.Menu, gui::labels::kCategories);
  EXPECT_FALSE(heading->get_sensitive());
  EXPECT_TRUE(itemLabelled<Gtk::RadioMenuItem>(*window.Menu, "Work")->get_active());
  // Rebuilding replaces the items rather than adding to them.
  window.PopulateMenu();
  // Five fixed rows, counting the separator and the heading, and seven categories make 12;
  // appending would give 24.
  EXPECT_EQ(labelsOf(*window.Menu).size(), 12u);
}

struct OnTopCase {
  // Raw JSON spliced into the data file, so quotes matter: true is a boolean, while "True" in
  // quotes is a text.
  const char* stored;
  bool active;
};

class AlwaysOnTopReading : public NoteWindowTest,
                           public ::testing::WithParamInterface<OnTopCase> {};

TEST_P(AlwaysOnTopReading, EveryStoredShapeBecomesABoolean) {
  load(std::string(R"({"notes":[{"uuid":"n1","properties":{"always_on_top":)") + GetParam().stored +
       "}}]}");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  // Read at once, though the menu is built only when first opened.
  EXPECT_EQ(set.Notes[0]->Properties["always_on_top"], json(GetParam().active));
  EXPECT_EQ(window.WinMain->get_window()->get_state() & Gdk::WINDOW_STATE_ABOVE ? true : false,
            GetParam().active);
  if (GetParam().active) {
    EXPECT_EQ(backend::parseJson(readFile(set.DataFile))
                  .value()["notes"][0]["properties"]["always_on_top"],
              true);
  }
  window.PopulateMenu();
  auto* item = itemLabelled<Gtk::CheckMenuItem>(*window.Menu, gui::labels::kAlwaysOnTop);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->get_active(), GetParam().active);
}

// The texts "True" and "1" count as true but "yes" does not; 2.5 is true, and 0, null and a list
// are false.
INSTANTIATE_TEST_SUITE_P(Table, AlwaysOnTopReading,
                         ::testing::Values(OnTopCase{"true", true}, OnTopCase{"false", false},
                                           OnTopCase{"\"True\"", true}, OnTopCase{"\"1\"", true},
                                           OnTopCase{"\"yes\"", false}, OnTopCase{"2.5", true},
                                           OnTopCase{"0", false}, OnTopCase{"null", false},
                                           OnTopCase{"[1]", false}));

TEST_F(NoteWindowTest, ToggledKeepAboveIsStoredAndSaved) {
  load(R"({"notes":[{"uuid":"n1"}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  window.PopulateMenu();
  auto* item = itemLabelled<Gtk::CheckMenuItem>(*window.Menu, gui::labels::kAlwaysOnTop);
  // The item starts unchecked, so this is a real change and emits the toggled signal. The file is
  // read with no main loop turn in between, so the save must happen within the handler.
  item->set_active(true);
  EXPECT_EQ(set.Notes[0]->Properties["always_on_top"], true);
  EXPECT_EQ(
      backend::parseJson(readFile(set.DataFile)).value()["notes"][0]["properties"]["always_on_top"],
      true);
}

TEST_F(NoteWindowTest, ChoosingACategoryRecoloursAndSaves) {
  load(R"({"categories":{"a":{"name":"A","bgcolor_hsv":[0.6,0.8,1.0]},)"
       R"("b":{"name":"B","bgcolor_hsv":[0.1,0.9,1.0]}},"notes":[{"uuid":"n1","cat":"a"}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  // Starting without a file turns its mere existence into proof of a save.
  std::remove(set.DataFile.c_str());
  EXPECT_EQ(backgroundOf(*window.WinMain), "#3284ff");
  window.PopulateMenu();
  itemLabelled<Gtk::RadioMenuItem>(*window.Menu, "A")->activate();
  EXPECT_FALSE(fileExists(set.DataFile)) << "the note's own category changes nothing";
  itemLabelled<Gtk::RadioMenuItem>(*window.Menu, "B")->activate();
  EXPECT_EQ(set.Notes[0]->Category, "b");
  // HSV 0.1, 0.9, 1.0 is red 1.0, green 0.64, blue 0.1; times 255 and cut to whole numbers that is
  // 255, 163, 25, or ffa319.
  EXPECT_TRUE(pumpUntil([&] { return backgroundOf(*window.WinMain) == "#ffa319"; }))
      << backgroundOf(*window.WinMain);
  EXPECT_EQ(backend::parseJson(readFile(set.DataFile)).value()["notes"][0]["cat"], "b");
  window.setCategory("missing");
  EXPECT_EQ(set.Notes[0]->Category, "b");
}

// The menu's closing leaves work for the next idle moment; a note deleted before then takes
// that work along (an address sanitizer would see a freed window otherwise).
TEST_F(NoteWindowTest, AClosedMenuReleasesItsButtonEvenAsAnotherNoteGoes) {
  load(R"({"notes":[{"uuid":"n1"},{"uuid":"n2"}]})");
  gui::StickyNote& kept = *set.Notes[0]->GUI;
  for (const auto& note : set.Notes) {
    note->GUI->BMenu->clicked();
    ASSERT_TRUE(pumpUntil([&] { return note->GUI->Menu->get_visible(); }));
    note->GUI->BMenu->set_state_flags(Gtk::STATE_FLAG_ACTIVE);
    note->GUI->Menu->popdown();
  }
  // No main loop turn lies between the last popdown and this, so the second note goes with its
  // work still pending; the first note's may already have run while the second menu was opening.
  set.Notes.pop_back();
  EXPECT_TRUE(pumpUntil([&] {
    return (kept.BMenu->get_state_flags() & Gtk::STATE_FLAG_ACTIVE) == Gtk::StateFlags(0);
  }));
}

TEST_F(NoteWindowTest, HideItemHidesTheNoteAndIsAbsentForHiddenNotes) {
  load(R"({"notes":[{"uuid":"n1","properties":{"position":[60,70]}}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  window.PopulateMenu();
  itemLabelled<Gtk::MenuItem>(*window.Menu, gui::labels::kHide)->activate();
  EXPECT_TRUE(set.Notes[0]->IsHidden());
  EXPECT_FALSE(window.WinMain->get_visible());
  window.PopulateMenu();
  EXPECT_EQ(itemLabelled<Gtk::MenuItem>(*window.Menu, gui::labels::kHide), nullptr);
}

}  // namespace
}  // namespace quillora::testing
