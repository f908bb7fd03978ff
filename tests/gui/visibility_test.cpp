// Hiding and showing notes with real windows: one note, all notes, and where they come back.
#include "quillora/backend/json_reader.h"
#include "tests/gui/gui_fixture.h"

namespace quillora::testing {
namespace {

using nlohmann::json;

// Moves, hides and shows notes in real windows and checks where their geometry ends up: in the
// window, in the note's Properties and in the data file, which savedNotes() reads back from disk.
// Moves and reveals take effect through the main loop, so tests wait with pumpUntil() before they
// rely on them. Notes are hidden singly, all together or by a closing request from outside, then
// shown again to see where they return; the last test covers the delayed save after a move.
json savedNotes(const std::string& path) {
  return backend::parseJson(readFile(path)).value()["notes"];
}

TEST_F(NoteWindowTest, HiddenNoteComesBackAtTheSamePlaceAndSize) {
  load(R"({"notes":[{"uuid":"n1","properties":{"position":[120,80],"size":[300,200]}}]})");
  backend::Note& note = *set.Notes[0];
  gui::StickyNote& window = *note.GUI;
  window.WinMain->move(260, 140);
  window.WinMain->resize(320, 230);
  // The move and resize are only requests until the window system answers. Hiding saves the
  // geometry, so hiding earlier could store 120,80 again.
  ASSERT_TRUE(pumpUntil([&] {
    return position(window) == gui::IntPair{260, 140} && size(window) == gui::IntPair{320, 230};
  }));

  note.SetHiddenState(true);
  EXPECT_TRUE(note.IsHidden());
  EXPECT_FALSE(window.WinMain->get_visible());
  // One hidden note is enough to turn all_visible off.
  EXPECT_EQ(set.Properties["all_visible"], false);
  EXPECT_EQ(note.Properties["position"], json({260, 140}));
  EXPECT_EQ(note.Properties["size"], json({320, 230}));
  // Hiding saved the geometry; the data file keeps it while the note is hidden.
  EXPECT_EQ(savedNotes(set.DataFile)[0]["properties"]["position"], json({260, 140}));

  note.SetHiddenState(false);
  EXPECT_FALSE(note.IsHidden());
  EXPECT_EQ(set.Properties["all_visible"], true);
  ASSERT_TRUE(pumpUntil([&] { return revealed() && position(window) == gui::IntPair{260, 140}; }));
  EXPECT_EQ(size(window), (gui::IntPair{320, 230}));
}

TEST_F(NoteWindowTest, NoteHiddenAtStartGetsItsWindowFromShowAll) {
  load(R"({"notes":[{"uuid":"n1","properties":{"hidden":true,"position":[320,200]}},)"
       R"({"uuid":"n2","properties":{"position":[30,40]}}]})");
  backend::Note& hidden = *set.Notes[0];
  EXPECT_FALSE(hidden.GUI);
  hidden.Show();
  EXPECT_FALSE(hidden.GUI) << "Show leaves a hidden note alone";
  hidden.Hide();
  EXPECT_TRUE(hidden.IsHidden());

  gui::StickyNote* shown = set.Notes[1]->GUI.get();
  // Creates the window that was left out at load and places it from the stored position, 320,200.
  set.ShowAll();
  ASSERT_TRUE(hidden.GUI);
  EXPECT_FALSE(hidden.IsHidden());
  EXPECT_EQ(set.Properties["all_visible"], true);
  EXPECT_EQ(set.Notes[1]->GUI.get(), shown) << "a shown window is left as it is";
  ASSERT_TRUE(pumpUntil([&] { return revealed(); }));
  EXPECT_EQ(position(*hidden.GUI), (gui::IntPair{320, 200}));
}

TEST_F(NoteWindowTest, HideAllSavesGeometryFirstAndMarksNotesAfterwards) {
  load(R"({"notes":[{"uuid":"n1","properties":{"position":[50,60],"size":[300,200]}},)"
       R"({"uuid":"n2","properties":{"position":[400,300],"size":[250,150]}}]})");
  set.Notes[1]->GUI->WinMain->move(420, 310);
  ASSERT_TRUE(pumpUntil([&] { return position(*set.Notes[1]->GUI) == gui::IntPair{420, 310}; }));

  set.HideAll();
  for (const auto& note : set.Notes) {
    EXPECT_TRUE(note->IsHidden());
    EXPECT_FALSE(note->GUI->WinMain->get_visible());
  }
  EXPECT_EQ(set.Properties["all_visible"], false);
  json written = savedNotes(set.DataFile);
  EXPECT_EQ(written[1]["properties"]["position"], json({420, 310}));
  // HideAll writes the file while the notes still count as shown and marks them afterwards, so
  // this file holds the moved position but no hidden key.
  EXPECT_FALSE(written[1]["properties"].contains("hidden"));

  // The next save records the marks and keeps the geometry of the hidden windows.
  ASSERT_FALSE(set.Save());
  written = savedNotes(set.DataFile);
  for (const auto& note : written) EXPECT_EQ(note["properties"]["hidden"], true);
  EXPECT_EQ(written[0]["properties"]["position"], json({50, 60}));
  EXPECT_EQ(written[0]["properties"]["size"], json({300, 200}));
  EXPECT_EQ(written[1]["properties"]["position"], json({420, 310}));
  EXPECT_EQ(written[1]["properties"]["size"], json({250, 150}));
}

TEST_F(NoteWindowTest, ReShowPlacesAHiddenWindowFromItsStoredPosition) {
  load(R"({"notes":[{"uuid":"n0"},{"uuid":"n1","properties":{"position":[30,30]}}]})");
  backend::Note& note = *set.Notes[1];
  gui::StickyNote& window = *note.GUI;
  note.Hide();
  // Changed while hidden, so the window has to move on its return rather than reappear at 30,30.
  // ShowForce brings the note back despite its hidden mark, where Show would leave it alone.
  note.Properties["position"] = json::array({320.0, 200.0});
  note.ShowForce();
  EXPECT_EQ(window.WinMain->get_opacity(), 0) << "transparent until the restore has moved it";
  ASSERT_TRUE(pumpUntil([&] { return revealed() && position(window) == gui::IntPair{320, 200}; }));

  // Without a stored position, a placeholder or a zero coordinate gives the cascade place.
  for (const gui::IntPair saved : {gui::IntPair{10, 10}, gui::IntPair{250, 0}}) {
    note.Hide();
    note.Properties.erase("position");
    // With the stored position gone, LastKnownPos is what remains. 250,0 is turned down for its
    // zero although 250 looks usable, and this second note of the set goes to 40,40.
    window.LastKnownPos = saved;
    note.ShowForce();
    ASSERT_TRUE(pumpUntil([&] {
      return revealed() && position(window) == gui::IntPair{40, 40};
    })) << saved[0]
        << "," << saved[1];
    EXPECT_EQ(window.LastKnownPos, (gui::IntPair{40, 40}));
  }
}

TEST_F(NoteWindowTest, HiddenNoteKeepsItsStoredGeometryInTheDataFile) {
  load(R"({"notes":[{"uuid":"n1","properties":{"position":[70,80],"size":[300,200]}}]})");
  backend::Note& note = *set.Notes[0];
  note.Hide();
  note.Properties["position"] = json::array({1.0, 2.0});
  // A hidden window's last known place must not win over Properties: using it would extract
  // 500,500 in place of 1,2.
  note.GUI->LastKnownPos = {500, 500};
  json extracted = note.Extract();
  EXPECT_EQ(extracted["properties"]["position"], json({1.0, 2.0}));
  EXPECT_EQ(extracted["properties"]["hidden"], true);
  EXPECT_EQ(extracted["properties"]["locked"], false);
}

TEST_F(NoteWindowTest, AClosingRequestFromOutsideHidesTheNoteAndNeverDeletesIt) {
  load(R"({"notes":[{"uuid":"keep"},{"uuid":"closed","body":"still here",)"
       R"("properties":{"position":[300,200]}}]})");
  backend::Note& closed = *set.Notes[1];
  // Goes straight into the buffer, so the saved body shows that closing collects the text from the
  // window.
  closed.GUI->BBody->set_text("typed before the close");
  gtk_window_close(closed.GUI->WinMain->gobj());
  // GTK queues the closing request, so the note is still shown when gtk_window_close returns.
  ASSERT_TRUE(pumpUntil([&] { return !closed.hasShownWindow(); }));
  ASSERT_EQ(set.Notes.size(), 2u);
  EXPECT_TRUE(closed.IsHidden());
  ASSERT_TRUE(closed.GUI && closed.GUI->WinMain) << "the window is kept, as Hide keeps it";
  json written = savedNotes(set.DataFile);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[1]["body"], "typed before the close");
  EXPECT_EQ(written[1]["properties"]["position"], json({300, 200}));
  // Back where it was with Show All.
  set.ShowAll();
  ASSERT_TRUE(pumpUntil([&] { return closed.hasShownWindow() && revealed(); }));
  EXPECT_EQ(position(*closed.GUI), (gui::IntPair{300, 200}));
}

TEST_F(NoteWindowTest, NewNoteButtonGivesTheNewNoteThisNotesCategory) {
  load(R"({"categories":{"a":{"name":"A"},"b":{"name":"B"}},"properties":{"default_cat":"a"},)"
       R"("notes":[{"uuid":"n1","cat":"b"}]})");
  // Clears away a file written earlier, so one found right after the click would come from the
  // click.
  std::remove(set.DataFile.c_str());
  set.Notes[0]->GUI->BAdd->clicked();
  EXPECT_FALSE(fileExists(set.DataFile)) << "New Note saves nothing by itself";
  ASSERT_EQ(set.Notes.size(), 2u);
  // The default category is a, but the note whose button was pressed wins with b.
  EXPECT_EQ(set.Notes[1]->Category, "b");
  ASSERT_TRUE(set.Notes[1]->GUI);
  ASSERT_TRUE(pumpUntil([&] { return revealed(); }));
  EXPECT_EQ(position(*set.Notes[1]->GUI), (gui::IntPair{40, 40}));
}

TEST_F(NoteWindowTest, MovingTheWindowSavesOnceAfterThePause) {
  load(R"({"notes":[{"uuid":"n1","properties":{"position":[50,60]}}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  // Opening the note leads to a save of its own. Waiting for it and deleting the file makes the
  // next file evidence that the moves were saved.
  ASSERT_TRUE(pumpUntil([&] { return fileExists(set.DataFile); }, std::chrono::seconds(2)));
  std::remove(set.DataFile.c_str());
  for (int step = 1; step <= 5; ++step) {
    // The steps go to 70, 90, 110, 130 and 150, 50 ms apart, too close together for the pause to
    // run out. The write that follows holds the last of them, 150.
    window.WinMain->move(50 + 20 * step, 60);
    pumpFor(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(fileExists(set.DataFile)) << "no write while the window keeps moving";
  ASSERT_TRUE(pumpUntil([&] { return fileExists(set.DataFile); }, std::chrono::seconds(2)));
  EXPECT_EQ(savedNotes(set.DataFile)[0]["properties"]["position"], json({150, 60}));
}

}  // namespace
}  // namespace quillora::testing
