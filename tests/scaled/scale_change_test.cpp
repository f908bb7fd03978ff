// A screen whose scale changes while the program runs, as its XSETTINGS manager tells the window
// scaling factor: the notes, both pictures of a lock button, the Settings preview and the About
// drawing are drawn again for the new scale.
#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glibmm/miscutils.h>

#include "quillora/gui/resource_lookup.h"
#include "quillora/settings/settings_dialog.h"
#include "support/device_pixels.h"
#include "support/process.h"
#include "tests/gui/about_dialog.h"
#include "tests/gui/application_fixture.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/shown_icons.h"

namespace quillora::testing {
namespace {

// The screen's settings manager, a real xsettingsd, telling the window scaling factor.
class ScreenScale {
 public:
  explicit ScreenScale(const TempDir& dir) : dir_(dir), settings_(dir.file("xsettingsd.conf")) {}

  void set(int scale) {
    writeFile(settings_, "Gdk/WindowScalingFactor " + std::to_string(scale) + "\n");
    if (!manager_) {
      manager_ = std::make_unique<ChildProcess>(
          std::vector<std::string>{Glib::find_program_in_path("xsettingsd"), "-c", settings_},
          std::map<std::string, std::string>{}, dir_.path());
      return;
    }
    // It reads its settings again on a hang-up, once it has its handler for it.
    ASSERT_TRUE(waitUntil([&] { return manager_->catchesSignal(SIGHUP); }));
    manager_->sendSignal(SIGHUP);
  }

 private:
  const TempDir& dir_;
  std::string settings_;
  std::unique_ptr<ChildProcess> manager_;
};

double shownScale(const Gtk::Image& image) {
  const auto surface = shownSurface(image);
  return surface ? deviceScale(surface) : 0;
}

class ScaleChange : public NoteWindowTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(std::getenv("GDK_SCALE"), nullptr) << "a scale fixed by GDK_SCALE never changes";
    NoteWindowTest::SetUp();
  }
};

TEST_F(ScaleChange, NotesAndDialogsDrawAgainForTheNewScale) {
  load(R"({"notes":[{"uuid":"n1"},{"uuid":"n2","properties":{"locked":true}}]})");
  auto settingsDialog = settings::NewSettingsDialog(set, [](settings::SettingsDialog&) {});
  ASSERT_TRUE(settingsDialog);
  // Made anew for a new scale, so looked up afresh each time.
  const auto preview = [&](int i) -> Gtk::Image* {
    auto* box =
        dynamic_cast<Gtk::Box*>(settingsDialog->GridIconPreview->get_child_at(i % 3, i / 3));
    return box != nullptr ? dynamic_cast<Gtk::Image*>(box->get_children().front()) : nullptr;
  };
  sharedApplication().ShowAbout();
  Gtk::Dialog* about = openDialogTitled("About Quillora");
  ASSERT_NE(about, nullptr);
  Gtk::Image* drawing = programDrawingIn(*about);
  ASSERT_NE(drawing, nullptr);
  for (const auto& note : set.Notes) expectButtonIconsFor(*note->GUI, 1);

  ScreenScale screen(dir);
  for (int scale : {2, 1}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    screen.set(scale);
    ASSERT_TRUE(pumpUntil(
        [&] {
          for (const auto& note : set.Notes) {
            for (const auto& [image, name] : buttonIcons(*note->GUI)) {
              if (shownScale(*image) != scale) return false;
            }
          }
          for (int i = 0; i < 6; ++i) {
            if (preview(i) == nullptr || shownScale(*preview(i)) != scale) return false;
          }
          return shownScale(*drawing) == scale;
        },
        std::chrono::seconds(20)))
        << "not all drawn again";
    for (const auto& note : set.Notes) {
      expectButtonIconsFor(*note->GUI, scale);
      note->GUI->BLock->clicked();
      expectButtonIconsFor(*note->GUI, scale);
    }
    const char* const icons[] = {"add", "close", "lock", "unlock", "menu", "resizer"};
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(icons[i]);
      expectShownFor(*preview(i),
                     gui::resourceGetter()
                         ->GetEmbeddedIcon(std::string("default/") + icons[i] + ".svg")
                         .value(),
                     32, scale);
    }
    EXPECT_EQ(shownSurface(*drawing)->get_width(), 96 * scale);
  }
  about->response(Gtk::RESPONSE_CLOSE);
  EXPECT_TRUE(pumpUntil([] { return openDialogTitled("About Quillora") == nullptr; }));
}

}  // namespace
}  // namespace quillora::testing
