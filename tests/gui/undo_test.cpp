// Undo and redo in a note's text, driven by key presses sent through the note's window as the
// keyboard sends them.
#include <glibmm/base64.h>
#include <gtkmm/clipboard.h>

#include "quillora/gui/picture_encoding.h"
#include "quillora/gui/text_history.h"
#include "tests/gui/gui_fixture.h"

namespace quillora::testing {
namespace {

// Sends synthetic key presses to a note window and checks what undo and redo leave in its text
// buffer. A test calls note() first to load a one-note set and get its window. After that type(),
// undo() and redo() all go through press(), which stamps each key from one fixture clock, so
// pauses are simulated rather than waited for. Results are read from the buffer, and the picture
// tests also check the note's has_image property. The key mapping test at the end needs no window
// and calls the mapping function directly.
class UndoTest : public NoteWindowTest {
 protected:
  // A note showing `body`, the cursor at its end and the text holding the keyboard focus.
  gui::StickyNote& note(const std::string& body) {
    // Dumping the body as JSON adds its quotes and escapes, so a body holding quotes or line
    // breaks still gives a valid document.
    load(R"({"notes":[{"uuid":"n1","body":)" + nlohmann::json(body).dump() +
         R"(,"properties":{"position":[100,100],"size":[350,250]}}]})");
    gui::StickyNote& window = *set.Notes[0]->GUI;
    window.TxtNote->grab_focus();
    window.BBody->place_cursor(window.BBody->end());
    return window;
  }

  // One key press and its release through GTK's event dispatch, `pauseMs` after the last one.
  void press(gui::StickyNote& window, guint keyval, guint state = 0, guint32 pauseMs = 50) {
    // The clock only moves forward, and by simulated milliseconds: the first key of a test is
    // stamped 100050 with the default pause.
    time_ += pauseMs;
    pressKey(window, keyval, state, time_);
  }

  // The given pause comes before the first character only; the others follow at 50 ms. Each byte
  // becomes one key, so the text must be plain ASCII.
  void type(gui::StickyNote& window, const std::string& text, guint32 firstPauseMs = 50) {
    for (char c : text) {
      press(window, gdk_unicode_to_keyval(static_cast<guchar>(c)), 0, firstPauseMs);
      firstPauseMs = 50;
    }
  }

  void undo(gui::StickyNote& window) { press(window, GDK_KEY_z, GDK_CONTROL_MASK); }
  // With Shift held a keyboard reports the capital letter, so both the keyval and the state differ
  // from those of undo.
  void redo(gui::StickyNote& window) {
    press(window, GDK_KEY_Z, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  }

  // Emits the text view's paste signal directly instead of pressing Control+V, after putting the
  // picture on the clipboard. The clipboard's former content is replaced.
  static void pastePicture(gui::StickyNote& window) {
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 40, 30);
    pixbuf->fill(0x2060d0ff);
    Gtk::Clipboard::get()->set_image(pixbuf);
    g_signal_emit_by_name(window.TxtNote->gobj(), "paste-clipboard");
  }

  // GTK leaves embedded pictures out of this string, so with a picture in the note its positions
  // don't match buffer offsets. Tests that must notice a picture use get_char_count() or
  // get_pixbuf().
  static std::string text(const gui::StickyNote& window) {
    return window.BBody->get_text(window.BBody->begin(), window.BBody->end(), true);
  }

  // Starts well above zero, because GDK takes a time of 0 to mean the current time.
  guint32 time_ = 100000;
};

TEST_F(UndoTest, TypedWordsComeAndGoAWordAtATimeAndNeverBeforeTheLoadedText) {
  gui::StickyNote& window = note("Start");
  type(window, " one two");
  ASSERT_EQ(text(window), "Start one two") << "the keys reach the text";
  // The space goes with the word after it: the first undo takes " two", the second " one", and the
  // third finds nothing left.
  undo(window);
  EXPECT_EQ(text(window), "Start one");
  undo(window);
  EXPECT_EQ(text(window), "Start");
  undo(window);
  EXPECT_EQ(text(window), "Start") << "the loaded text is not a step";
  redo(window);
  EXPECT_EQ(text(window), "Start one");
  press(window, GDK_KEY_y, GDK_CONTROL_MASK);
  EXPECT_EQ(text(window), "Start one two") << "Control+Y redoes too";
  redo(window);
  EXPECT_EQ(text(window), "Start one two");
}

TEST_F(UndoTest, APauseOrAnUndoEndsAStep) {
  gui::StickyNote& window = note("");
  type(window, "ab");
  // The "c" comes 500 ms inside the limit, so all four letters form a single step.
  type(window, "cd", gui::TextHistory::kPauseMs - 500);
  undo(window);
  EXPECT_EQ(text(window), "") << "keys closer together make one step";
  redo(window);
  // Only 50 ms separate the redo key from the "e", so it is the redo and not a pause that starts
  // the new step.
  type(window, "ef");
  ASSERT_EQ(text(window), "abcdef");
  undo(window);
  EXPECT_EQ(text(window), "abcd") << "typing after a redo is a step of its own";
  type(window, "gh");
  type(window, "ij", gui::TextHistory::kPauseMs + 500);
  undo(window);
  EXPECT_EQ(text(window), "abcdgh") << "a pause ends a step";
  undo(window);
  EXPECT_EQ(text(window), "abcd");
}

TEST_F(UndoTest, DeletionsCutsAndPastesAreUndoneAndRedone) {
  gui::StickyNote& window = note("alpha beta");
  // Four deletions 50 ms apart count as one step, so a single undo restores all of "beta".
  for (int i = 0; i < 4; ++i) press(window, GDK_KEY_BackSpace);
  ASSERT_EQ(text(window), "alpha ");
  undo(window);
  EXPECT_EQ(text(window), "alpha beta");
  redo(window);
  EXPECT_EQ(text(window), "alpha ");
  undo(window);

  // Cut "alpha" with Control+X, then paste it at the end with Control+V.
  window.BBody->select_range(window.BBody->begin(), window.BBody->get_iter_at_offset(5));
  press(window, GDK_KEY_x, GDK_CONTROL_MASK);
  ASSERT_EQ(text(window), " beta");
  window.BBody->place_cursor(window.BBody->end());
  press(window, GDK_KEY_v, GDK_CONTROL_MASK);
  // GTK delivers clipboard content through the main loop, so the pasted text may not be there yet
  // when the key press returns.
  ASSERT_TRUE(pumpUntil([&] { return text(window) == " betaalpha"; })) << text(window);
  undo(window);
  EXPECT_EQ(text(window), " beta") << "the paste goes";
  undo(window);
  EXPECT_EQ(text(window), "alpha beta") << "the cut comes back";
  redo(window);
  redo(window);
  EXPECT_EQ(text(window), " betaalpha");
}

TEST_F(UndoTest, ReloadingOrShowingTheTextAgainStartsAnEmptyHistory) {
  gui::StickyNote& window = note("old");
  type(window, " typed");
  // A merge puts the imported text in.
  set.Notes[0]->Body = "imported";
  // Has to follow the change of Body, which it puts into the buffer. Neither " typed" nor "old"
  // can come back afterwards.
  window.showBody();
  undo(window);
  EXPECT_EQ(text(window), "imported");

  window.BBody->place_cursor(window.BBody->end());
  type(window, " more");
  window.Hide();
  window.Show();
  // The note must be showing again before its text can take the focus and the undo key.
  ASSERT_TRUE(pumpUntil([&] { return revealed(); }));
  window.TxtNote->grab_focus();
  undo(window);
  EXPECT_EQ(text(window), "imported more");
}

TEST_F(UndoTest, APictureIsNeverUndoneOrRedone) {
  gui::StickyNote& window = note("abc");
  type(window, " def");
  pastePicture(window);
  ASSERT_TRUE(window.imageMark) << "the picture was pasted";
  // The picture counts as one character here: seven of text and one for it make 8.
  const int characters = window.BBody->get_char_count();
  undo(window);
  EXPECT_EQ(window.BBody->get_char_count(), characters) << "the paste cleared the history";
  EXPECT_EQ(set.Notes[0]->Properties["has_image"], true);

  // Typed after the picture, then the picture deleted with the key before it.
  type(window, "gh");
  // With "gh" typed there are 10 characters, so offset 8 lies just behind the picture and
  // BackSpace deletes it alone.
  window.BBody->place_cursor(window.BBody->get_iter_at_offset(window.BBody->get_char_count() - 2));
  press(window, GDK_KEY_BackSpace);
  ASSERT_EQ(set.Notes[0]->Properties["has_image"], false);
  const std::string withoutPicture = text(window);
  const int left = window.BBody->get_char_count();
  undo(window);
  // The "gh" stays too: deleting the picture also dropped the step typed before it.
  EXPECT_EQ(text(window), withoutPicture);
  EXPECT_EQ(window.BBody->get_char_count(), left) << "no picture character came back";
  EXPECT_EQ(set.Notes[0]->Properties["has_image"], false);
}

TEST_F(UndoTest, TypingBesideThePictureIsUndoneAndThePictureStays) {
  gui::StickyNote& window = note("abc");
  pastePicture(window);
  ASSERT_TRUE(window.imageMark);
  window.BBody->place_cursor(window.BBody->end());
  type(window, " de");
  undo(window);
  EXPECT_EQ(text(window), "abc");
  // Offset 3 is the place straight after "abc", where the picture was pasted.
  ASSERT_TRUE(window.BBody->get_iter_at_offset(3).get_pixbuf()) << "the picture is still shown";
  EXPECT_EQ(set.Notes[0]->Properties["has_image"], true);
  redo(window);
  EXPECT_EQ(text(window), "abc de");
  EXPECT_EQ(set.Notes[0]->Properties["has_image"], true);
}

TEST_F(UndoTest, UndoNeverTypesThePictureCharacter) {
  // A picture deleted with the rest of the text, after an edit beside it.
  {
    gui::StickyNote& window = note("abcdef");
    window.BBody->place_cursor(window.BBody->get_iter_at_offset(3));
    pastePicture(window);
    ASSERT_TRUE(window.imageMark);
    window.BBody->place_cursor(window.BBody->get_iter_at_offset(2));
    // Removes the "b", leaving an ordinary deletion in the history before the picture goes.
    press(window, GDK_KEY_BackSpace);
    ASSERT_EQ(set.Notes[0]->Properties["has_image"], true);
    window.BBody->select_range(window.BBody->begin(), window.BBody->end());
    press(window, GDK_KEY_BackSpace);
    ASSERT_EQ(set.Notes[0]->Properties["has_image"], false);
    undo(window);
    EXPECT_EQ(text(window), "");
  }
  // A stored picture deleted on its own after text typed beyond it.
  auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 40, 30);
  pixbuf->fill(0x2060d0ff);
  const std::string image = Glib::Base64::encode(gui::encodePicture(pixbuf->gobj()).value());
  set.Notes.clear();
  gui::StickyNote& window = note("abcXYZ");
  set.Notes[0]->Properties.update(
      nlohmann::json{{"has_image", true}, {"image_position", 3}, {"image", image}});
  // note() loaded the body without a picture; showing it again with the new properties puts one
  // between "c" and "X".
  window.showBody();
  ASSERT_TRUE(window.BBody->get_iter_at_offset(3).get_pixbuf());
  window.BBody->place_cursor(window.BBody->get_iter_at_offset(4));
  type(window, "defgh");
  // The range from 3 to 4 holds the picture character and nothing else, so the text on both sides
  // stays.
  window.BBody->select_range(window.BBody->get_iter_at_offset(3),
                             window.BBody->get_iter_at_offset(4));
  press(window, GDK_KEY_Delete);
  ASSERT_EQ(text(window), "abcdefghXYZ");
  undo(window);
  EXPECT_EQ(text(window), "abcdefghXYZ");
}

TEST_F(UndoTest, APictureBroughtByAPasteOfRichTextLeavesOlderStepsInPlace) {
  gui::StickyNote& window = note("0123456789");
  window.BBody->place_cursor(window.BBody->get_iter_at_offset(5));
  pastePicture(window);
  ASSERT_TRUE(window.imageMark);
  // Cut with the picture inside, then pasted back elsewhere: the picture comes with the text.
  window.BBody->select_range(window.BBody->get_iter_at_offset(4),
                             window.BBody->get_iter_at_offset(7));
  // The buffer is "01234", the picture, then "56789"; offsets 4 to 7 take "4", the picture and
  // "5".
  press(window, GDK_KEY_x, GDK_CONTROL_MASK);
  ASSERT_EQ(text(window), "01236789");
  window.BBody->place_cursor(window.BBody->end());
  type(window, " xyz");
  window.BBody->place_cursor(window.BBody->begin());
  press(window, GDK_KEY_v, GDK_CONTROL_MASK);
  ASSERT_TRUE(pumpUntil([&] { return text(window) == "4501236789 xyz"; })) << text(window);
  // The paste moved the older text three characters on. The " xyz" step, made at offset 8, would
  // now cut out "789 " if it were replayed there with the paste still in place.
  undo(window);
  undo(window);
  // What came before the picture's arrival is out of reach, and the steps after it fit.
  EXPECT_NE(text(window).find("01236789 xyz"), std::string::npos) << text(window);
}

TEST_F(UndoTest, BracketsBesideTheCursorKeepTheNotesLook) {
  gui::StickyNote& window = note("(a)");
  const auto tagsAt = [&](int offset) {
    return window.BBody->get_iter_at_offset(offset).get_tags().size();
  };
  // Highlighting a bracket would add a tag to it, so the count is taken before the cursor moves
  // beside one.
  const std::size_t plain = tagsAt(0);
  window.BBody->place_cursor(window.BBody->get_iter_at_offset(1));
  // Passes by timing out: highlighting may come later from the main loop, so an immediate check
  // would prove little. A good run takes the full half second.
  EXPECT_FALSE(pumpUntil([&] { return tagsAt(0) != plain; }, std::chrono::milliseconds(500)));
}

// The history's buffer reads no style scheme from the disk: none could show in a note.
TEST_F(UndoTest, TheHistoryLoadsNoStyleScheme) {
  gui::StickyNote& window = note("text");
  EXPECT_EQ(gtk_source_buffer_get_style_scheme(GTK_SOURCE_BUFFER(window.BBody->gobj())), nullptr);
  const gchar* const* ids =
      gtk_source_style_scheme_manager_get_scheme_ids(gtk_source_style_scheme_manager_get_default());
  // The list ends with a null pointer, so a null first entry means it is empty. The message is
  // evaluated only on failure, when ids cannot be null.
  EXPECT_TRUE(ids == nullptr || ids[0] == nullptr) << ids[0];
}

TEST_F(UndoTest, ALockedNoteIgnoresUndoAndRedo) {
  gui::StickyNote& window = note("text");
  type(window, " more");
  window.SetLockedState(true);
  undo(window);
  EXPECT_EQ(text(window), "text more");
  window.SetLockedState(false);
  // The undo refused under the lock did not use up its step, so the same key now works.
  undo(window);
  ASSERT_EQ(text(window), "text");
  window.SetLockedState(true);
  redo(window);
  EXPECT_EQ(text(window), "text");
}

TEST(HistoryKeys, OnlyTheEditorKeysAreSteps) {
  using gui::HistoryStep;
  // Shift decides between undo and redo, not the letter's case: Caps Lock alone also yields a
  // capital Z, which still undoes. Lock and Mod2 are ignored, while Mod1 makes the press no step
  // at all.
  struct Case {
    guint keyval;
    guint state;
    HistoryStep step;
  } cases[] = {
      {GDK_KEY_z, GDK_CONTROL_MASK, HistoryStep::Undo},
      {GDK_KEY_z, GDK_CONTROL_MASK | GDK_LOCK_MASK | GDK_MOD2_MASK, HistoryStep::Undo},
      {GDK_KEY_Z, GDK_CONTROL_MASK | GDK_SHIFT_MASK, HistoryStep::Redo},
      {GDK_KEY_Z, GDK_CONTROL_MASK | GDK_LOCK_MASK, HistoryStep::Undo},
      {GDK_KEY_y, GDK_CONTROL_MASK, HistoryStep::Redo},
      {GDK_KEY_z, 0, HistoryStep::None},
      {GDK_KEY_z, GDK_CONTROL_MASK | GDK_MOD1_MASK, HistoryStep::None},
      {GDK_KEY_y, GDK_CONTROL_MASK | GDK_SHIFT_MASK, HistoryStep::None},
      {GDK_KEY_x, GDK_CONTROL_MASK, HistoryStep::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gui::historyStepOf(c.keyval, c.state), c.step) << c.keyval << " " << c.state;
  }
}

}  // namespace
}  // namespace quillora::testing
