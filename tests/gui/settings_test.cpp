// The Settings dialog with real widgets: its rows and their order, every edit reaching the data
// and the open notes, deleting and adding categories, the icon sets, and several dialogs at once.
#include <glibmm/main.h>
#include <gtkmm/entry.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/radiomenuitem.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "quillora/backend/json_reader.h"
#include "quillora/gui/base_path.h"
#include "quillora/settings/icon_sets.h"
#include "quillora/settings/settings_dialog.h"
#include "support/device_pixels.h"
#include "tests/gui/application_fixture.h"
#include "tests/gui/disk_icon_sets.h"
#include "tests/gui/gui_fixture.h"

namespace quillora::testing {
namespace {

using nlohmann::json;
using settings::SettingsCategory;
using settings::SettingsDialog;

// ATK returns null for a widget without a name, and building a std::string from null is undefined,
// so null becomes "". The accessibility test below relies on this to see an unnamed control as
// empty.
std::string accessibleName(Gtk::Widget& widget) {
  return atk_object_get_name(widget.get_accessible()->gobj()) ?: "";
}

// Keeps the menu's own order, so callers can check sorting too. Children that are not radio items
// are skipped.
std::vector<std::string> menuLabels(Gtk::Menu& menu) {
  std::vector<std::string> labels;
  for (Gtk::Widget* child : menu.get_children()) {
    if (auto* item = dynamic_cast<Gtk::RadioMenuItem*>(child)) labels.push_back(item->get_label());
  }
  return labels;
}

// Picks a colour in the button as its chooser does when the user confirms one.
void pick(Gtk::ColorButton& button, const char* colour) {
  // GTK emits "color-set" only for a choice made by the user, not for set_rgba, so the signal is
  // sent by hand. The colour has to be set first, because handlers read it from the button.
  button.set_rgba(Gdk::RGBA(colour));
  g_signal_emit_by_name(button.gobj(), "color-set");
}

// The six files that make up a whole set. The tests use the list both to build a full set on disk
// and to fill up one that has broken drawings.
const std::vector<std::string> kAllIcons = {"add.svg",    "close.svg", "lock.svg",
                                            "unlock.svg", "menu.svg",  "resizer.svg"};

// The fixture owns the dialogs it opens. Closing one merely raises `closed`, so a test can still
// look at a dialog after it was answered, and lets it go by clearing `dialogs`.
class SettingsTest : public NoteWindowTest {
 protected:
  void TearDown() override {
    // The dialogs were built on `set`, so they go first, while the base fixture is still whole.
    dialogs.clear();
    NoteWindowTest::TearDown();
  }

  // The reference points at the dialog itself and not at its slot in the vector, so it stays good
  // when later calls make the vector grow. It ends when `dialogs` is cleared.
  SettingsDialog& open() {
    dialogs.push_back(settings::NewSettingsDialog(set, [this](SettingsDialog&) { ++closed; }));
    EXPECT_TRUE(dialogs.back()) << "the dialog could not be built";
    return *dialogs.back();
  }

  // The names shown by the rows, top to bottom.
  static std::vector<std::string> rowNames(SettingsDialog& dialog) {
    std::vector<std::string> names;
    // Reading starts at grid row 1 and stops at the first row with no entry in column 0. An empty
    // cell gives null, which the cast passes on, so a gap in the grid would hide the rows below
    // it.
    for (int row = 1;; ++row) {
      auto* entry = dynamic_cast<Gtk::Entry*>(dialog.GridCategories->get_child_at(0, row));
      if (entry == nullptr) return names;
      names.push_back(entry->get_text());
    }
  }

  // Lets the windows' own first writes happen, then removes the data file: from here on, a file
  // is written only by what the test does.
  void forgetTheFile() {
    // A save still pending here would write the file again after its removal, and the checks that
    // nothing was saved would then fail for the wrong reason.
    EXPECT_TRUE(pumpUntil([&] { return !set.saveSoonPending(); }));
    std::remove(set.DataFile.c_str());
  }

  // A file that does not parse gives a null value. Indexing that yields null again, so the
  // caller's comparison fails with a message instead of throwing.
  json saved() const {
    auto parsed = backend::parseJson(readFile(set.DataFile));
    return parsed.ok() ? parsed.value() : json();
  }

  std::vector<std::unique_ptr<SettingsDialog>> dialogs;
  // Counts the closings of all dialogs opened in one test, since each test gets a fresh fixture.
  int closed = 0;
};

// Members of a JSON object without the outer braces, so that each test can add its own notes after
// them. The default category is "w", which decides the look of notes that have no category.
constexpr const char* kFourCategories =
    R"("categories":{"w":{"name":"Work","bgcolor_hsv":[0.6,0.8,1.0],"textcolor":[0,0,0],"font":""},)"
    R"("p":{"name":"Personal","bgcolor_hsv":[0.3,0.7,1.0],"textcolor":[0,0,0],"font":""},)"
    R"("i":{"name":"Ideas","bgcolor_hsv":[0.15,0.8,1.0],"textcolor":[0,0,0],"font":""},)"
    R"("t":{"name":"Tasks","bgcolor_hsv":[0.1,0.9,1.0],"textcolor":[0,0,0],"font":""}},)"
    R"("properties":{"default_cat":"w"})";

TEST_F(SettingsTest, RowsFollowTheDisplayNameThenTheId) {
  load(std::string("{") + kFourCategories + R"(,"notes":[]})");
  SettingsDialog& dialog = open();
  EXPECT_EQ(rowNames(dialog), (std::vector<std::string>{"Ideas", "Personal", "Tasks", "Work"}));
  EXPECT_EQ(dialog.LabelDefaultCategory->get_text(), "Work");
  // Rows count from 1: Ideas 1, Personal 2, Tasks 3, Work 4.
  EXPECT_EQ(dialog.Categories.at("w")->RowIndex, 4);

  // Equal names go by id; an empty name sorts as "New Category" but shows empty.
  load(R"({"categories":{"b":{"name":"Same"},"a":{"name":"Same"},"m":{},"e":{"name":""}},)"
       R"("properties":{"default_cat":"gone"}})");
  SettingsDialog& other = open();
  // By id alone the order would be a, b, e, m. "e" has an empty name and "m" has none, so both
  // sort as "New Category", ahead of "Same", and each pair of equals is then settled by id: e, m,
  // a, b.
  EXPECT_EQ(rowNames(other), (std::vector<std::string>{"", "New Category", "Same", "Same"}));
  EXPECT_EQ(other.Categories.at("a")->RowIndex, 3);
  EXPECT_EQ(other.Categories.at("b")->RowIndex, 4);
  // The default "gone" matches no category, so the label falls back to the name used for unnamed
  // ones.
  EXPECT_EQ(other.LabelDefaultCategory->get_text(), "New Category");
}

// One pick: `stored` is the hue, saturation and value expected in the data, each from 0 to 1, and
// `shown` is the colour the note's window must end up with.
struct PickCase {
  const char* what;
  const char* picked;
  json stored;
  const char* shown;
};

TEST_F(SettingsTest, APickedBackgroundIsStoredAsHueSaturationValueAndNotesFollow) {
  load(std::string("{") + kFourCategories + R"(,"notes":[{"uuid":"n1","cat":"t"}]})");
  SettingsDialog& dialog = open();
  SettingsCategory& tasks = *dialog.Categories.at("t");
  gui::StickyNote& note = *set.Notes[0]->GUI;
  // White and black have no hue, and black has no saturation either, as its largest channel is 0.
  // Those parts must be stored as 0. Red has largest channel 1 and smallest 0, which gives
  // saturation 1 and value 1 at hue 0.
  for (const PickCase& c : {PickCase{"red", "#ff0000", json{0.0, 1.0, 1.0}, "#ff0000"},
                            PickCase{"white", "#ffffff", json{0.0, 0.0, 1.0}, "#ffffff"},
                            PickCase{"black", "#000000", json{0.0, 0.0, 0.0}, "#000000"}}) {
    // Removed in each round, so the file read below can only come from this round's pick.
    forgetTheFile();
    pick(*tasks.CbBG, c.picked);
    EXPECT_EQ(set.Categories["t"]["bgcolor_hsv"], c.stored) << c.what;
    EXPECT_EQ(saved()["categories"]["t"]["bgcolor_hsv"], c.stored) << c.what << " is saved at once";
    // The data and the file are checked straight after the pick, but the window's colour is
    // awaited while the main loop runs.
    EXPECT_TRUE(pumpUntil([&] { return backgroundOf(*note.WinMain) == c.shown; })) << c.what;
  }
  forgetTheFile();
  pick(*tasks.CbText, "#00ff00");
  // Text colours are stored as red, green and blue, unlike backgrounds: as hue, saturation and
  // value this green would be 1/3, 1, 1.
  EXPECT_EQ(saved()["categories"]["t"]["textcolor"], (json{0.0, 1.0, 0.0}));
}

TEST_F(SettingsTest, RenamingUpdatesTheDefaultLabelAndEveryNoteMenuWithoutSaving) {
  load(std::string("{") + kFourCategories + R"(,"notes":[{"uuid":"n1","cat":"p"},{"uuid":"n2"}]})");
  SettingsDialog& dialog = open();
  forgetTheFile();
  SettingsCategory& work = *dialog.Categories.at("w");
  // Changing an entry's text emits its "changed" signal even from code, so nothing has to be
  // emitted by hand here.
  work.EName->set_text("Office");
  EXPECT_EQ(dialog.LabelDefaultCategory->get_text(), "Office");
  EXPECT_EQ(set.Categories["w"]["name"], "Office");
  for (const auto& note : set.Notes) {
    // The menus are sorted anew, which moves the renamed category from last to second place, while
    // the dialog's own rows stay put.
    EXPECT_EQ(menuLabels(*note->GUI->Menu),
              (std::vector<std::string>{"Ideas", "Office", "Personal", "Tasks"}));
  }
  EXPECT_FALSE(fileExists(set.DataFile)) << "a rename waits for the next save";
  EXPECT_EQ(accessibleName(*work.CbBG), "Office: background colour");
  // The row keeps its place until the grid is rebuilt.
  EXPECT_EQ(rowNames(dialog), (std::vector<std::string>{"Ideas", "Personal", "Tasks", "Office"}));
}

TEST_F(SettingsTest, FontAndDefaultApplyAtOnceAndWaitForTheNextSave) {
  load(std::string("{") + kFourCategories + R"(,"notes":[{"uuid":"n1","cat":"p"},{"uuid":"n2"}]})");
  SettingsDialog& dialog = open();
  forgetTheFile();
  SettingsCategory& personal = *dialog.Categories.at("p");
  personal.FbFont->set_font_name("Serif Bold 20");
  // As with colours, setting the font from code does not emit "font-set", so the test does.
  g_signal_emit_by_name(personal.FbFont->gobj(), "font-set");
  EXPECT_EQ(set.Categories["p"]["font"], "Serif Bold 20");
  // Reads the font from the buffer's "default-font" tag, or gives "" when the buffer has no such
  // tag.
  const auto fontOf = [](const gui::StickyNote& window) {
    auto tag = window.BBody->get_tag_table()->lookup("default-font");
    return tag ? tag->property_font().get_value().raw() : "";
  };
  EXPECT_EQ(fontOf(*set.Notes[0]->GUI), "Serif Bold 20");
  // The second note has no category and follows "w", whose font is empty, so it shows the fallback
  // font.
  EXPECT_EQ(fontOf(*set.Notes[1]->GUI), "Sans 12");

  // The note without a category takes the default category's look.
  gui::StickyNote& plain = *set.Notes[1]->GUI;
  // From [0.6, 0.8, 1.0]: hue 0.6 × 6 = 3.6, so red is 1 − 0.8 = 0.2, green 1 − 0.8 × 0.6 = 0.52
  // and blue 1. Times 255 and cut down, not rounded, that is 50, 132, 255. Red falls just short of
  // 51 in floating point.
  ASSERT_EQ(backgroundOf(*plain.WinMain), "#3284ff");
  personal.BtnMakeDefault->clicked();
  EXPECT_EQ(set.Properties["default_cat"], "p");
  EXPECT_EQ(dialog.LabelDefaultCategory->get_text(), "Personal");
  // The same sum for "p", [0.3, 0.7, 1.0], gives red 0.44, green 1 and blue 0.3, so 112, 255, 76.
  EXPECT_TRUE(pumpUntil([&] { return backgroundOf(*plain.WinMain) == "#70ff4c"; }))
      << backgroundOf(*plain.WinMain);
  EXPECT_EQ(fontOf(plain), "Serif Bold 20");
  EXPECT_FALSE(fileExists(set.DataFile)) << "neither saves by itself";
}

TEST_F(SettingsTest, ADialogAnsweredWhileItsQuestionWaitsDeletesNothing) {
  load(std::string("{") + kFourCategories + R"(,"notes":[]})");
  // Closed, and let go by its owner, while the question waits in its own loop.
  SettingsDialog& dialog = open();
  {
    // The callback destroys the dialog while its delete button's handler is still running. The
    // question is accepted all the same, so the category survives only if the handler notices that
    // its dialog has gone. `dialog` must not be used after this block.
    QuestionAnswer confirm(Gtk::RESPONSE_ACCEPT, [&] { dialogs.clear(); });
    dialog.Categories.at("w")->BtnDelete->clicked();
  }
  EXPECT_TRUE(dialogs.empty());
  EXPECT_TRUE(set.HasCategory("w"));
  // Closed but not yet let go: its rows are no longer used either.
  SettingsDialog& other = open();
  {
    // Here the dialog is answered but stays in `dialogs`, so the handler returns to an object that
    // still exists and must nevertheless delete nothing.
    QuestionAnswer confirm(Gtk::RESPONSE_ACCEPT,
                           [&] { other.WSettings->response(Gtk::RESPONSE_OK); });
    other.Categories.at("w")->BtnDelete->clicked();
  }
  EXPECT_TRUE(set.HasCategory("w"));
  // Only the second dialog was answered. The first was destroyed without a response, which does
  // not call the closing callback.
  EXPECT_EQ(closed, 1);
}

TEST_F(SettingsTest, DeletingACategoryAsksAndTheNotesTurnToTheDefaultLook) {
  load(std::string("{") + kFourCategories + R"(,"notes":[{"uuid":"n1","cat":"w"}]})");
  SettingsDialog& dialog = open();
  gui::StickyNote& note = *set.Notes[0]->GUI;
  ASSERT_EQ(backgroundOf(*note.WinMain), "#3284ff");
  forgetTheFile();
  // Refusing comes in two forms, the dialog's own answer and closing its window, and both must
  // leave the category and its row alone.
  for (const int answer : {Gtk::RESPONSE_REJECT, Gtk::RESPONSE_DELETE_EVENT}) {
    QuestionAnswer cancel(answer);
    dialog.Categories.at("w")->BtnDelete->clicked();
    EXPECT_TRUE(set.HasCategory("w")) << "answered " << answer;
    EXPECT_EQ(rowNames(dialog).size(), 4u);
  }
  {
    QuestionAnswer confirm(Gtk::RESPONSE_ACCEPT);
    dialog.Categories.at("w")->BtnDelete->clicked();
  }
  EXPECT_FALSE(set.HasCategory("w"));
  EXPECT_EQ(rowNames(dialog), (std::vector<std::string>{"Ideas", "Personal", "Tasks"}));
  // The deleted category was also the default, so the label has no category left to name and shows
  // the fallback.
  EXPECT_EQ(dialog.LabelDefaultCategory->get_text(), "New Category");
  EXPECT_EQ(set.Notes[0]->Category, "w") << "notes keep their category id";
  // The note still refers to "w", which no longer exists, and the default went with it, so the
  // built-in background is what remains.
  EXPECT_TRUE(pumpUntil([&] { return backgroundOf(*note.WinMain) == "#ffcc00"; }));
  EXPECT_EQ(menuLabels(*note.Menu), (std::vector<std::string>{"Ideas", "Personal", "Tasks"}));
  EXPECT_FALSE(fileExists(set.DataFile)) << "deleting waits for the next save";
}

TEST_F(SettingsTest, ANewCategoryComesLastAndTakesItsPlaceAfterARebuild) {
  load(std::string("{") + kFourCategories + R"(,"notes":[]})");
  SettingsDialog& dialog = open();
  Gtk::Button* add = nullptr;
  dialog.Builder->get_widget("bAddCategory", add);
  ASSERT_NE(add, nullptr);
  add->clicked();
  // Adding appends a row without sorting the grid: by name, "New Category" would stand second.
  EXPECT_EQ(rowNames(dialog),
            (std::vector<std::string>{"Ideas", "Personal", "Tasks", "Work", "New Category"}));
  EXPECT_EQ(saved()["categories"].size(), 5u) << "adding saves at once";
  {
    QuestionAnswer confirm(Gtk::RESPONSE_ACCEPT);
    // Deleting another category rebuilds the grid, and that is when the new row moves to its
    // sorted place.
    dialog.Categories.at("t")->BtnDelete->clicked();
  }
  EXPECT_EQ(rowNames(dialog),
            (std::vector<std::string>{"Ideas", "New Category", "Personal", "Work"}));
}

TEST_F(SettingsTest, SeveralDialogsWorkApartAndSurviveWhatTheOthersDelete) {
  load(std::string("{") + kFourCategories +
       R"(,"notes":[{"uuid":"n1","cat":"t"},{"uuid":"n2","cat":"t"}]})");
  SettingsDialog& first = open();
  SettingsDialog& second = open();
  {
    QuestionAnswer confirm(Gtk::RESPONSE_ACCEPT);
    first.Categories.at("t")->BtnDelete->clicked();
  }
  // The second dialog keeps its row object for "t", which the edit below uses after the category
  // has left the data.
  EXPECT_EQ(rowNames(second).size(), 4u) << "the other dialog is not updated";
  // The note goes, then the other dialog edits the category that was deleted.
  std::unique_ptr<backend::Note> removed = set.Notes[1]->Delete();
  // Delete hands over ownership of the note, so it is destroyed here. The edit that follows must
  // reach the remaining note without touching this one.
  removed.reset();
  SettingsCategory& stale = *second.Categories.at("t");
  pick(*stale.CbBG, "#ff0000");
  // The edit brings the id "t" back into the data. The remaining note never lost that id, so it
  // takes the new colour.
  EXPECT_EQ(set.Categories["t"]["bgcolor_hsv"], (json{0.0, 1.0, 1.0}));
  EXPECT_TRUE(pumpUntil([&] { return backgroundOf(*set.Notes[0]->GUI->WinMain) == "#ff0000"; }));

  // Closing a dialog saves nothing and lets only that one go.
  forgetTheFile();
  first.WSettings->response(Gtk::RESPONSE_DELETE_EVENT);
  EXPECT_EQ(closed, 1);
  // Readable after closing because the callback only counts; the fixture still owns the dialog.
  EXPECT_FALSE(first.WSettings->get_visible());
  EXPECT_TRUE(second.WSettings->get_visible());
  EXPECT_FALSE(fileExists(set.DataFile));
}

TEST_F(SettingsTest, EveryControlHasAnAccessibleName) {
  load(std::string("{") + kFourCategories + R"(,"notes":[]})");
  SettingsDialog& dialog = open();
  SettingsCategory& ideas = *dialog.Categories.at("i");
  EXPECT_EQ(accessibleName(*ideas.EName), "Ideas: name");
  EXPECT_EQ(accessibleName(*ideas.CbBG), "Ideas: background colour");
  EXPECT_EQ(accessibleName(*ideas.CbText), "Ideas: text colour");
  EXPECT_EQ(accessibleName(*ideas.FbFont), "Ideas: font");
  EXPECT_EQ(accessibleName(*ideas.BtnMakeDefault), "Ideas: make default");
  EXPECT_EQ(accessibleName(*ideas.BtnDelete), "Ideas: delete");
  // Whatever takes the focus says what it is.
  std::vector<Gtk::Widget*> pending{dialog.WSettings.get()};
  int controls = 0;
  while (!pending.empty()) {
    Gtk::Widget* widget = pending.back();
    pending.pop_back();
    if (widget->get_can_focus()) {
      ++controls;
      EXPECT_FALSE(accessibleName(*widget).empty()) << G_OBJECT_TYPE_NAME(widget->gobj());
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
      for (Gtk::Widget* child : container->get_children()) pending.push_back(child);
    }
  }
  // Four categories with six controls each, and at least three controls outside the rows, make 27.
  // Without this bound a walk that found nothing would pass.
  EXPECT_GE(controls, 4 * 6 + 3);
}

TEST_F(SettingsTest, IconSetsComeFromTheBuiltInsAndTheIconFolder) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(settings::discoverIconSets(), (Names{"default", "set-1", "set-2"}));
  DiskIconSets disk;
  disk.add("aurora", kAllIcons);
  disk.add("partial", {"add.svg", "close.svg"});
  disk.add("neon", {"add.svg"});
  // "default" leads although "aurora" sorts before it; after it, built-in and folder sets are
  // mixed by name. "partial", with two of the six icons, is not listed, while "neon" is listed
  // with its add icon alone.
  EXPECT_EQ(settings::discoverIconSets(), (Names{"default", "aurora", "neon", "set-1", "set-2"}));

  load(R"({"properties":{"icon_set":"neon"},"notes":[]})");
  SettingsDialog& dialog = open();
  ASSERT_NE(dialog.GridIconPreview, nullptr);
  std::vector<Gtk::ImageType> pictures;
  for (int i = 0; i < 6; ++i) {
    // The preview has three columns and two rows, filled row by row: icon 4 is at column 1, row 1.
    // Each cell is a box whose first child is the picture.
    auto* box = dynamic_cast<Gtk::Box*>(dialog.GridIconPreview->get_child_at(i % 3, i / 3));
    ASSERT_NE(box, nullptr);
    auto* image = dynamic_cast<Gtk::Image*>(box->get_children().front());
    ASSERT_NE(image, nullptr);
    pictures.push_back(image->get_storage_type());
  }
  EXPECT_EQ(pictures[0], Gtk::IMAGE_SURFACE) << "neon has its add icon";
  // The preview leaves icons that the set lacks empty and borrows none from another set.
  for (int i = 1; i < 6; ++i) EXPECT_EQ(pictures[i], Gtk::IMAGE_EMPTY) << i;
}

// An image that shows no surface gives an empty list, so tests can tell "no icon" from a different
// icon. The qualified call is needed because this function hides the helper of the same name.
std::vector<std::uint32_t> pixelsOf(const Gtk::Image& image) {
  auto picture = shownSurface(image);
  return picture ? testing::pixelsOf(picture).argb : std::vector<std::uint32_t>();
}

TEST_F(SettingsTest, ChoosingASetSavesItAndEveryNoteTakesItsIcons) {
  load(R"({"properties":{"icon_set":"no such set"},"notes":[{"uuid":"n1"},{"uuid":"n2"}]})");
  // Done before the dialog opens, so that a save caused by merely opening it would be noticed.
  forgetTheFile();
  SettingsDialog& dialog = open();
  ASSERT_NE(dialog.CbIconSet, nullptr);
  EXPECT_EQ(dialog.CbIconSet->get_active_row_number(), 0) << "an unknown set reads as default";
  // Showing the set in force is not a choice: nothing is stored or saved.
  EXPECT_EQ(set.Properties["icon_set"], "no such set");
  EXPECT_FALSE(fileExists(set.DataFile));
  std::vector<std::vector<std::uint32_t>> before;
  for (const auto& note : set.Notes) before.push_back(pixelsOf(*note->GUI->ImgAdd));
  // Finds the picture afresh on each call, so it does not depend on the preview keeping its
  // widgets when the set changes.
  const auto previewOfAdd = [&] {
    auto* box = dynamic_cast<Gtk::Box*>(dialog.GridIconPreview->get_child_at(0, 0));
    return box != nullptr ? pixelsOf(*dynamic_cast<Gtk::Image*>(box->get_children().front()))
                          : std::vector<std::uint32_t>();
  };
  const auto previewBefore = previewOfAdd();

  // Row 1 is "set-1", as the built-in sets are listed as default, set-1, set-2. Unlike opening the
  // dialog, this counts as a choice and is saved.
  dialog.CbIconSet->set_active(1);
  EXPECT_NE(previewOfAdd(), previewBefore) << "the preview shows the chosen set";
  EXPECT_EQ(saved()["properties"]["icon_set"], "set-1");
  for (std::size_t i = 0; i < set.Notes.size(); ++i) {
    EXPECT_NE(pixelsOf(*set.Notes[i]->GUI->ImgAdd), before[i]) << "note " << i;
    EXPECT_EQ(shownSurface(*set.Notes[i]->GUI->ImgAdd)->get_width(), 20);
  }
}

// A set of the user's whose icon cannot be drawn: its button shows the built-in icon, not none
// and not the icon of the set shown before.
TEST_F(SettingsTest, AnIconOfAUsersSetThatCannotBeDrawnGivesWayToTheBuiltInOne) {
  DiskIconSets disk;
  // One drawing is cut off and the other is an empty file. Both exist, so the set has all six
  // names and the failure comes only when the icons are drawn.
  disk.addFiles("broken", {{"add.svg", "<svg"}, {"close.svg", ""}});
  for (const std::string& icon : kAllIcons) {
    if (icon != "add.svg" && icon != "close.svg") {
      writeFile(gui::getBasePath() + "/assets/Icons/broken/" + icon,
                gui::resourceGetter()->GetEmbeddedIcon("set-1/" + icon).value());
    }
  }
  load(R"({"properties":{"icon_set":"set-1"},"notes":[{"uuid":"n1"}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  // Writing the property does not redraw anything by itself; ReloadIcons picks up the set named at
  // that moment.
  set.Properties["icon_set"] = "default";
  window.ReloadIcons();
  const auto builtIn = pixelsOf(*window.ImgAdd);
  set.Properties["icon_set"] = "set-2";
  window.ReloadIcons();
  // "set-2" is shown in between so that the built-in icon is no longer on the button. Otherwise
  // the check below would also pass if "broken" simply left the old icon standing.
  ASSERT_NE(pixelsOf(*window.ImgAdd), builtIn);
  set.Properties["icon_set"] = "broken";
  window.ReloadIcons();
  EXPECT_EQ(pixelsOf(*window.ImgAdd), builtIn) << "an unreadable drawing";
  EXPECT_FALSE(pixelsOf(*window.ImgClose).empty()) << "an empty file";
}

TEST(ShowSettings, OpensTheDialogAndSavesTheRepairedColours) {
  app::IndicatorStickyNotes& application = sharedApplication();
  // Loads gives a false value on success. The saturation 1.2 lies above the limit of 1, and
  // "black" is a string where three numbers belong.
  ASSERT_FALSE(application.NoteSet->Loads(
      R"({"categories":{"bad":{"name":"Bad","bgcolor_hsv":[0.5,1.2,1.0],"textcolor":"black"},)"
      R"("fine":{"name":"Fine"}}})"));
  application.ShowSettings();
  const auto written = backend::parseJson(readFile(application.NoteSet->expandedDataFile()));
  ASSERT_TRUE(written.ok());
  const json& categories = written.value()["categories"];
  // The whole colour is replaced, not just the bad part: hue 0.5 was in range and is not kept. The
  // new hue is 2/15, which with full saturation and value is the #ffcc00 seen on notes without a
  // usable category.
  EXPECT_EQ(categories["bad"]["bgcolor_hsv"], (json{0.13333333333333333, 1.0, 1.0}));
  // Each channel is 32/255.
  EXPECT_EQ(categories["bad"]["textcolor"],
            (json{0.12549019607843137, 0.12549019607843137, 0.12549019607843137}));
  EXPECT_FALSE(categories["fine"].contains("bgcolor_hsv")) << "defaults are valid as they are";

  // The dialog is on screen; OK ends it.
  GtkWidget* settings = nullptr;
  // ShowSettings hands back no dialog, so it is looked up among the program's windows by type,
  // visibility and title. Freeing the list leaves the windows alone.
  ASSERT_TRUE(pumpUntil([&] {
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* entry = toplevels; entry != nullptr; entry = entry->next) {
      if (GTK_IS_DIALOG(entry->data) && gtk_widget_get_visible(GTK_WIDGET(entry->data)) &&
          g_strcmp0(gtk_window_get_title(GTK_WINDOW(entry->data)), "Settings") == 0) {
        settings = GTK_WIDGET(entry->data);
      }
    }
    g_list_free(toplevels);
    return settings != nullptr;
  }));
  // Answered, the dialog goes at the next idle moment, and closing saved nothing.
  std::remove(application.NoteSet->expandedDataFile().c_str());
  bool gone = false;
  // Watches the dialog without keeping it alive. A lambda without captures can serve as the C
  // callback, so the flag travels through the data pointer.
  g_object_weak_ref(
      G_OBJECT(settings), [](gpointer flag, GObject*) { *static_cast<bool*>(flag) = true; }, &gone);
  gtk_dialog_response(GTK_DIALOG(settings), GTK_RESPONSE_OK);
  // The dialog is hidden at once but destroyed only when the main loop runs, so the pointer may
  // still be used here, before the pumping below.
  EXPECT_FALSE(gtk_widget_get_visible(settings));
  EXPECT_TRUE(pumpUntil([&] { return gone; }));
  EXPECT_FALSE(fileExists(application.NoteSet->expandedDataFile()));
}

}  // namespace
}  // namespace quillora::testing
