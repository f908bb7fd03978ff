// On a screen of twice the pixels (GDK_SCALE=2): the note buttons, their icons from the user's
// own sets and the Settings preview show pictures with a pixel of the screen for each of theirs,
// drawn at that size, not enlarged from a plain screen's pictures.
#include <gdk/gdk.h>

#include <map>
#include <string>

#include <gtkmm/notebook.h>

#include "quillora/gui/resource_lookup.h"
#include "quillora/settings/settings_dialog.h"
#include "tests/gui/disk_icon_sets.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shown_icons.h"

namespace quillora::testing {
namespace {

// Fine upright strokes in a drawing of natural size `natural`: what an enlargement blurs.
std::string strokes(int natural) {
  const std::string side = std::to_string(natural);
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + side + "\" height=\"" +
                    side + "\" viewBox=\"0 0 20 20\">";
  for (int x = 2; x < 20; x += 3) {
    svg += "<rect x=\"" + std::to_string(x) + "\" y=\"2\" width=\"1\" height=\"16\"/>";
  }
  return svg + "</svg>";
}

// A set of the user's own, each icon a drawing of another natural size, smaller and larger than
// the buttons show it.
std::map<std::string, std::string> ownIcons() {
  const std::map<std::string, int> natural = {{"add", 10},    {"close", 16}, {"lock", 20},
                                              {"unlock", 32}, {"menu", 48},  {"resizer", 64}};
  std::map<std::string, std::string> files;
  for (const auto& [icon, size] : natural) files[icon + ".svg"] = strokes(size);
  return files;
}

// Turns the notebook that holds `widget` to its page.
void showPageOf(Gtk::Widget& widget) {
  for (Gtk::Widget* child = &widget; child->get_parent() != nullptr; child = child->get_parent()) {
    if (auto* notebook = dynamic_cast<Gtk::Notebook*>(child->get_parent())) {
      notebook->set_current_page(notebook->page_num(*child));
      return;
    }
  }
  ADD_FAILURE() << "in no notebook";
}

class DoubleScaleScreen : public NoteWindowTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(gdk_monitor_get_scale_factor(gdk_display_get_monitor(gdk_display_get_default(), 0)),
              2)
        << "run with QUILLORA_TEST_SCALE=2 (through with-display.sh)";
    NoteWindowTest::SetUp();
  }
};

TEST_F(DoubleScaleScreen, ButtonIconsAreDrawnForTheScreenNotEnlarged) {
  load(R"({"notes":[{"uuid":"n1"},{"uuid":"n2","properties":{"locked":true}}]})");
  for (const auto& note : set.Notes) {
    gui::StickyNote& window = *note->GUI;
    expectButtonIconsFor(window, 2);
    // The lock button shows its other picture, drawn as sharp.
    window.BLock->clicked();
    expectButtonIconsFor(window, 2);
  }
}

// Icons from the icon folder are rendered while the program runs, for the screen as well.
TEST_F(DoubleScaleScreen, TheUsersOwnIconsAreRenderedForTheScreen) {
  DiskIconSets disk;
  disk.addFiles("strokes", ownIcons());
  load(R"({"properties":{"icon_set":"strokes"},"notes":[{"uuid":"n1"}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  ASSERT_EQ(iconBytes(window, "add"), ownIcons().at("add.svg")) << "the set on disk is shown";
  expectButtonIconsFor(window, 2);
}

TEST_F(DoubleScaleScreen, TheIconPreviewIsDrawnForTheScreen) {
  DiskIconSets disk;
  disk.addFiles("strokes", ownIcons());
  for (const std::string iconSet : {"default", "strokes"}) {
    SCOPED_TRACE(iconSet);
    load(R"({"properties":{"icon_set":")" + iconSet + R"("},"notes":[]})");
    auto dialog = settings::NewSettingsDialog(set, [](settings::SettingsDialog&) {});
    ASSERT_TRUE(dialog);
    showPageOf(*dialog->GridIconPreview);
    const char* const icons[] = {"add", "close", "lock", "unlock", "menu", "resizer"};
    for (int i = 0; i < 6; ++i) {
      auto* box = dynamic_cast<Gtk::Box*>(dialog->GridIconPreview->get_child_at(i % 3, i / 3));
      ASSERT_NE(box, nullptr);
      auto* image = dynamic_cast<Gtk::Image*>(box->get_children().front());
      ASSERT_NE(image, nullptr);
      const std::string name = std::string(icons[i]) + ".svg";
      const auto bytes = iconSet == "default"
                             ? gui::resourceGetter()->GetEmbeddedIcon("default/" + name).value()
                             : ownIcons().at(name);
      SCOPED_TRACE(name);
      expectDrawnFor(*image, bytes, 32, 2);
      expectShownFor(*image, bytes, 32, 2);
    }
  }
}

}  // namespace
}  // namespace quillora::testing
