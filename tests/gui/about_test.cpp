// The About dialog's text: centred picture and header, version lines, the notice left-aligned;
// the program's drawing at the top as large as meant and sharp on a screen of any scale.
#include "quillora/gui/session.h"
#include "support/device_pixels.h"
#include "tests/gui/about_dialog.h"
#include "tests/gui/application_fixture.h"
#include "tests/gui/gui_fixture.h"

namespace quillora::testing {
namespace {

TEST(AboutDialog, ShowsCentredHeaderAndLeftAlignedNotice) {
  app::IndicatorStickyNotes& application = sharedApplication();
  application.ShowAbout();
  application.ShowAbout();
  int opened = 0;
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (window->get_visible() && window->get_title() == "About Quillora") ++opened;
  }
  EXPECT_EQ(opened, 2);

  Gtk::Dialog* about = openDialogTitled("About Quillora");
  ASSERT_NE(about, nullptr);
  Gtk::TextView* view = textViewIn(*about);
  ASSERT_NE(view, nullptr);
  auto buffer = view->get_buffer();
  // The slice keeps the pictures (as U+FFFC), so character offsets line up.
  const std::string text = buffer->get_slice(buffer->begin(), buffer->end(), true);
  const std::string header = "Quillora - \xED\x80\xBC\xEB\xA1\x9C\xEB\x9D\xBC\nv1.1.1. AD 2026\n";
  const auto at = text.find(header);
  ASSERT_NE(at, std::string::npos) << text;
  auto tag = buffer->get_tag_table()->lookup("center-justify");
  ASSERT_TRUE(tag);
  // The picture at the start and every header character are centred; the notice is not.
  EXPECT_TRUE(buffer->begin().has_tag(tag));
  // find() counts bytes while the buffer counts characters, so offsets are converted. The three
  // Korean letters in the header, for instance, are nine bytes but three characters.
  const int headerStart = static_cast<int>(g_utf8_strlen(text.c_str(), static_cast<gssize>(at)));
  // The search starts behind the header's own last newline, so the centred range takes in the line
  // that follows as well.
  const auto koreanLine = text.find('\n', at + header.size());
  const int headerEnd =
      static_cast<int>(g_utf8_strlen(text.c_str(), static_cast<gssize>(koreanLine)));
  for (int offset = headerStart; offset < headerEnd; ++offset) {
    ASSERT_TRUE(buffer->get_iter_at_offset(offset).has_tag(tag)) << offset;
  }
  const auto notice = text.find("Quillora is a small sticky-notes program");
  ASSERT_NE(notice, std::string::npos);
  EXPECT_FALSE(buffer
                   ->get_iter_at_offset(
                       static_cast<int>(g_utf8_strlen(text.c_str(), static_cast<gssize>(notice))))
                   .has_tag(tag));
  // One round for each open dialog. Running the main loop in between lets the close finish, so the
  // next lookup finds the other dialog. None may stay open, because later tests look them up by
  // title among the toplevels of the same process.
  for (int i = 0; i < 2; ++i) {
    if (Gtk::Dialog* dialog = openDialogTitled("About Quillora"))
      dialog->response(Gtk::RESPONSE_CLOSE);
    pumpFor(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(openDialogTitled("About Quillora"), nullptr);
}

// The second response comes before the main loop has run again and goes through the same pointer,
// so the first must not destroy the dialog on the spot.
TEST(AboutDialog, TwoResponsesInOneTurnCloseItOnce) {
  sharedApplication().ShowAbout();
  Gtk::Dialog* about = openDialogTitled("About Quillora");
  ASSERT_NE(about, nullptr);
  about->response(Gtk::RESPONSE_CLOSE);
  about->response(Gtk::RESPONSE_DELETE_EVENT);
  EXPECT_TRUE(pumpUntil([] { return openDialogTitled("About Quillora") == nullptr; }));
}

// 96 pixels square, each a pixel of the screen: drawn at the size it is shown for the screen's
// scale, not a smaller picture enlarged.
TEST(AboutDialog, TheProgramsDrawingIsNinetySixPixelsDrawnForTheScreen) {
  sharedApplication().ShowAbout();
  Gtk::Dialog* about = openDialogTitled("About Quillora");
  ASSERT_NE(about, nullptr);
  Gtk::Image* image = programDrawingIn(*about);
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return image->get_mapped(); }));
  ASSERT_TRUE(waitForFrame(*image));
  EXPECT_EQ(image->get_allocated_width(), 96);
  EXPECT_EQ(image->get_allocated_height(), 96);
  const int scale = image->get_scale_factor();
  const auto surface = shownSurface(*image);
  ASSERT_TRUE(surface);
  EXPECT_EQ(deviceScale(surface), scale);
  const auto drawing =
      resources::GetEmbeddedIcon(gui::IsWayland() ? "quillora-wayland.svg" : "quillora.svg");
  ASSERT_TRUE(drawing.ok());
  const int pixels = 96 * scale;
  EXPECT_LT(leastDifferenceWithin(drawnPixels(*image, scale),
                                  pixelsOf(drawnAt(drawing.value(), pixels, pixels))),
            1.0);
  about->response(Gtk::RESPONSE_CLOSE);
  EXPECT_TRUE(pumpUntil([] { return openDialogTitled("About Quillora") == nullptr; }));
}

}  // namespace
}  // namespace quillora::testing
