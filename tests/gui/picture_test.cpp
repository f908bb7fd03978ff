// Pictures in notes with a real clipboard: pasting within the limits, one per note, the
// deletion watch around the picture's mark, and restoring (or clearing) stored pictures.
#include <gdkmm/pixbufloader.h>
#include <glibmm/base64.h>
#include <gtkmm/clipboard.h>

#include <functional>
#include <initializer_list>

#include "quillora/backend/json_reader.h"
#include "quillora/gui/picture_encoding.h"
#include "tests/gui/gui_fixture.h"

namespace quillora::testing {
namespace {

using nlohmann::json;

// Drives a real note window through paste signals, key presses and reloads, then checks three
// views of one picture against each other: the text buffer, the note's in-memory properties and
// the data file. Pictures are plain filled rectangles made here, put on the clipboard or encoded
// as base64 PNG inside the JSON that load() reads. The fixture's helpers act on the first note of
// the shared set, so a test loads before it uses them. Several tests delete the data file before
// an action, so that whatever saved() finds afterwards was written by that action.
Glib::RefPtr<Gdk::Pixbuf> picture(int width, int height, bool alpha = false) {
  auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, alpha, 8, width, height);
  pixbuf->fill(0xd02020ff);
  return pixbuf;
}

// Gives the text a stored note carries under "image", so a test can write it straight into JSON;
// base64 has no character that needs escaping there.
std::string pngBase64(int width, int height) {
  return Glib::Base64::encode(gui::encodePicture(picture(width, height)->gobj()).value());
}

// Its helpers reach the note through set.Notes[0], so they follow whichever note was loaded last.
// A window reference, in contrast, is tied to its own note and is fetched again after a load.
class PictureTest : public NoteWindowTest {
 protected:
  // A 350 × 250 note with `body`, its window shown and its first writes done.
  gui::StickyNote& note(const std::string& body = "") {
    // Dumping the body through json adds the quotes and escapes, so ab arrives as "ab" and a body
    // with quotes or newlines still gives valid JSON.
    load(R"({"notes":[{"uuid":"n1","body":)" + json(body).dump() +
         R"(,"properties":{"position":[100,100],"size":[350,250]}}]})");
    gui::StickyNote& window = *set.Notes[0]->GUI;
    // The width a picture may take comes from the window, so pasting before the window has its 350
    // pixels could scale to another size than the 310 the tests expect.
    EXPECT_TRUE(pumpUntil([&] { return window.WinMain->get_width() == 350; }));
    // A delayed write still pending here could land after a test has removed the data file and
    // pass for a save made by the paste.
    EXPECT_TRUE(pumpUntil([&] { return !set.saveSoonPending(); }));
    return window;
  }

  static void paste(gui::StickyNote& window) {
    // This is the signal the text view's own paste key emits. The tests check the result right
    // after it returns, so the paste has to be finished within the emission.
    g_signal_emit_by_name(window.TxtNote->gobj(), "paste-clipboard");
  }

  json& properties() { return set.Notes[0]->Properties; }

  json saved() const {
    auto parsed = backend::parseJson(readFile(set.DataFile));
    // A file that is absent or does not parse gives a null value, which makes the comparisons in
    // the tests fail instead of ending the run with an exception.
    return parsed.ok() ? parsed.value()["notes"][0]["properties"] : json();
  }

  // The size of the picture stored in the note.
  gui::IntPair storedSize() {
    // Decodes the stored bytes rather than trusting a size key, so the check covers the picture
    // really kept.
    const std::string bytes = Glib::Base64::decode(properties()["image"].get<std::string>());
    auto loader = Gdk::PixbufLoader::create();
    loader->write(reinterpret_cast<const guint8*>(bytes.data()), bytes.size());
    // The loader must be closed before its pixbuf is read: closing marks the end of the data and
    // completes the decoding.
    loader->close();
    return {loader->get_pixbuf()->get_width(), loader->get_pixbuf()->get_height()};
  }
};

TEST_F(PictureTest, APastedPictureIsScaledToTheNoteAndSavedAtOnce) {
  struct Case {
    int width;
    int height;
    gui::IntPair stored;
  };
  // The limit is 310 pixels for a 350 wide note. 1000 × 800 becomes 310 wide and 800 × 310 / 1000
  // = 248 high; 640 × 480 gives 232.5, stored as 232; 300 × 200 is already narrow enough and is
  // not enlarged.
  for (const Case& c :
       {Case{1000, 800, {310, 248}}, Case{640, 480, {310, 232}}, Case{300, 200, {300, 200}}}) {
    gui::StickyNote& window = note("ab");
    std::remove(set.DataFile.c_str());
    Gtk::Clipboard::get()->set_image(picture(c.width, c.height));
    // Offset 1 lies between a and b, so a picture put at the start or the end of the text would be
    // noticed.
    window.BBody->place_cursor(window.BBody->get_iter_at_offset(1));
    paste(window);
    ASSERT_EQ(properties()["has_image"], true) << c.width;
    EXPECT_EQ(storedSize(), c.stored) << c.width;
    EXPECT_EQ(properties()["image_format"], "png");
    EXPECT_EQ(properties()["image_position"], 1);
    EXPECT_EQ(saved()["image"], properties()["image"]) << "a paste saves at once";
    // Shown in the text at the cursor, with the mark just before it.
    ASSERT_TRUE(window.imageMark);
    EXPECT_EQ(window.imageMark->get_iter().get_offset(), 1);
    EXPECT_TRUE(window.BBody->get_iter_at_offset(1).get_pixbuf());
  }
}

TEST_F(PictureTest, TooLargeOrSecondPicturesAreRefusedAndChangeNothing) {
  gui::StickyNote& window = note();
  // 2000 × 1500 × 4 = 12,000,000 bytes of pixels.
  Gtk::Clipboard::get()->set_image(picture(2000, 1500, true));
  {
    // The answer must be in place before the paste, because the paste does not return until its
    // message has been answered.
    QuestionAnswer close(GTK_RESPONSE_CLOSE);
    paste(window);
    EXPECT_EQ(close.message(), "Image is too large (over 1MB). Please use a smaller image.");
  }
  EXPECT_FALSE(properties().contains("image"));

  // A small picture is accepted right after the refusal, which shows that the refused one left
  // nothing behind that blocks the note.
  Gtk::Clipboard::get()->set_image(picture(50, 40));
  paste(window);
  ASSERT_EQ(properties()["has_image"], true);
  // A full copy of the properties, so the later comparison catches a change to any key, not just
  // to the picture's own.
  const json first = properties();

  // A clipboard that counts how often its picture is asked for.
  int requests = 0;
  Gtk::Clipboard::get()->set(
      {Gtk::TargetEntry("image/png")}, [&](Gtk::SelectionData&, guint) { ++requests; }, [] {});
  {
    QuestionAnswer close(GTK_RESPONSE_CLOSE);
    paste(window);
    EXPECT_EQ(close.message(),
              "Only one image per note is allowed. Please delete the existing image first.");
  }
  EXPECT_EQ(requests, 0) << "the clipboard is left unread";
  EXPECT_EQ(properties(), first);
  // The clipboard's callback refers to the local counter, so it has to be dropped before this test
  // returns.
  Gtk::Clipboard::get()->clear();
}

// The number of pictures in a note's text.
int picturesIn(const gui::StickyNote& window) {
  int count = 0;
  // Steps by character: a picture takes up one character in the buffer, which is also why the
  // offsets in these tests count it.
  for (auto at = window.BBody->begin(); at != window.BBody->end(); ++at) {
    if (at.get_pixbuf()) ++count;
  }
  return count;
}

TEST_F(PictureTest, AClipboardOfferingAPictureAndTextPastesThePictureAlone) {
  gui::StickyNote& window = note("ab");
  // As a browser copies a picture: its bytes, and its address as text.
  int textRequests = 0;
  const auto png = gui::encodePicture(picture(50, 40)->gobj()).value();
  Gtk::Clipboard::get()->set(
      {Gtk::TargetEntry("image/png"), Gtk::TargetEntry("UTF8_STRING")},
      [&](Gtk::SelectionData& data, guint) {
        if (data.get_target() == "image/png") {
          data.set(data.get_target(), 8, reinterpret_cast<const guint8*>(png.data()),
                   static_cast<int>(png.size()));
        } else {
          ++textRequests;
          data.set_text("https://example.org/picture.png");
        }
      },
      [] {});
  window.BBody->place_cursor(window.BBody->end());
  paste(window);
  ASSERT_EQ(properties()["has_image"], true);
  // Whatever the paste still asks of the clipboard is answered now.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(window.BBody->get_text(false), "ab");
  EXPECT_EQ(picturesIn(window), 1);
  EXPECT_EQ(textRequests, 0) << "the paste of the picture also asked for the text";
  Gtk::Clipboard::get()->clear();
}

TEST_F(PictureTest, TextPastedIntoANoteWithAPictureNeedsNoAnswer) {
  gui::StickyNote& window = note("ab");
  Gtk::Clipboard::get()->set_image(picture(50, 40));
  paste(window);
  ASSERT_EQ(properties()["has_image"], true);
  Gtk::Clipboard::get()->set_text("typed");
  window.BBody->place_cursor(window.BBody->begin());
  // Any dialog that came up would be answered here and its text kept.
  QuestionAnswer none(GTK_RESPONSE_CLOSE);
  paste(window);
  EXPECT_TRUE(pumpUntil([&] { return window.BBody->get_text(false).find("typed") == 0; }));
  EXPECT_EQ(none.message(), "");
  EXPECT_EQ(picturesIn(window), 1);

  // A copy of the note's own text, picture and all, brings back its text only: a note holds one
  // picture, and a second would never be stored.
  window.BBody->select_range(window.BBody->begin(), window.BBody->end());
  window.BBody->copy_clipboard(Gtk::Clipboard::get());
  window.BBody->place_cursor(window.BBody->end());
  paste(window);
  EXPECT_TRUE(pumpUntil([&] { return window.BBody->get_text(false) == "typedabtypedab"; }))
      << window.BBody->get_text(false);
  EXPECT_EQ(picturesIn(window), 1);
  EXPECT_EQ(none.message(), "");
  Gtk::Clipboard::get()->clear();
}

TEST_F(PictureTest, ThePictureComesBackWhereItStandsAfterEditsBeforeIt) {
  gui::StickyNote& window = note("abcdefgh");
  Gtk::Clipboard::get()->set_image(picture(50, 40));
  window.BBody->place_cursor(window.BBody->get_iter_at_offset(6));
  paste(window);
  ASSERT_EQ(properties()["image_position"], 6);
  struct Edit {
    std::function<void()> change;
    int position;
  };
  for (const Edit& edit : {
           Edit{[&] { window.BBody->insert(window.BBody->begin(), "XYZ"); }, 9},
           Edit{[&] {
                  window.BBody->erase(window.BBody->begin(), window.BBody->get_iter_at_offset(4));
                },
                5},
           Edit{[&] { window.BBody->insert(window.BBody->end(), "after"); }, 5},
       }) {
    edit.change();
    set.Save();
    EXPECT_EQ(saved()["image_position"], edit.position);
  }
  // Read back, the picture stands between the same characters, and stays there with text
  // typed just after it.
  const std::string stored = readFile(set.DataFile);
  const std::string before = window.BBody->get_slice(window.BBody->begin(), window.BBody->end());
  load(stored);
  gui::StickyNote& again = *set.Notes[0]->GUI;
  EXPECT_TRUE(again.BBody->get_iter_at_offset(5).get_pixbuf());
  EXPECT_EQ(again.BBody->get_slice(again.BBody->begin(), again.BBody->end()), before);
  again.BBody->insert(again.BBody->get_iter_at_offset(6), "typed");
  again.BBody->insert(again.BBody->begin(), "12");
  set.Save();
  EXPECT_EQ(saved()["image_position"], 7);
  Gtk::Clipboard::get()->clear();
}

TEST_F(PictureTest, WhatHappensWhileAPasteWaitsForTheClipboardCannotHarmIt) {
  gui::StickyNote& window = note("ab");
  auto pixels = picture(40, 30);
  // A paste asked for again while the first one waits brings no second picture.
  Gtk::Clipboard::get()->set(
      {Gtk::TargetEntry("image/png")},
      [&](Gtk::SelectionData& data, guint) {
        // Runs inside the first paste's request, so the second paste starts while the first is
        // still waiting. If it asked the clipboard too, this callback would be entered again.
        paste(window);
        data.set_pixbuf(pixels);
      },
      [] {});
  paste(window);
  EXPECT_EQ(picturesIn(window), 1);
  EXPECT_EQ(properties()["has_image"], true);

  // The note goes while its paste waits: nothing runs on its window afterwards (a critical
  // would end this program).
  gui::StickyNote& other = note("cd");
  Gtk::Clipboard::get()->set(
      {Gtk::TargetEntry("image/png")},
      [&](Gtk::SelectionData& data, guint) {
        // Destroys the note and its window in the middle of its own paste. From here on the
        // reference to that window is dangling, so the test looks at nothing but the set
        // afterwards.
        set.Notes.clear();
        data.set_pixbuf(pixels);
      },
      [] {});
  paste(other);
  EXPECT_TRUE(set.Notes.empty());
  Gtk::Clipboard::get()->clear();
}

TEST(PictureLimits, StoredAndRawSizesAndTheDisplayWidth) {
  // The limit itself is allowed and one byte more is not. 786,432 bytes become 786,432 / 3 × 4 =
  // 1,048,576 characters of base64.
  EXPECT_TRUE(gui::fitsStoredSize(786432));
  EXPECT_FALSE(gui::fitsStoredSize(786433));
  EXPECT_TRUE(gui::fitsRawSize(2048, 1280, 4));   // 10,485,760
  EXPECT_FALSE(gui::fitsRawSize(2000, 1500, 4));  // 12,000,000
  EXPECT_EQ(gui::displaySize(1000, 800, 310), (gui::IntPair{310, 248}));
  EXPECT_EQ(gui::displaySize(640, 480, 310), (gui::IntPair{310, 232}));
  EXPECT_EQ(gui::displaySize(300, 200, 310), (gui::IntPair{300, 200}));
  // The format is told from the leading bytes alone; these strings hold a signature and no
  // picture. The real JPEG below confirms it on encoder output.
  EXPECT_EQ(gui::pictureFormat("\xFF\xD8\xFF\xE0"), "jpeg");
  EXPECT_EQ(gui::pictureFormat("\x89PNG"), "png");
  auto jpeg = picture(10, 10);
  gchar* buffer = nullptr;
  gsize size = 0;
  ASSERT_TRUE(save_pixbuf_to_jpeg_bytes(jpeg->gobj(), &buffer, &size, nullptr));
  EXPECT_EQ(gui::pictureFormat(std::string(buffer, size)), "jpeg");
  // The encoder's buffer belongs to the caller and comes from GLib's allocator; the string above
  // holds its own copy.
  g_free(buffer);
}

// Only a deletion that takes the picture with it forgets it: edits beside it keep it stored,
// however far its mark has drifted, and so do a move or a copy within the note; the keys hold
// through a save and a rebuild.
TEST_F(PictureTest, OnlyADeletionThatTakesThePictureForgetsIt) {
  const std::string image = pngBase64(40, 30);
  // Shared by all cases and raised before each key, so the presses carry the times 100050, 100100
  // and so on, and none appears older than the one before it.
  guint32 time = 100000;
  const auto keys = [&time](gui::StickyNote& window, std::initializer_list<guint> keyvals,
                            guint state = 0) {
    for (guint key : keyvals) pressKey(window, key, state, time += 50);
  };
  const auto select = [](gui::StickyNote& window, int from, int to) {
    window.BBody->select_range(window.BBody->get_iter_at_offset(from),
                               window.BBody->get_iter_at_offset(to));
  };
  // The two offsets count differently: storedAt is a place in the body without the picture, cursor
  // a place in the buffer with it. For "abcd" stored at 2, the picture is character 2 and a cursor
  // of 3 stands right behind it.
  struct Case {
    const char* what;
    const char* body;
    int storedAt;  // the stored picture's offset, or -1 to paste one after the first character
    int cursor;    // counting the picture's character
    std::function<void(gui::StickyNote&)> edit;
    bool kept;
  };
  const Case cases[] = {
      {"pasted, Enter, Backspace", "ab", -1, 2,
       [&](gui::StickyNote& w) {
         // The cursor is right behind the picture, so Enter puts a line break there and Backspace
         // takes back that break, not the picture.
         keys(w, {GDK_KEY_Return, GDK_KEY_BackSpace});
       },
       true},
      {"pasted, the character before it deleted", "ab", -1, 1,
       [&](gui::StickyNote& w) { keys(w, {GDK_KEY_BackSpace}); }, true},
      {"restored at the end, the first character deleted", "abc", 3, 1,
       [&](gui::StickyNote& w) { keys(w, {GDK_KEY_BackSpace}); }, true},
      {"restored mid-text, typed after, picture deleted", "abcd", 2, 3,
       [&](gui::StickyNote& w) {
         // Typing moves the cursor from 3 to 6 and three steps left bring it back to 3, so
         // Backspace hits the picture at offset 2 after the text around it has changed.
         keys(w, {GDK_KEY_x, GDK_KEY_y, GDK_KEY_z, GDK_KEY_Left, GDK_KEY_Left, GDK_KEY_Left,
                  GDK_KEY_BackSpace});
       },
       false},
      {"pasted, then deleted with Delete", "ab", -1, 1,
       [&](gui::StickyNote& w) { keys(w, {GDK_KEY_Delete}); }, false},
      {"pasted, cut and pasted back", "ab", -1, 1,
       [&](gui::StickyNote& w) {
         // The range from 1 to 2 is exactly the picture's one character, so the cut takes nothing
         // else.
         select(w, 1, 2);
         keys(w, {GDK_KEY_x}, GDK_CONTROL_MASK);
         keys(w, {GDK_KEY_v}, GDK_CONTROL_MASK);
       },
       true},
      {"restored, copied within the note, the original deleted", "abcd", 2, 2,
       [&](gui::StickyNote& w) {
         // What a drag with the picture does: the copy first, then the original goes.
         w.BBody->insert(w.BBody->end(), w.BBody->get_iter_at_offset(2),
                         w.BBody->get_iter_at_offset(3));
         // The copy went to offset 5, behind abcd, so the original is still at 2. Deleting it
         // leaves one picture, now at 4, and the note must keep its keys.
         select(w, 2, 3);
         keys(w, {GDK_KEY_Delete});
       },
       true},
  };
  for (const Case& c : cases) {
    if (c.storedAt < 0) {
      note(c.body);
      Gtk::Clipboard::get()->set_image(picture(40, 30));
      set.Notes[0]->GUI->BBody->place_cursor(set.Notes[0]->GUI->BBody->get_iter_at_offset(1));
      paste(*set.Notes[0]->GUI);
    } else {
      load(std::string(R"({"notes":[{"uuid":"n1","body":")") + c.body +
           R"(","properties":{"has_image":true,"image":")" + image +
           R"(","image_format":"png","image_width":40,"image_position":)" +
           std::to_string(c.storedAt) + "}}]}");
    }
    // Fetched here for both branches, since each of them has just loaded the note anew.
    gui::StickyNote& window = *set.Notes[0]->GUI;
    ASSERT_EQ(picturesIn(window), 1) << c.what;
    // Key presses are meant for the text view, so it needs the focus before the edit.
    window.TxtNote->grab_focus();
    window.BBody->place_cursor(window.BBody->get_iter_at_offset(c.cursor));
    std::remove(set.DataFile.c_str());
    // For a kept picture the wait below lasts until one is in the text. For a deleted one it asks
    // for at least 0 and ends at once, so the forgetting must already be done when the edit
    // returns.
    c.edit(window);
    // A paste back arrives from the clipboard a moment later.
    EXPECT_TRUE(pumpUntil([&] { return picturesIn(window) >= (c.kept ? 1 : 0); })) << c.what;
    EXPECT_EQ(properties()["has_image"], c.kept) << c.what;
    if (!c.kept) {
      EXPECT_EQ(picturesIn(window), 0) << c.what;
      EXPECT_EQ(saved()["has_image"], false) << c.what << ": forgetting saves";
      for (const char* key : {"image", "image_position", "image_format", "image_width"}) {
        EXPECT_FALSE(properties().contains(key)) << c.what << ": " << key;
      }
    }

    // A save gathers the note's state again: it must neither lose a kept picture nor bring a
    // forgotten one back.
    ASSERT_FALSE(set.Save()) << c.what;
    const json stored = saved();
    EXPECT_EQ(stored["has_image"], c.kept) << c.what;
    EXPECT_EQ(stored.contains("image"), c.kept) << c.what;

    // Builds the note afresh from what was just written; the window used above is not touched
    // after this.
    load(readFile(set.DataFile));
    EXPECT_EQ(picturesIn(*set.Notes[0]->GUI), c.kept ? 1 : 0) << c.what << ", rebuilt";
    ASSERT_EQ(properties()["has_image"], c.kept) << c.what << ", rebuilt";
    if (!c.kept) {
      // Nothing left to stop the next picture.
      Gtk::Clipboard::get()->set_image(picture(20, 20));
      // The limit of one picture per note must be lifted once the picture is forgotten, so this
      // paste has to succeed.
      paste(*set.Notes[0]->GUI);
      EXPECT_EQ(properties()["has_image"], true) << c.what;
    }
  }
  Gtk::Clipboard::get()->clear();
}

TEST_F(PictureTest, AStoredPictureComesBackAndBadOnesAreClearedAndSaved) {
  const std::string image = pngBase64(40, 30);
  // Position 5 lies beyond the three characters of "abc", so the picture goes to offset 3, the
  // end, and the stored position is corrected to match.
  load(R"({"notes":[{"uuid":"n1","body":"abc","properties":{"has_image":true,"image":")" + image +
       R"(","image_position":5,"image_format":"png","image_width":40}}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  ASSERT_TRUE(window.imageMark);
  EXPECT_TRUE(window.BBody->get_iter_at_offset(3).get_pixbuf()) << "placed at the end";
  EXPECT_EQ(window.imageMark->get_iter().get_offset(), 4) << "the mark follows the picture";
  // Checked apart from the value, because the JSON library treats 3 and 3.0 as equal.
  EXPECT_TRUE(properties()["image_position"].is_number_integer());
  EXPECT_EQ(properties()["image_position"], 3);
  EXPECT_EQ(properties()["image"], image);

  struct Case {
    const char* what;
    const char* properties;
  };
  // One character that is not base64 in an otherwise good picture.
  const std::string damaged = image.substr(0, 40) + "!" + image.substr(40);
  // Kept in a named string because the case below holds just a pointer into it.
  const std::string damagedProperties = R"({"has_image":true,"image":")" + damaged + "\"}";
  // Three ways for flag and data to disagree: the flag with data that does not decode, data
  // without the flag, and the flag without data. All must end with the flag false and no data.
  for (const Case& c : {Case{"damaged", damagedProperties.c_str()},
                        Case{"orphaned", R"({"has_image":false,"image":"iVBORw0KGgo="})"},
                        Case{"missing", R"({"has_image":true,"image_position":1})"}}) {
    std::remove(set.DataFile.c_str());
    load(std::string(R"({"notes":[{"uuid":"n1","body":"abc","properties":)") + c.properties +
         "}]}");
    EXPECT_EQ(properties()["has_image"], false) << c.what;
    EXPECT_FALSE(properties().contains("image")) << c.what;
    EXPECT_FALSE(set.Notes[0]->GUI->imageMark) << c.what;
    // Nothing is pumped between loading and this read, so the cleared state has to be written
    // during the load itself.
    EXPECT_EQ(saved()["has_image"], false) << c.what << " is cleared on disk at once";
  }
}

TEST_F(PictureTest, AStoredPictureKeepsItsKeysThroughTheNextSave) {
  const std::string image = pngBase64(40, 30);
  load(R"({"notes":[{"uuid":"n1","body":"abc","properties":{"has_image":true,"image":")" + image +
       R"(","image_position":1,"image_format":"png","position":[100,100]}}]})");
  // No edit comes between load and save, so what is written has to match what was read.
  ASSERT_FALSE(set.Save());
  const json stored = saved();
  EXPECT_EQ(stored["has_image"], true);
  EXPECT_EQ(stored["image"], image);
  EXPECT_EQ(stored["image_position"], 1);
  EXPECT_EQ(stored["image_format"], "png");
}

}  // namespace
}  // namespace quillora::testing
