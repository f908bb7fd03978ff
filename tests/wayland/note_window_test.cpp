// Note windows on a real Wayland compositor without the window extension: the header bar, the
// menu and style that differ from X11, and stored places that survive every save.
#include <gtkmm/menuitem.h>

#include "quillora/backend/json_reader.h"
#include "quillora/gui/context_menu_labels.h"
#include "quillora/gui/session.h"
#include "tests/gui/gui_fixture.h"

namespace quillora::testing {
namespace {

using nlohmann::json;

class WaylandNoteWindow : public NoteWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gui::IsWayland()) << "run these through with-wayland.sh";
    NoteWindowTest::SetUp();
  }

  static int leftEdge(Gtk::Widget& widget) {
    int x = 0;
    int y = 0;
    widget.translate_coordinates(*widget.get_toplevel(), 0, 0, x, y);
    return x;
  }

  json savedNote(std::size_t index) {
    EXPECT_FALSE(set.Save());
    auto parsed = backend::parseJson(readFile(set.DataFile));
    EXPECT_TRUE(parsed.ok());
    return parsed.ok() ? parsed.value()["notes"][index] : json();
  }
};

TEST_F(WaylandNoteWindow, TheButtonsMoveIntoAHeaderBarThatIsTheTitleBar) {
  load(R"({"notes":[{"uuid":"one00000"}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  ASSERT_NE(window.HeaderBar, nullptr);
  EXPECT_EQ(window.WinMain->get_titlebar(), window.HeaderBar);
  EXPECT_TRUE(window.WinMain->get_decorated());
  for (Gtk::Button* button : {window.BClose, window.BLock, window.BMenu, window.BAdd}) {
    EXPECT_EQ(button->get_parent(), window.HeaderBar);
  }
  // Left to right: Delete, lock, menu, New Note; each keeps its tooltip.
  ASSERT_TRUE(pumpUntil([&] { return window.BAdd->get_allocated_width() > 1; }));
  EXPECT_LT(leftEdge(*window.BClose), leftEdge(*window.BLock));
  EXPECT_LT(leftEdge(*window.BLock), leftEdge(*window.BMenu));
  EXPECT_LT(leftEdge(*window.BMenu), leftEdge(*window.BAdd));
  EXPECT_EQ(window.BClose->get_tooltip_text(), "Delete");
  EXPECT_EQ(window.BAdd->get_tooltip_text(), "New Note");
  // The old button row has left the window; its drag strip went with it.
  EXPECT_FALSE(window.MoveBox1->is_ancestor(*window.WinMain));
  // The bar wears the category's colours.
  EXPECT_EQ(backgroundOf(*window.HeaderBar), backgroundOf(*window.WinMain));
}

TEST_F(WaylandNoteWindow, KeepAboveIsNeitherOfferedNorDefaulted) {
  load(R"({"notes":[{"uuid":"one00000"},)"
       R"({"uuid":"two00000","properties":{"always_on_top":true}}]})");
  for (const auto& note : set.Notes) {
    gui::StickyNote& window = *note->GUI;
    auto* first = dynamic_cast<Gtk::MenuItem*>(window.Menu->get_children().at(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_label(), gui::labels::kHide);
  }
  EXPECT_FALSE(set.Notes[0]->Properties.contains("always_on_top"));
  EXPECT_EQ(set.Notes[1]->Properties["always_on_top"], true);
}

// GTK's own position of a Wayland window is no place on the screen: without the extension the
// stored place is what every save keeps, while the size still follows the window.
TEST_F(WaylandNoteWindow, SavesKeepTheStoredPlaceAndTakeTheSize) {
  load(R"({"notes":[{"uuid":"one00000","properties":{"position":[400,300],"size":[320,210]}},)"
       R"({"uuid":"two00000","properties":{"position":[700.9,120.2]}},)"
       R"({"uuid":"three000"}]})");
  EXPECT_EQ(savedNote(0)["properties"]["position"], json::parse("[400,300]"));
  EXPECT_EQ(savedNote(1)["properties"]["position"], json::parse("[700,120]"));
  EXPECT_EQ(savedNote(2)["properties"]["position"], json::parse("[70,70]"));

  gui::StickyNote& first = *set.Notes[0]->GUI;
  first.WinMain->resize(360, 240);
  ASSERT_TRUE(pumpUntil([&] { return size(first) == gui::IntPair{360, 240}; }));
  first.UpdateNote();
  const json saved = savedNote(0)["properties"];
  EXPECT_EQ(saved["position"], json::parse("[400,300]"));
  EXPECT_EQ(saved["size"], json::parse("[360,240]"));

  // Hidden and shown again, it is still stored where it was.
  set.HideAll();
  EXPECT_EQ(savedNote(0)["properties"]["position"], json::parse("[400,300]"));
  set.ShowAll();
  ASSERT_TRUE(pumpUntil([&] { return revealed(); }));
  EXPECT_EQ(savedNote(0)["properties"]["position"], json::parse("[400,300]"));
}

}  // namespace
}  // namespace quillora::testing
