// The About and Help dialogs, built afresh from the built-in interface file at each opening.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/image.h>
#include <gtkmm/textview.h>

#include "main/indicator_sticky_notes.h"
#include "quillora/backend/data_file.h"
#include "quillora/backend/path_rules.h"
#include "quillora/gui/base_path.h"
#include "quillora/gui/builder_utils.h"
#include "quillora/gui/pixbuf_utils.h"
#include "quillora/gui/scaled_picture.h"
#include "quillora/gui/session.h"
#include "quillora/info/translation.h"
#include "resources/embedded_resources.h"

namespace quillora::app {
namespace {

// The program's drawing at the top of the About text: its larger side, in pixels of the screen's
// own scale.
constexpr int kProgramPictureSize = 96;

Glib::RefPtr<Gdk::Pixbuf> scaled(const Glib::RefPtr<Gdk::Pixbuf>& picture, double scale) {
  if (!picture || scale <= 0 || scale == 1) return picture;
  auto result =
      picture->scale_simple(static_cast<int>(picture->get_width() * scale),
                            static_cast<int>(picture->get_height() * scale), Gdk::INTERP_BILINEAR);
  // Scaling gives null when a side truncates to 0 or memory runs out; the unscaled picture then
  // stands in.
  return result ? result : picture;
}

// The builder of the dialogs file and the named dialog, or none (with the message printed).
std::pair<Glib::RefPtr<Gtk::Builder>, Gtk::Dialog*> loadDialog(const char* id) {
  Glib::RefPtr<Gtk::Builder> builder = gui::loadBuilder("GlobalDialogs.ui", {false, false, {id}});
  if (!builder) return {};
  auto dialog = gui::getObject<Gtk::Dialog>(builder, id);
  if (!dialog) {
    std::printf("Error getting %s: %s\n", id, dialog.error().message().c_str());
    return {};
  }
  return {builder, dialog.value()};
}

// A failed lookup and an empty text are treated alike, so with an empty fallback the callers need
// to test only for emptiness.
std::string textOr(const Expected<std::string>& text, const std::string& fallback) {
  return text && !text.value().empty() ? text.value() : fallback;
}

// A drawing rendered at its largest to fit in `most` x `most` pixels: a vector drawing is drawn
// at that size, not enlarged from its own.
Glib::RefPtr<Gdk::Pixbuf> drawnToFit(const std::string& bytes, int most) {
  const auto fit = [most](int width, int height) {
    const double zoom = static_cast<double>(most) / std::max({width, height, 1});
    return std::make_pair(static_cast<int>(std::lround(width * zoom)),
                          static_cast<int>(std::lround(height * zoom)));
  };
  auto picture = gui::pixbufFromBytesDrawnAt(bytes, fit);
  if (!picture) return picture;
  const auto [width, height] = fit(picture->get_width(), picture->get_height());
  return gui::scalePixbufToSize(picture, width, height);
}

// A picture's bytes: built in, else the file of that name in the assets folder on disk or its
// Icons folder.
std::optional<std::string> pictureBytes(const std::string& name) {
  if (auto bytes = resources::GetEmbeddedIcon(name)) return std::move(bytes).value();
  const std::string assets = backend::joinPath(gui::getBasePath(), "assets");
  for (const std::string& file :
       {backend::joinPath(assets, name), backend::joinPath(assets, "Icons/" + name)}) {
    if (auto bytes = backend::readWholeFile(file)) return std::move(bytes).value();
  }
  return std::nullopt;
}

// Puts the program's drawing at the start of the text, drawn for the scale of the screen the
// dialog is on, and again whenever that changes; false when there is no such drawing.
bool insertProgramPicture(Gtk::TextView& view, const std::string& name) {
  const auto bytes = pictureBytes(name);
  if (!bytes) return false;
  const auto drawn = [bytes = *bytes](int scale) {
    return gui::scaledSurface(drawnToFit(bytes, kProgramPictureSize * scale), scale);
  };
  auto surface = drawn(view.get_scale_factor());
  if (!surface) return false;
  auto buffer = view.get_buffer();
  auto* image = Gtk::make_managed<Gtk::Image>(surface);
  view.add_child_at_anchor(*image, buffer->create_child_anchor(buffer->begin()));
  buffer->insert(buffer->end(), "\n\n");
  image->property_scale_factor().signal_changed().connect(
      [image, drawn] { image->set(drawn(image->get_scale_factor())); });
  return true;
}

// Loads one picture, scaled by `scale` (0 for none), and puts it at the end of the text after a
// blank line; the offset of the picture, or -1 when none could be loaded.
int insertPicture(const Glib::RefPtr<Gtk::TextBuffer>& buffer, const std::string& name,
                  double scale) {
  const auto bytes = pictureBytes(name);
  if (!bytes) return -1;
  Glib::RefPtr<Gdk::Pixbuf> picture = gui::pixbufFromBytes(*bytes);
  if (!picture) return -1;
  picture = scaled(picture, scale);
  buffer->insert(buffer->end(), "\n\n");
  const int offset = buffer->end().get_offset();
  buffer->insert_pixbuf(buffer->end(), picture);
  return offset;
}

}  // namespace

void IndicatorStickyNotes::ShowAbout() {
  auto [builder, dialog] = loadDialog("AboutWindow");
  if (dialog == nullptr) return;
  Gtk::TextView* view = nullptr;
  builder->get_widget("tvAbout", view);
  const std::string english =
      textOr(resources::GetEmbeddedVersion("VERSION.en.txt"), QUILLORA_VERSION);
  const std::string korean = textOr(resources::GetEmbeddedVersion("VERSION.ko.txt"), "");
  std::string notice = textOr(resources::GetEmbeddedAbout(), "");
  if (notice.empty()) {
    auto onDisk = backend::readWholeFile(backend::joinPath(gui::getBasePath(), "assets/ABOUT.txt"));
    if (onDisk) notice = onDisk.value();
  }
  notice = info::translateBlocks(notice);
  const std::string header =
      "Quillora - \xED\x80\xBC\xEB\xA1\x9C\xEB\x9D\xBC\n" + english + "\n" + korean + "\n";
  if (view != nullptr) {
    auto buffer = view->get_buffer();
    auto centre = buffer->create_tag("center-justify");
    centre->property_justification() = Gtk::JUSTIFY_CENTER;
    const auto centreOne = [&](int at) {
      if (at >= 0)
        buffer->apply_tag(centre, buffer->get_iter_at_offset(at),
                          buffer->get_iter_at_offset(at + 1));
    };
    const std::string topPicture = gui::IsWayland() ? "quillora-wayland.svg" : "quillora.svg";
    if (insertProgramPicture(*view, topPicture)) centreOne(0);
    const int start = buffer->end().get_offset();
    buffer->insert(buffer->end(), header + "\n" + notice);
    const int headerLength = static_cast<int>(g_utf8_strlen(header.c_str(), -1));
    buffer->apply_tag(centre, buffer->get_iter_at_offset(start),
                      buffer->get_iter_at_offset(start + headerLength));
    centreOne(insertPicture(buffer, "vornickapp-thankyou.webp", 0));
  }
  Gtk::Button* close = nullptr;
  builder->get_widget("bAboutClose", close);
  if (close != nullptr)
    close->signal_clicked().connect([dialog] { dialog->response(Gtk::RESPONSE_CLOSE); });
  // The dialog owns itself until its first response, when it goes with its builder; a second
  // response in the same turn must not free it again.
  auto ending = std::make_shared<bool>(false);
  dialog->signal_response().connect([dialog, keep = builder, ending](int) {
    if (std::exchange(*ending, true)) return;
    Glib::signal_idle().connect_once([dialog, keep] { delete dialog; });
  });
  dialog->show_all();
}

void IndicatorStickyNotes::ShowHelp() {
  auto [builder, dialog] = loadDialog("HelpWindow");
  if (dialog == nullptr) return;
  std::unique_ptr<Gtk::Dialog> owned(dialog);
  Gtk::TextView* view = nullptr;
  builder->get_widget("tvHelp", view);
  std::string help = textOr(resources::GetEmbeddedHelp(), "");
  if (help.empty()) {
    auto onDisk = backend::readWholeFile(backend::joinPath(gui::getBasePath(), "assets/HELP.txt"));
    help = onDisk ? onDisk.value() : _("Help content not available.");
  }
  help = info::translateBlocks(help);
  auto busy = std::make_shared<bool>(false);
  sigc::connection timer;
  if (view != nullptr) {
    auto buffer = view->get_buffer();
    buffer->set_text(help);
    const int at = insertPicture(buffer, "vornick-dad-small.webp", 0.7);
    if (at >= 0) {
      auto centre = buffer->create_tag("center-justify-help");
      centre->property_justification() = Gtk::JUSTIFY_CENTER;
      buffer->apply_tag(centre, buffer->get_iter_at_offset(at), buffer->get_iter_at_offset(at + 1));
      view->signal_button_press_event().connect(
          [view, buffer, at, busy, &timer](GdkEventButton* event) {
            if (*busy || event->button != 1) return false;
            int bx = 0;
            int by = 0;
            view->window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, static_cast<int>(event->x),
                                          static_cast<int>(event->y), bx, by);
            Gtk::TextBuffer::iterator iter;
            view->get_iter_at_location(iter, bx, by);
            const int offset = iter.get_offset();
            if (offset != at && offset != at + 1) return false;
            *busy = true;
            Glib::RefPtr<Gdk::Pixbuf> surprised;
            if (auto bytes = resources::GetEmbeddedIcon("vornick-dad-small-surprised.webp")) {
              surprised = gui::pixbufFromBytes(bytes.value());
            }
            if (!surprised) {
              *busy = false;
              return true;
            }
            surprised = scaled(surprised, 0.7);
            buffer->erase(buffer->get_iter_at_offset(at), buffer->get_iter_at_offset(at + 1));
            buffer->insert_pixbuf(buffer->get_iter_at_offset(at), surprised);
            if (auto tag = buffer->get_tag_table()->lookup("center-justify-help")) {
              buffer->apply_tag(tag, buffer->get_iter_at_offset(at),
                                buffer->get_iter_at_offset(at + 1));
            }
            timer = Glib::signal_timeout().connect(
                [buffer, at, busy] {
                  buffer->erase(buffer->get_iter_at_offset(at), buffer->get_iter_at_offset(at + 1));
                  *busy = false;
                  return false;
                },
                2000);
            return true;
          },
          false);
    }
  }
  Gtk::Button* close = nullptr;
  builder->get_widget("bHelpClose", close);
  if (close != nullptr)
    close->signal_clicked().connect([dialog] { dialog->response(Gtk::RESPONSE_CLOSE); });
  dialog->run();
  // The timer's picture belongs to this dialog's buffer; it goes with it.
  timer.disconnect();
}

}  // namespace quillora::app
