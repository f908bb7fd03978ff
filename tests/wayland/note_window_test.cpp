// Note windows on a real Wayland compositor: the header bar, the menu and style that differ from
// X11, stored places that survive every save without the window extension, and with it each
// window found by its title and placed through it, header bar included, on the screen.
#include <gdkmm/monitor.h>
#include <gdkmm/pixbufloader.h>
#include <glibmm/base64.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/menuitem.h>

#include "quillora/backend/json_reader.h"
#include "quillora/gui/context_menu_labels.h"
#include "quillora/gui/session.h"
#include "quillora/window_calls/window_calls.h"
#include "support/window_calls_standin.h"
#include "tests/gui/gui_fixture.h"
#include "wayland/stdout_capture.h"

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
    window.PopulateMenu();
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
       R"({"uuid":"three000"},)"
       R"({"uuid":"four0000","properties":{"position":[3000,2000]}}]})");
  EXPECT_EQ(savedNote(0)["properties"]["position"], json::parse("[400,300]"));
  EXPECT_EQ(savedNote(1)["properties"]["position"], json::parse("[700,120]"));
  EXPECT_EQ(savedNote(2)["properties"]["position"], json::parse("[70,70]"));
  // Off every monitor of this session: perhaps on one of a desk where places can be read.
  EXPECT_EQ(savedNote(3)["properties"]["position"], json::parse("[3000,2000]"));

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

// The window's allocation holds its invisible shadow too; a picture fits the note itself.
TEST_F(WaylandNoteWindow, APastedPictureIsScaledToTheNotesOwnWidth) {
  load(R"({"notes":[{"uuid":"one00000","properties":{"position":[100,100],"size":[196,200]}}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  ASSERT_TRUE(pumpUntil([&] { return window.WinMain->get_child()->get_allocated_width() == 196; }));
  auto red = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 400, 100);
  red->fill(0xd02020ff);
  Gtk::Clipboard::get()->set_image(red);
  g_signal_emit_by_name(window.TxtNote->gobj(), "paste-clipboard");
  ASSERT_EQ(set.Notes[0]->Properties["has_image"], true);
  auto shown = window.BBody->begin().get_pixbuf();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->get_width(), 196 - 40);
  const std::string stored =
      Glib::Base64::decode(set.Notes[0]->Properties["image"].get<std::string>());
  auto loader = Gdk::PixbufLoader::create();
  loader->write(reinterpret_cast<const guint8*>(stored.data()), stored.size());
  loader->close();
  EXPECT_EQ(loader->get_pixbuf()->get_width(), 196 - 40);
}

}  // namespace
}  // namespace quillora::testing

namespace quillora::testing {
namespace {

// The same windows with the window extension (a stand-in on the private bus, reached by the
// program's own client in this process).
class WaylandNoteWindowWithExtension : public WaylandNoteWindow {
 protected:
  void SetUp() override {
    WaylandNoteWindow::SetUp();
    standIn_ = std::make_unique<WindowCallsStandIn>();
    ASSERT_TRUE(standIn_->ok());
  }
  void TearDown() override {
    WaylandNoteWindow::TearDown();
    // Without the stand-in the probe fails again: other tests run without the extension.
    standIn_.reset();
    StdoutCapture quiet;
    window_calls::initialise();
  }

  // Makes the client probe the stand-in, as the program does at start.
  void probe() {
    StdoutCapture quiet;
    window_calls::initialise();
    ASSERT_TRUE(window_calls::IsWindowCallsAvailable()) << quiet.text();
  }

  static StandInWindow titled(std::uint32_t id, const std::string& uuid) {
    StandInWindow made;
    made.id = id;
    made.ownedByCaller = true;
    made.title = "Dirira Divad - " + uuid;
    made.width = 300;
    made.height = 200;
    return made;
  }

  static StandInWindow mappedAfter(StandInWindow window, std::chrono::milliseconds delay) {
    window.x = 0;
    window.y = 278;
    window.mapDelay = delay;
    return window;
  }

  // The Move calls received, as (id, x, y).
  std::vector<std::vector<long long>> moves() const {
    std::vector<std::vector<long long>> found;
    for (const auto& call : standIn_->calls()) {
      if (call.method == "Move") found.push_back(call.arguments);
    }
    return found;
  }

  std::unique_ptr<WindowCallsStandIn> standIn_;
};

TEST_F(WaylandNoteWindowWithExtension, EachWindowIsFoundByItsTitleAndMovedToItsPlace) {
  standIn_->setWindows({titled(21, "two00000"), titled(22, "one00000")});
  probe();
  load(R"({"notes":[{"uuid":"one00000","properties":{"position":[400,300]}},)"
       R"({"uuid":"two00000","properties":{"position":[700,120]}}]})");
  EXPECT_EQ(set.Notes[0]->GUI->WindowID, 22u);
  EXPECT_EQ(set.Notes[1]->GUI->WindowID, 21u);
  EXPECT_EQ(moves(), (std::vector<std::vector<long long>>{{22, 400, 300}, {21, 700, 120}}));

  // Moved by the user, then hidden: the place the extension reports is stored, and the
  // window forgets its id.
  auto windows = standIn_->windows();
  windows[1].x = 520;
  windows[1].y = 260;
  standIn_->setWindows(windows);
  set.Notes[0]->SetHiddenState(true);
  EXPECT_EQ(set.Notes[0]->GUI->WindowID, 0u);
  EXPECT_EQ(savedNote(0)["properties"]["position"], json::parse("[520,260]"));
  // Shown again, it is found anew and sent back there.
  set.ShowAll();
  EXPECT_EQ(set.Notes[0]->GUI->WindowID, 22u);
  ASSERT_TRUE(pumpUntil([&] { return moves().size() == 3; }));
  EXPECT_EQ(moves().back(), (std::vector<long long>{22, 520, 260}));
}

// The shell lists a window only once it has mapped it, at a busy login a second or more after
// it was shown. A note waits for its window, transparent, and is placed once it is listed; one
// whose window never shows up is made opaque where the shell put it, its stored place kept.
TEST_F(WaylandNoteWindowWithExtension, ANoteWaitsForTheShellToListItsWindow) {
  constexpr std::chrono::milliseconds kMapped{1500};
  constexpr std::chrono::hours kNever{1};
  standIn_->setWindows(
      {mappedAfter(titled(21, "one00000"), kMapped), mappedAfter(titled(22, "two00000"), kNever)});
  probe();
  ASSERT_FALSE(set.Loads(R"({"notes":[{"uuid":"one00000","properties":{"position":[400,300]}},)"
                         R"({"uuid":"two00000","properties":{"position":[700,120]}}]})"));
  // How many moves the extension had received when each window became opaque.
  std::vector<std::optional<std::size_t>> movesWhenOpaque(set.Notes.size());
  for (std::size_t i = 0; i < set.Notes.size(); ++i) {
    set.Notes[i]->Show();
    gui::StickyNote& window = *set.Notes[i]->GUI;
    window.WinMain->property_opacity().signal_changed().connect([&, i] {
      if (window.WinMain->get_opacity() == 1) movesWhenOpaque[i] = moves().size();
    });
  }
  ASSERT_TRUE(pumpUntil([&] { return revealed(); }, kRevealDeadline));
  EXPECT_EQ(moves(), (std::vector<std::vector<long long>>{{21, 400, 300}}));
  EXPECT_EQ(movesWhenOpaque[0], 1u) << "shown before it was at its place";
  EXPECT_EQ(savedNote(0)["properties"]["position"], json::parse("[400,300]"));
  EXPECT_EQ(savedNote(1)["properties"]["position"], json::parse("[700,120]"));

  // Shown again after Hide All, each note gets a new window from the shell; the first is listed
  // late again, the second at once.
  set.HideAll();
  standIn_->setWindows({mappedAfter(titled(23, "one00000"), kMapped), titled(24, "two00000")});
  set.ShowAll();
  ASSERT_TRUE(pumpUntil([&] { return revealed(); }, kRevealDeadline));
  EXPECT_EQ(moves(),
            (std::vector<std::vector<long long>>{{21, 400, 300}, {24, 700, 120}, {23, 400, 300}}));
  EXPECT_EQ(movesWhenOpaque[0], 3u) << "shown again before it was at its place";
  EXPECT_EQ(savedNote(0)["properties"]["position"], json::parse("[400,300]"));
}

// A window listed before the shell has placed it: the shell's own placement overrides the first
// move, and the note is moved again until the shell reports it at its place.
TEST_F(WaylandNoteWindowWithExtension, AMoveTheShellOverridesIsMadeAgain) {
  StandInWindow opened = mappedAfter(titled(71, "one00000"), std::chrono::milliseconds(0));
  opened.overriddenMoves = 1;
  standIn_->setWindows({opened});
  probe();
  load(R"({"notes":[{"uuid":"one00000","properties":{"position":[400,300]}}]})");
  EXPECT_EQ(moves(), (std::vector<std::vector<long long>>{{71, 400, 300}, {71, 400, 300}}));
  EXPECT_EQ(standIn_->windows().at(0).x, 400);
  EXPECT_EQ(standIn_->windows().at(0).y, 300);
  EXPECT_EQ(savedNote(0)["properties"]["position"], json::parse("[400,300]"));
}

TEST_F(WaylandNoteWindowWithExtension, AWindowHiddenBeforeItsPlacementIsLeftAlone) {
  standIn_->setWindows({titled(61, "one00000")});
  probe();
  ASSERT_FALSE(set.Loads(R"({"notes":[{"uuid":"one00000","properties":{"position":[400,300]}}]})"));
  set.Notes[0]->Show();
  set.Notes[0]->GUI->Hide();
  // Queued after the window's own placement, so it runs after it.
  bool placementDue = false;
  Glib::signal_timeout().connect_once([&] { placementDue = true; }, 300);
  ASSERT_TRUE(pumpUntil([&] { return placementDue; }));
  EXPECT_TRUE(moves().empty());
  EXPECT_EQ(set.Notes[0]->GUI->WindowID, 0u);
}

TEST_F(WaylandNoteWindowWithExtension, AMoveThatFailsKeepsTheNotesPlace) {
  StandInWindow opened = titled(51, "one00000");
  opened.x = 50;
  opened.y = 60;
  standIn_->setWindows({opened});
  standIn_->setBehaviour("Move", StandInBehaviour::Hang);
  probe();
  load(R"({"notes":[{"uuid":"one00000","properties":{"position":[400,300]}}]})");
  EXPECT_FALSE(window_calls::IsWindowCallsAvailable());
  // Where the compositor opened the window is not stored as the note's place.
  EXPECT_EQ(savedNote(0)["properties"]["position"], json::parse("[400,300]"));
}

TEST_F(WaylandNoteWindowWithExtension, AWindowHeldByAnotherNoteIsSkippedAndSaidSo) {
  standIn_->setWindows({titled(31, "one00000"), titled(32, "one00000")});
  probe();
  load(R"({"notes":[{"uuid":"one00000"},{"uuid":"two00000"}]})");
  gui::StickyNote& first = *set.Notes[0]->GUI;
  gui::StickyNote& second = *set.Notes[1]->GUI;
  second.WindowID = 31;
  first.WindowID = 0;
  StdoutCapture printed;
  first.assignWindowID();
  EXPECT_EQ(printed.text(),
            "[assignWindowID] Note one00000: Window ID 31 already assigned to note two00000, "
            "skipping\n");
  EXPECT_EQ(first.WindowID, 32u);
}

TEST_F(WaylandNoteWindowWithExtension, WithoutDetailsOnlyTheAssignmentTrustsTheListedTitle) {
  standIn_->setWindows({titled(41, "one00000")});
  probe();
  standIn_->setBehaviour("Details", StandInBehaviour::JSError);
  load(R"({"notes":[{"uuid":"one00000"}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  // The reveal skipped the window it could not ask about.
  EXPECT_EQ(window.WindowID, 0u);
  EXPECT_EQ(standIn_->callCount("Move"), 0u);
  window.assignWindowID();
  EXPECT_EQ(window.WindowID, 41u);
  EXPECT_TRUE(window_calls::IsWindowCallsAvailable());
}

// A stored size far beyond the screen: the window, header bar included, is cut to the work
// area and sent where all of it is on the screen.
TEST_F(WaylandNoteWindowWithExtension, AWindowLargerThanTheScreenIsFittedWithItsHeaderBar) {
  standIn_->setWindows({titled(71, "one00000")});
  probe();
  load(R"({"notes":[{"uuid":"one00000","properties":{"position":[800,10],)"
       R"("size":[1e9,1e12]}}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  Gdk::Rectangle monitor;
  window.WinMain->get_display()
      ->get_monitor_at_window(window.WinMain->get_window())
      ->get_workarea(monitor);
  // The compositor reports no panels: room is left for them.
  const gui::ScreenArea area = gui::leaveRoomForPanels(
      {monitor.get_x(), monitor.get_y(), monitor.get_width(), monitor.get_height()});
  ASSERT_TRUE(pumpUntil([&] { return window.HeaderBar->get_allocated_height() > 1; }));
  const int headerBar = window.HeaderBar->get_allocated_height();
  EXPECT_EQ(size(window), (gui::IntPair{area.width, area.height - headerBar}));
  ASSERT_EQ(moves().size(), 1u);
  EXPECT_EQ(moves()[0], (std::vector<long long>{71, area.x, area.y}));
}

}  // namespace
}  // namespace quillora::testing
