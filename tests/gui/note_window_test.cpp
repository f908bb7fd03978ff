// Real note windows on a virtual display: construction, first placement, identity, the property
// snapshot, locking and the copy of the text into the note.
#include <glibmm/base64.h>
#include <gtkmm/image.h>

#include "quillora/backend/json_reader.h"
#include "quillora/gui/icon_pictures.h"
#include "quillora/gui/picture_encoding.h"
#include "quillora/gui/x11_class.h"
#include "support/data_file_writes.h"
#include "support/device_pixels.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shown_icons.h"

// Xlib's macros clash with the C++ bindings, so it comes after them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

namespace quillora::testing {
namespace {

using nlohmann::json;

// Four notes, so that the note under test may stand at index 3.
std::string fourNotes(const std::string& properties) {
  return R"({"notes":[{"uuid":"aaaaaaaa-0","properties":{"hidden":true}},)"
         R"({"uuid":"bbbbbbbb-1","properties":{"hidden":true}},)"
         R"({"uuid":"cccccccc-2","properties":{"hidden":true}},)"
         R"({"uuid":"dddddddd-3","properties":)" +
         properties + "}]}";
}

struct PlacementCase {
  const char* name;
  const char* properties;
  gui::IntPair position;
  gui::IntPair lastKnownPos;
  gui::IntPair size;
  gui::IntPair lastKnownSize;
};

class FirstPlacement : public NoteWindowTest,
                       public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(FirstPlacement, FollowsTheStoredPositionAndSize) {
  const PlacementCase& c = GetParam();
  ASSERT_FALSE(set.Loads(fourNotes(c.properties)));
  set.Notes[3]->Show();
  const gui::StickyNote& window = *set.Notes[3]->GUI;
  // As built, before the window system has reported anything back.
  EXPECT_EQ(window.LastKnownPos, c.lastKnownPos);
  EXPECT_EQ(window.LastKnownSize, c.lastKnownSize);
  ASSERT_TRUE(pumpUntil([&] { return revealed(); }));
  EXPECT_EQ(position(window), c.position);
  EXPECT_EQ(size(window), c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirstPlacement,
    ::testing::Values(
        PlacementCase{
            "cascade_at_index_three", "{}", {100, 100}, {100, 100}, {350, 250}, {350, 250}},
        PlacementCase{"reals_truncated",
                      R"({"position":[12.9,40.2],"size":[300.7,200.2]})",
                      {12, 40},
                      {12, 40},
                      {300, 200},
                      {300, 200}},
        PlacementCase{"two_texts",
                      R"({"position":["a","b"],"size":[320,240]})",
                      {10, 10},
                      {0, 0},
                      {320, 240},
                      {320, 240}},
        // The display is 1280 × 1024.
        PlacementCase{"numbers_beyond_any_screen",
                      R"({"position":[1e20,-1e20],"size":[1e20,5e9]})",
                      {0, 0},
                      {0, 0},
                      {1280, 1024},
                      {1280, 1024}},
        PlacementCase{"far_position_comes_back_whole",
                      R"({"position":[1e300,-1e300],"size":[200,150]})",
                      {1080, 0},
                      {1080, 0},
                      {200, 150},
                      {200, 150}},
        PlacementCase{"far_and_smaller_than_its_controls",
                      R"({"position":[1e300,-1e300],"size":[0,-5]})",
                      {1126, 0},
                      {1126, 0},
                      {154, 100},
                      {154, 100}},
        PlacementCase{"single_number_cascades",
                      R"({"position":[50],"size":"big"})",
                      {100, 100},
                      {100, 100},
                      {350, 250},
                      {350, 250}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NoteWindowTest, WindowCarriesTheNotesIdentity) {
  load(R"({"notes":[{"uuid":"0123abcd-ffff-4000-8000-000000000000","body":"hello"}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  EXPECT_EQ(window.WinMain->get_title(), "Dirira Divad - 0123abcd");
  EXPECT_EQ(window.WinMain->get_role(), "quillora-note-0123abcd");
  EXPECT_EQ(window.WinMain->get_name(), "main-window");
  EXPECT_EQ(window.TxtNote->get_name(), "txt-note");
  EXPECT_EQ(window.BBody->get_text(), "hello");
  EXPECT_FALSE(window.WinMain->get_decorated());
  EXPECT_EQ(set.Notes[0]->Properties["always_on_top"], false);

  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  const ::Window xid = gdk_x11_window_get_xid(window.WinMain->get_window()->gobj());
  std::string instance;
  std::string className;
  ASSERT_TRUE(pumpUntil([&] {
    XClassHint hint{};
    if (XGetClassHint(display, xid, &hint) == 0) return false;
    instance = hint.res_name;
    className = hint.res_class;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return instance != "quillora";
  }));
  EXPECT_EQ(instance, "quillora-note-0123abcd");
  EXPECT_EQ(className, "Quillora-Note-0123abcd");
}

TEST_F(NoteWindowTest, ShortUuidIsUsedWhole) {
  load(R"({"notes":[{"uuid":"abc"}]})");
  EXPECT_EQ(set.Notes[0]->GUI->WinMain->get_title(), "Dirira Divad - abc");
}

TEST(UniqueWmClass, NeedsARealisedWindow) {
  Gtk::Window window;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(gui::set_unique_wm_class(window.gobj(), "12345678"), 0);
  EXPECT_EQ(gui::set_unique_wm_class(nullptr, "12345678"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[set_unique_wm_class] gdk_window is NULL\n[set_unique_wm_class] window is NULL\n");
}

TEST_F(NoteWindowTest, SnapshotHoldsExactlyTheWindowState) {
  load(R"({"notes":[{"uuid":"n1","properties":{"position":[50,60],"size":[300,200],)"
       R"("unknown":1,"hidden":false,"image_has_alpha":true}}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  json snapshot = window.Properties();
  EXPECT_EQ(snapshot, (json{{"position", {50, 60}},
                            {"size", {300, 200}},
                            {"locked", false},
                            {"always_on_top", false},
                            {"has_image", false}}));
  // A real stored position wins over where the window system says the window is...
  window.WinMain->move(400, 300);
  ASSERT_TRUE(pumpUntil([&] { return position(window) == gui::IntPair{400, 300}; }));
  window.LastKnownPos = {50, 60};
  EXPECT_EQ(window.Properties()["position"], json({50, 60}));
  // ...while a placeholder is replaced by it.
  window.LastKnownPos = {10, 10};
  EXPECT_EQ(window.Properties()["position"], json({400, 300}));
  window.LastKnownPos = {0, 0};
  EXPECT_EQ(window.Properties()["position"], json({400, 300}));
}

TEST_F(NoteWindowTest, SaveTakesTextAndGeometryFromTheWindow) {
  load(R"({"notes":[{"uuid":"n1","body":"old","last_modified":"2001-01-01T00:00:00",)"
       R"("properties":{"position":[40,50],"size":[300,200],"unknown":true}}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  window.BBody->set_text("new text\nsecond line");
  window.WinMain->resize(333, 222);
  ASSERT_TRUE(pumpUntil([&] { return size(window) == gui::IntPair{333, 222}; }));
  ASSERT_FALSE(set.Save());
  auto saved = backend::parseJson(readFile(set.DataFile)).value()["notes"][0];
  EXPECT_EQ(saved["body"], "new text\nsecond line");
  EXPECT_NE(saved["last_modified"], "2001-01-01T00:00:00");
  EXPECT_EQ(saved["properties"]["size"], json({333, 222}));
  EXPECT_EQ(saved["properties"]["position"], json({40, 50}));
  EXPECT_FALSE(saved["properties"].contains("unknown"));
}

// Only an edit makes a note newer: the time decides between two computers' versions of it.
TEST_F(NoteWindowTest, ASaveWithoutAnEditKeepsTheNotesTime) {
  load(R"({"notes":[{"uuid":"n1","body":"as it was","last_modified":"2001-01-01T00:00:00"}]})");
  ASSERT_FALSE(set.Save());
  auto saved = backend::parseJson(readFile(set.DataFile)).value()["notes"][0];
  EXPECT_EQ(saved["last_modified"], "2001-01-01T00:00:00");
}

// GTK takes no text holding U+0000, whichever way the text comes: shown as U+FFFD, the rest of
// the text stays, and so does it in the data file.
TEST_F(NoteWindowTest, ANulCharacterInTheNoteShowsAsAReplacementWithTheTextAroundIt) {
  const std::string shown =
      "a\xEF\xBF\xBD"
      "b";
  load(R"({"notes":[{"uuid":"started0","body":"a\u0000b"},{"uuid":"merged00","body":"x"}]})");
  ASSERT_FALSE(set.Merge(R"({"notes":[{"uuid":"merged00","body":"a\u0000b"},)"
                         R"({"uuid":"imported","body":"a\u0000b"}]})"));
  ASSERT_EQ(set.Notes.size(), 3u);
  ASSERT_FALSE(set.Save());
  const json saved = backend::parseJson(readFile(set.DataFile)).value()["notes"];
  ASSERT_EQ(saved.size(), 3u);
  for (std::size_t i = 0; i < set.Notes.size(); ++i) {
    const gui::StickyNote& window = *set.Notes[i]->GUI;
    SCOPED_TRACE(set.Notes[i]->UUID);
    EXPECT_EQ(window.BBody->get_text().raw(), shown);
    EXPECT_EQ(saved[i]["body"], shown);
  }
}

// Runs the main loop until a second goes by without a write of the data file; the writes seen.
int writesUntilQuiet(DataFileWrites& writes) {
  int seen = 0;
  EXPECT_TRUE(pumpUntil(
      [&] {
        int fresh = 0;
        const bool more = pumpUntil(
            [&] {
              fresh = writes.count();
              return fresh > 0;
            },
            std::chrono::milliseconds(1000));
        seen += fresh;
        return !more;
      },
      std::chrono::milliseconds(30000)));
  return seen;
}

// Every window placing itself at start, or many windows moved at once, is one write of the whole
// set a moment after the last move, not a write of every note per window.
TEST_F(NoteWindowTest, ManyWindowsPlacedOrMovedWriteTheDataFileOnce) {
  constexpr int kWindows = 30;
  json notes = json::array();
  for (int i = 0; i < kWindows; ++i) {
    notes.push_back({{"uuid", "note" + std::to_string(i)},
                     {"properties", {{"position", {20 + 20 * i, 40}}, {"size", {200, 150}}}}});
  }
  DataFileWrites writes(dir.path(), "quillora");
  load(json{{"notes", notes}}.dump());
  EXPECT_LE(writesUntilQuiet(writes), 2);

  for (const auto& note : set.Notes) {
    const gui::IntPair at = position(*note->GUI);
    note->GUI->WinMain->move(at[0] + 100, at[1] + 300);
  }
  ASSERT_TRUE(pumpUntil([&] {
    for (int i = 0; i < kWindows; ++i) {
      if (position(*set.Notes[i]->GUI) != gui::IntPair{120 + 20 * i, 340}) return false;
    }
    return true;
  }));
  EXPECT_EQ(writesUntilQuiet(writes), 1);
  const json saved = backend::parseJson(readFile(set.DataFile)).value()["notes"];
  ASSERT_EQ(saved.size(), static_cast<std::size_t>(kWindows));
  for (int i = 0; i < kWindows; ++i) {
    EXPECT_EQ(saved[i]["properties"]["position"], json({120 + 20 * i, 340})) << i;
  }
}

// The wrapping GTK gives the paragraph holding `offset`.
GtkWrapMode wrapAt(gui::StickyNote& window, int offset) {
  GtkTextAttributes* values = gtk_text_view_get_default_attributes(window.TxtNote->gobj());
  const auto at = window.BBody->get_iter_at_offset(offset);
  gtk_text_iter_get_attributes(at.gobj(), values);
  const GtkWrapMode mode = values->wrap_mode;
  gtk_text_attributes_unref(values);
  return mode;
}

// Word wrapping a paragraph with no break for thousands of characters takes Pango time that grows
// with the square of its length: only such a paragraph wraps by character, and only while it is.
TEST_F(NoteWindowTest, AParagraphWithAVeryLongWordWrapsByCharacter) {
  const std::string word(1800, 'x');
  load(R"({"notes":[{"uuid":"longword","body":"short words\n)" + word + R"(\nmore words"}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  EXPECT_EQ(wrapAt(window, 0), GTK_WRAP_WORD_CHAR);
  EXPECT_EQ(wrapAt(window, 12), GTK_WRAP_CHAR);
  EXPECT_EQ(wrapAt(window, 12 + 1799), GTK_WRAP_CHAR);
  EXPECT_EQ(wrapAt(window, 12 + 1801), GTK_WRAP_WORD_CHAR);

  // A space in the middle leaves two runs short enough for word wrapping.
  auto middle = window.BBody->get_iter_at_offset(12 + 900);
  window.BBody->insert(middle, " ");
  EXPECT_EQ(wrapAt(window, 12), GTK_WRAP_WORD_CHAR);
  // A long paste into the first paragraph makes it one to wrap by character.
  window.BBody->insert(window.BBody->get_iter_at_offset(5), std::string(1200, 'y'));
  EXPECT_EQ(wrapAt(window, 0), GTK_WRAP_CHAR);
  // Copied into a short paragraph with its tags, the run's wrapping stays behind.
  const int more = 12 + 1802 + 1200;  // "more words", after the space and the paste
  window.BBody->insert(window.BBody->get_iter_at_offset(more), window.BBody->get_iter_at_offset(0),
                       window.BBody->get_iter_at_offset(20));
  EXPECT_EQ(wrapAt(window, more), GTK_WRAP_WORD_CHAR);
  // A picture put at the paragraph's start keeps it wrapping by character.
  auto dot = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 4, 4);
  window.BBody->insert_pixbuf(window.BBody->begin(), dot);
  EXPECT_EQ(wrapAt(window, 0), GTK_WRAP_CHAR);
  window.BBody->erase(window.BBody->begin(), window.BBody->get_iter_at_offset(1));
  // Taking it out again, the paragraph goes back to word wrapping.
  window.BBody->erase(window.BBody->get_iter_at_offset(5), window.BBody->get_iter_at_offset(1205));
  EXPECT_EQ(wrapAt(window, 0), GTK_WRAP_WORD_CHAR);
  EXPECT_EQ(window.BBody->get_text().raw().substr(0, 11), "short words");
}

// A note's text scrolls once it is taller than the note, and never grows the window: a short
// note has no scroller, one that grows past its window gets one with the focus and the cursor
// kept, and a note plainly too long for any window has one from the start.
TEST_F(NoteWindowTest, TheTextScrollsOnceItIsTallerThanTheNote) {
  std::string longText;
  for (int i = 0; i < 100; ++i) longText += "line " + std::to_string(i) + "\\n";
  load(R"({"notes":[{"uuid":"short","body":"two\nlines","properties":{"size":[300,200]}},)"
       R"({"uuid":"long","body":")" +
       longText + R"(","properties":{"size":[300,200]}}]})");
  gui::StickyNote& shortNote = *set.Notes[0]->GUI;
  gui::StickyNote& longNote = *set.Notes[1]->GUI;
  EXPECT_EQ(shortNote.SwNote, nullptr);
  EXPECT_TRUE(GTK_IS_BOX(shortNote.TxtNote->get_parent()->gobj()));
  ASSERT_NE(longNote.SwNote, nullptr);
  EXPECT_EQ(longNote.TxtNote->get_parent(), longNote.SwNote);
  EXPECT_EQ(size(longNote), (gui::IntPair{300, 200}));

  shortNote.TxtNote->grab_focus();
  auto end = shortNote.BBody->end();
  shortNote.BBody->place_cursor(end);
  shortNote.BBody->insert_at_cursor(std::string(15, '\n') + "the end");
  ASSERT_TRUE(pumpUntil([&] { return shortNote.SwNote != nullptr; }));
  EXPECT_EQ(shortNote.TxtNote->get_parent(), shortNote.SwNote);
  EXPECT_TRUE(shortNote.TxtNote->is_focus());
  EXPECT_EQ(shortNote.BBody->get_text(), "two\nlines" + std::string(15, '\n') + "the end");
  // The scroller follows the cursor at the end of the text, in a window of its old size.
  ASSERT_TRUE(pumpUntil([&] { return shortNote.SwNote->get_vadjustment()->get_value() > 0; }));
  EXPECT_EQ(size(shortNote), (gui::IntPair{300, 200}));
  EXPECT_TRUE(pumpUntil(
      [&] { return backgroundOf(*shortNote.SwNote) == backgroundOf(*shortNote.WinMain); }));
}

// What a window manager sends a window that gets or loses the keyboard.
void sendFocus(gui::StickyNote& window, bool in) {
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.window = GDK_WINDOW(g_object_ref(window.WinMain->get_window()->gobj()));
  event->focus_change.in = in ? TRUE : FALSE;
  gtk_widget_send_focus_change(GTK_WIDGET(window.WinMain->gobj()), event);
  gdk_event_free(event);
}

// The move into the scroller takes the text out of its window for a moment: what the text holds
// there (a selection others may paste, a picture wider than the note, a character being
// composed) must come through it.
TEST_F(NoteWindowTest, TheMoveIntoTheScrollerKeepsTheSelectionPicturesAndComposedText) {
  load(R"({"notes":[{"uuid":"n1","body":"one two\n2\n3","properties":{"size":[300,200]}}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  ASSERT_TRUE(pumpUntil([&] { return window.WinMain->get_height() == 200; }));
  window.BBody->select_range(window.BBody->begin(), window.BBody->get_iter_at_offset(3));
  GtkClipboard* primary = gtk_clipboard_get(GDK_SELECTION_PRIMARY);
  const auto ownsPrimary = [&] {
    return gtk_clipboard_get_owner(primary) == G_OBJECT(window.BBody->gobj());
  };
  ASSERT_TRUE(pumpUntil(ownsPrimary));
  window.WinMain->resize(300, 60);
  ASSERT_TRUE(pumpUntil([&] { return window.SwNote != nullptr; }));
  EXPECT_TRUE(ownsPrimary());
  std::unique_ptr<gchar, decltype(&g_free)> selected(gtk_clipboard_wait_for_text(primary), g_free);
  EXPECT_STREQ(selected.get(), "one");

  // A picture that cannot wrap, wider than its note.
  auto wide = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 600, 40);
  wide->fill(0xd02020ff);
  load(R"({"notes":[{"uuid":"n2","body":"ab","properties":{"size":[150,200],"has_image":true,)"
       R"("image_format":"png","image_position":1,"image":")" +
       Glib::Base64::encode(gui::encodePicture(wide->gobj()).value()) + R"("}}]})");
  gui::StickyNote& pictured = *set.Notes[0]->GUI;
  ASSERT_TRUE(pictured.BBody->get_iter_at_offset(1).get_pixbuf());
  EXPECT_TRUE(pumpUntil([&] { return pictured.SwNote != nullptr; }))
      << "a 600 px picture in a view " << pictured.TxtNote->get_allocated_width() << " px wide";

  // A dead key starts composing; the text grows taller meanwhile.
  load(R"({"notes":[{"uuid":"n3","body":"one","properties":{"size":[300,200]}}]})");
  gui::StickyNote& composing = *set.Notes[0]->GUI;
  ASSERT_TRUE(pumpUntil([&] { return composing.WinMain->get_height() == 200; }));
  sendFocus(composing, true);
  ASSERT_TRUE(composing.TxtNote->has_focus());
  composing.BBody->place_cursor(composing.BBody->end());
  pressKey(composing, GDK_KEY_dead_acute, 0, 1000);
  composing.BBody->insert(composing.BBody->begin(), std::string(30, '\n'));
  EXPECT_FALSE(
      pumpUntil([&] { return composing.SwNote != nullptr; }, std::chrono::milliseconds(300)))
      << "the text moved while a character was being composed";
  pressKey(composing, GDK_KEY_e, 0, 1100);
  EXPECT_EQ(composing.BBody->get_text(), std::string(30, '\n') + "one\u00e9");
  ASSERT_TRUE(pumpUntil([&] { return composing.SwNote != nullptr; }));
  EXPECT_TRUE(composing.TxtNote->is_focus());

  // Left with a character unfinished, a note has nothing for the move to lose.
  load(R"({"notes":[{"uuid":"n4","body":"one","properties":{"size":[300,200]}}]})");
  gui::StickyNote& left = *set.Notes[0]->GUI;
  ASSERT_TRUE(pumpUntil([&] { return left.WinMain->get_height() == 200; }));
  sendFocus(left, true);
  left.BBody->place_cursor(left.BBody->end());
  pressKey(left, GDK_KEY_dead_acute, 0, 2000);
  left.BBody->insert(left.BBody->begin(), std::string(30, '\n'));
  EXPECT_FALSE(pumpUntil([&] { return left.SwNote != nullptr; }, std::chrono::milliseconds(300)));
  sendFocus(left, false);
  EXPECT_TRUE(pumpUntil([&] { return left.SwNote != nullptr; }));
}

// A picture shown at start is no edit: leaving the note joins the set's pending save, where an
// edited note writes the whole file at once.
TEST_F(NoteWindowTest, LeavingANoteWritesAtOnceOnlyWhenItsTextWasEdited) {
  load(
      R"({"notes":[{"uuid":"picture0","body":"ab","properties":{"has_image":true,)"
      R"("image":"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==",)"
      R"("image_format":"png","image_position":1}}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  ASSERT_TRUE(window.BBody->get_iter_at_offset(1).get_pixbuf());
  DataFileWrites writes(dir.path(), "quillora");
  // Nothing runs between the count and the focus change: only the focus change may write.
  writes.count();

  sendFocus(window, false);
  EXPECT_EQ(writes.count(), 0);
  window.BBody->insert(window.BBody->end(), "c");
  sendFocus(window, false);
  EXPECT_EQ(writes.count(), 1);
  EXPECT_EQ(backend::parseJson(readFile(set.DataFile)).value()["notes"][0]["body"], "abc");
}

// The lock button's picture that is out of the button (the unlock one of a locked note, the lock
// one of an unlocked note) goes with its window.
TEST_F(NoteWindowTest, TheLockButtonsOtherPictureGoesWithTheWindow) {
  load(R"({"notes":[{"uuid":"n1"},{"uuid":"n2","properties":{"locked":true}}]})");
  gpointer outOfUnlocked = set.Notes[0]->GUI->ImgLock->gobj();
  gpointer outOfLocked = set.Notes[1]->GUI->ImgUnlock->gobj();
  gpointer inLocked = set.Notes[1]->GUI->ImgLock->gobj();
  gpointer window = set.Notes[1]->GUI->WinMain->gobj();
  for (gpointer* watched : {&outOfUnlocked, &outOfLocked, &inLocked, &window}) {
    g_object_add_weak_pointer(G_OBJECT(*watched), watched);
  }
  set.Notes.clear();
  EXPECT_TRUE(pumpUntil([&] { return window == nullptr && inLocked == nullptr; }));
  EXPECT_EQ(outOfUnlocked, nullptr) << "the lock picture of the unlocked note";
  EXPECT_EQ(outOfLocked, nullptr) << "the unlock picture of the locked note";
  for (gpointer* watched : {&outOfUnlocked, &outOfLocked, &inLocked, &window}) {
    if (*watched != nullptr) g_object_remove_weak_pointer(G_OBJECT(*watched), watched);
  }
}

TEST_F(NoteWindowTest, LockStateChangesEditingAndTheLockButton) {
  load(R"({"notes":[{"uuid":"n1","properties":{"locked":true}}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  EXPECT_TRUE(window.Locked);
  EXPECT_FALSE(window.TxtNote->get_editable());
  EXPECT_FALSE(window.TxtNote->get_cursor_visible());
  EXPECT_EQ(window.BLock->get_tooltip_text(), "Unlock");
  EXPECT_EQ(window.BLock->get_child(), window.ImgLock);

  window.BLock->clicked();
  EXPECT_FALSE(window.Locked);
  EXPECT_TRUE(window.TxtNote->get_editable());
  EXPECT_EQ(window.BLock->get_tooltip_text(), "Lock");
  EXPECT_EQ(window.BLock->get_child(), window.ImgUnlock);
  // The data file learns of it only with the next save.
  EXPECT_FALSE(fileExists(set.DataFile));
  ASSERT_FALSE(set.Save());
  EXPECT_EQ(backend::parseJson(readFile(set.DataFile)).value()["notes"][0]["properties"]["locked"],
            false);
}

// Drawn as ever on a plain screen: decoded at the drawing's own size, then scaled to 20 pixels.
TEST_F(NoteWindowTest, ButtonIconsAreTwentyPixelsSquare) {
  load(R"({"notes":[{"uuid":"n1"}]})");
  expectButtonIconsFor(*set.Notes[0]->GUI, 1);
}

// Each icon is decoded once for the whole set: every window shows the very same picture.
TEST_F(NoteWindowTest, WindowsShareTheirButtonPictures) {
  load(R"({"notes":[{"uuid":"n1"},{"uuid":"n2"},{"uuid":"n3"}]})");
  const gui::StickyNote& first = *set.Notes[0]->GUI;
  for (const auto& note : set.Notes) {
    const gui::StickyNote& window = *note->GUI;
    const auto shown = [](const Gtk::Image* image) { return shownSurface(*image)->cobj(); };
    EXPECT_EQ(shown(window.ImgAdd), shown(first.ImgAdd));
    EXPECT_EQ(shown(window.ImgResizeR), shown(first.ImgResizeR));
    EXPECT_NE(shown(window.ImgLock), shown(window.ImgUnlock));
  }
}

// One picture per icon, size and scale, a surface of that scale; bytes that are no picture give
// none.
TEST_F(NoteWindowTest, IconPicturesAreMadeOncePerSizeAndScale) {
  gui::IconPictures pictures;
  const std::string bytes = gui::resourceGetter()->GetEmbeddedIcon("default/add.svg").value();
  for (int scale : {1, 2, 3}) {
    const auto picture = pictures.scaled(bytes, 20, scale);
    ASSERT_TRUE(picture) << scale;
    EXPECT_EQ(pictures.scaled(bytes, 20, scale)->cobj(), picture->cobj()) << scale;
    EXPECT_NE(pictures.scaled(bytes, 24, scale)->cobj(), picture->cobj()) << scale;
    EXPECT_EQ(cairo_image_surface_get_width(picture->cobj()), 20 * scale);
    double x = 0;
    double y = 0;
    cairo_surface_get_device_scale(picture->cobj(), &x, &y);
    EXPECT_EQ(x, scale);
    EXPECT_EQ(y, scale);
  }
  EXPECT_NE(pictures.scaled(bytes, 20, 1)->cobj(), pictures.scaled(bytes, 20, 2)->cobj());
  EXPECT_FALSE(pictures.scaled("no picture at all", 20, 2));
}

}  // namespace
}  // namespace quillora::testing
