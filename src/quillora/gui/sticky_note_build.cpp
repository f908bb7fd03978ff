// Building a note window: interface, widgets, handlers, icons, first placement and reveal.
#include <glib.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <optional>

#include <glibmm/main.h>
#include <gtkmm/box.h>

#include "quillora/backend/data_file.h"
#include "quillora/backend/note.h"
#include "quillora/backend/note_set.h"
#include "quillora/backend/path_rules.h"
#include "quillora/backend/property_shapes.h"
#include "quillora/gui/base_path.h"
#include "quillora/gui/builder_utils.h"
#include "quillora/gui/icon_pictures.h"
#include "quillora/gui/long_run_wrapping.h"
#include "quillora/gui/note_text_view.h"
#include "quillora/gui/resource_lookup.h"
#include "quillora/gui/session.h"
#include "quillora/gui/sticky_note.h"
#include "quillora/gui/stored_geometry.h"
#include "quillora/gui/text_history.h"
#include "quillora/gui/x11_class.h"
#include "quillora/info/logger.h"
#include "quillora/window_calls/window_calls.h"

namespace quillora::gui {
namespace {

using nlohmann::json;

// The size the build renders the built-in icons at.
constexpr int kIconSize = QUILLORA_NOTE_ICON_SIZE;

// The position of a "position"-like value: both numbers (truncated), or none.
std::optional<IntPair> numberPair(const json& properties, const char* key, bool* otherShape) {
  const auto it = properties.find(key);
  *otherShape = true;
  if (it == properties.end() || !it->is_array() || it->size() < 2) return std::nullopt;
  *otherShape = false;
  return storedNumberPair(*it);
}

}  // namespace

StickyNote::StickyNote(backend::Note& note)
    : Path(getBasePath()), Note(&note), NoteSet(&note.noteSet()) {
  const auto locked = note.Properties.find("locked");
  Locked = locked != note.Properties.end() && locked->is_boolean() && locked->get<bool>();
}

StickyNote::~StickyNote() {
  placementRetry_.disconnect();
  scrollerPending_.disconnect();
  deleteRangeWatch_.disconnect();
  if (TxtNote != nullptr) g_signal_handlers_disconnect_by_data(TxtNote->gobj(), this);
  // The lock button's other picture is in no window: once taken out of the button it has no
  // owner that would end it with the window.
  for (Gtk::Image* spare : {ImgLock, ImgUnlock}) {
    if (spare != nullptr && spare->get_parent() == nullptr) {
      gtk_widget_destroy(GTK_WIDGET(spare->gobj()));
    }
  }
}

std::unique_ptr<StickyNote> StickyNote::create(backend::Note& note) {
  std::unique_ptr<StickyNote> window(new StickyNote(note));
  window->buildNote();
  return window;
}

std::string StickyNote::shortId() const { return backend::shortIdOf(Note->UUID); }

bool StickyNote::loadInterface() {
  // The header bar serves only a Wayland session; elsewhere it is not built at all.
  static const std::vector<Glib::ustring> kWithoutHeaderBar = {
      "MainWindow", "imgAdd", "imgClose", "imgDropdown", "imgLock", "imgUnlock"};
  g_type_ensure(note_text_view_get_type());
  Builder =
      loadBuilder("StickyNotes.ui",
                  {true, true, IsWayland() ? std::vector<Glib::ustring>{} : kWithoutHeaderBar});
  if (!Builder) return false;
  auto window = getObject<Gtk::Window>(Builder, "MainWindow");
  if (!window) {
    std::printf("Error getting MainWindow: %s\n", window.error().message().c_str());
    return false;
  }
  WinMain.reset(window.value());
  return true;
}

void StickyNote::lookUpWidgets() {
  Builder->get_widget("txtNote", TxtNote);
  Builder->get_widget("bAdd", BAdd);
  Builder->get_widget("bClose", BClose);
  Builder->get_widget("bLock", BLock);
  Builder->get_widget("bMenu", BMenu);
  Builder->get_widget("imgAdd", ImgAdd);
  Builder->get_widget("imgClose", ImgClose);
  Builder->get_widget("imgLock", ImgLock);
  Builder->get_widget("imgUnlock", ImgUnlock);
  Builder->get_widget("imgResizeR", ImgResizeR);
  Builder->get_widget("eResizeR", EResizeR);
  Builder->get_widget("movebox1", MoveBox1);
  Builder->get_widget("movebox2", MoveBox2);
  Builder->get_widget("imgDropdown", ImgMenu);
}

void StickyNote::connectHandlers() {
  // None is connected "after": each runs before GTK's own handling.
  BAdd->signal_clicked().connect(sigc::mem_fun(*this, &StickyNote::onAdd), false);
  BClose->signal_clicked().connect(sigc::mem_fun(*this, &StickyNote::onDelete), false);
  BLock->signal_clicked().connect(sigc::mem_fun(*this, &StickyNote::onLockClicked), false);
  BMenu->signal_clicked().connect(sigc::mem_fun(*this, &StickyNote::onPopupMenu), false);
  EResizeR->signal_button_press_event().connect(sigc::mem_fun(*this, &StickyNote::onResize), false);
  MoveBox1->signal_button_press_event().connect(sigc::mem_fun(*this, &StickyNote::onMove), false);
  MoveBox2->signal_button_press_event().connect(sigc::mem_fun(*this, &StickyNote::onMove), false);
  WinMain->signal_focus_out_event().connect(sigc::mem_fun(*this, &StickyNote::onFocusOut), false);
  WinMain->signal_focus_in_event().connect(sigc::mem_fun(*this, &StickyNote::onFocusIn), false);
  WinMain->signal_configure_event().connect(sigc::mem_fun(*this, &StickyNote::onConfigure), false);
  WinMain->signal_delete_event().connect(sigc::mem_fun(*this, &StickyNote::onWindowDelete), false);
  // Moved to a screen of another scale, the window draws its icons afresh for it.
  WinMain->property_scale_factor().signal_changed().connect(
      sigc::mem_fun(*this, &StickyNote::ReloadIcons));
}

void StickyNote::makeHeaderBarLayout() {
  Gtk::Box* mainBox = nullptr;
  Gtk::Box* topBox = nullptr;
  Builder->get_widget("mainBox", mainBox);
  Builder->get_widget("topBox", topBox);
  Builder->get_widget("headerbar", HeaderBar);
  if (HeaderBar == nullptr || mainBox == nullptr || topBox == nullptr) {
    HeaderBar = nullptr;
    return;
  }
  HeaderBar->show();
  // Each button stays referenced while it is out of its container.
  const auto move = [&](Gtk::Button* button, bool atStart) {
    g_object_ref(button->gobj());
    topBox->remove(*button);
    if (atStart) {
      HeaderBar->pack_start(*button);
    } else {
      HeaderBar->pack_end(*button);
    }
    g_object_unref(button->gobj());
  };
  move(BClose, true);
  move(BAdd, false);
  move(BMenu, false);
  move(BLock, false);
  mainBox->remove(*topBox);
  WinMain->set_titlebar(*HeaderBar);
  WinMain->set_decorated(true);
}

void StickyNote::buildNote() {
  if (!loadInterface()) return;
  WinMain->set_type_hint(Gdk::WINDOW_TYPE_HINT_NORMAL);
  const std::string role = "quillora-note-" + shortId();
  WinMain->set_role(role);
  QLOG_DEBUG("WindowRole: set unique window role", {"note", shortId()}, {"role", role});
  lookUpWidgets();
  loadIconsFromEmbedded(ImgMenu);
  connectHandlers();
  const bool wayland = IsWayland();
  if (wayland) makeHeaderBarLayout();

  history_ = std::make_unique<TextHistory>(Gtk::TextTagTable::create());
  BBody = history_->buffer();
  longRunWrapping_ = std::make_unique<LongRunWrapping>(BBody);
  history_->changeWithoutHistory([this] { putBodyInText(); });
  TxtNote->set_buffer(BBody);
  TxtNote->signal_key_press_event().connect(sigc::mem_fun(*this, &StickyNote::onTextKeyPress),
                                            false);
  // Before GTK's own handling: the picture is taken before any text is pasted, and a deletion
  // is seen while the picture is still in the text.
  // (A key binding signal, which gtkmm does not wrap.)
  g_signal_connect(TxtNote->gobj(), "paste-clipboard",
                   G_CALLBACK(+[](GtkTextView* view, gpointer self) {
                     // The window may go while the paste waits for the clipboard; then GTK's
                     // own paste must not run on its text view either.
                     g_object_ref(view);
                     if (!static_cast<StickyNote*>(self)->onPasteClipboard()) {
                       g_signal_stop_emission_by_name(view, "paste-clipboard");
                     }
                     g_object_unref(view);
                   }),
                   this);
  deleteRangeWatch_ =
      BBody->signal_erase().connect(sigc::mem_fun(*this, &StickyNote::onDeleteRange), false);
  watchPicturesForHistory();
  // Text typed later takes the category font too, not only the text there was.
  // (Text may still arrive after the window is gone: a paste holds the buffer.)
  BBody->signal_insert().connect(
      sigc::track_obj(
          [this](const Gtk::TextBuffer::iterator& end, const Glib::ustring& text, int) {
            auto tag = BBody->get_tag_table()->lookup("default-font");
            if (!tag) return;
            auto start = end;
            start.backward_chars(static_cast<int>(text.size()));
            BBody->apply_tag(tag, start, end);
          },
          *this),
      true);

  keepCursorInView();
  scrollWhenTaller();

  history_->changeWithoutHistory([this] { restoreImage(); });
  // Only now: the text and picture shown so far are the note's own, not an edit to save.
  BBody->signal_changed().connect(sigc::track_obj([this] { textChanged_ = true; }, *this));
  BBody->place_cursor(BBody->begin());

  // The menu waits until it is first opened; the state it would have read is read now, and a
  // note kept on top is saved with the boolean, as the menu's first setting would have done.
  if (!wayland && storedAlwaysOnTop()) NoteSet->Save();

  SetLockedState(Locked);
  WinMain->set_name("main-window");
  TxtNote->set_name("txt-note");
  WinMain->set_title("Dirira Divad - " + shortId());
  LoadCSS();
  UpdateFont();
  // Once styled: the fit counts the header bar at the height the note's style gives it.
  const IntPair position = applyInitialGeometry();
  if (!wayland)
    applyKeepAbove("AlwaysOnTop: buildNote setting window state (BEFORE ShowAll, like test)");
  followWorkspace();
  restoreWorkspace();

  WinMain->set_opacity(0);
  WinMain->set_skip_pager_hint(true);
  // Scheduled first: a placement must be pending when the first configure events arrive.
  scheduleReveal(position);
  WinMain->show_all();
}

void StickyNote::keepCursorInView() {
  // The text scrolls inside the note, and the text view's own scrolling after a key does not
  // happen here: the cursor is brought into view wherever keys or edits take it.
  const auto follow = [this] { TxtNote->scroll_to(BBody->get_insert()); };
  BBody->signal_mark_set().connect(
      sigc::track_obj(
          [this, follow](const Gtk::TextBuffer::iterator&,
                         const Glib::RefPtr<Gtk::TextBuffer::Mark>& mark) {
            if (mark == BBody->get_insert()) follow();
          },
          *this),
      true);
  BBody->signal_insert().connect(sigc::track_obj([follow](const Gtk::TextBuffer::iterator&,
                                                          const Glib::ustring&, int) { follow(); },
                                                 *this),
                                 true);
}

IntPair StickyNote::applyInitialGeometry() {
  const json& properties = Note->Properties;
  bool otherShape = false;
  IntPair position{10, 10};
  if (auto stored = numberPair(properties, "position", &otherShape)) {
    position = *stored;
    LastKnownPos = position;
  } else if (otherShape) {
    const int index = std::max(NoteSet->indexOf(*Note), 0);
    position = {10 + 30 * index, 10 + 30 * index};
    LastKnownPos = position;
  }
  std::optional<IntPair> size = numberPair(properties, "size", &otherShape);
  if (!size && otherShape) size = IntPair{350, 250};
  return fitOnScreen(position, size);
}

std::vector<Gtk::Widget*> StickyNote::styledWidgets() const {
  std::vector<Gtk::Widget*> widgets;
  if (!WinMain || TxtNote == nullptr) return widgets;
  // A widget's own provider does not reach its children: the scrolled window between the
  // window and the text needs it too, or it draws the theme's colours around the text.
  widgets = {WinMain.get(), TxtNote};
  if (SwNote != nullptr) widgets.push_back(SwNote);
  if (IsWayland() && HeaderBar != nullptr) widgets.push_back(HeaderBar);
  return widgets;
}

void StickyNote::applyKeepAbove(const char* record) {
  const auto stored = Note->Properties.find("always_on_top");
  const bool above =
      stored != Note->Properties.end() && stored->is_boolean() && stored->get<bool>();
  const json previous = stored != Note->Properties.end() ? *stored : json();
  Note->Properties["always_on_top"] = above;
  QLOG_DEBUG(record, {"note", shortId()}, {"window_title", WinMain->get_title().raw()},
             {"always_on_top", above}, {"property_value", previous});
  WinMain->set_keep_above(above);
}

void StickyNote::scheduleReveal(IntPair position) {
  // Beside the first drawing and ahead of the text view laying out the rest of a long text in
  // the background, which at the default idle priority would hold the note unseen until done.
  constexpr int kRevealPriority = GDK_PRIORITY_REDRAW;
  if (!IsWayland()) {
    Glib::signal_idle().connect_once(sigc::bind(sigc::mem_fun(*this, &StickyNote::classAttempt), 1),
                                     kRevealPriority);
    Glib::signal_timeout().connect_once(
        sigc::bind(sigc::mem_fun(*this, &StickyNote::classAttempt), 2), 100);
  }
  if (window_calls::IsWindowCallsAvailable()) {
    startPlacement(position, false);
  } else {
    Glib::signal_idle().connect_once(
        sigc::bind(sigc::mem_fun(*this, &StickyNote::revealIdle), position), kRevealPriority);
  }
}

void StickyNote::classAttempt(int attempt) {
  if (!WinMain) return;
  const std::string id = shortId();
  const int result = set_unique_wm_class(WinMain->gobj(), id.c_str());
  QLOG_DEBUG(attempt == 1 ? "AlwaysOnTop: set unique WM_CLASS via X11 (attempt 1)"
                          : "AlwaysOnTop: set unique WM_CLASS via X11 (attempt 2)",
             {"note", id}, {"wm_class", "quillora-note-" + id}, {"result", result});
}

void StickyNote::revealIdle(IntPair position) {
  if (!WinMain) return;
  WinMain->move(position[0], position[1]);
  WinMain->set_opacity(1);
}

void StickyNote::loadIconsFromEmbedded(Gtk::Image* menuImage) {
  const std::pair<Gtk::Image*, const char*> pairs[] = {
      {ImgAdd, "add"},       {ImgClose, "close"},     {ImgLock, "lock"},
      {ImgUnlock, "unlock"}, {ImgResizeR, "resizer"}, {menuImage, "menu"}};
  if (!NoteSet->iconPictures) NoteSet->iconPictures = std::make_shared<IconPictures>();
  // The window's scale, for the lock picture out of it too, which follows no window.
  const int scale = WinMain->get_scale_factor();
  for (const auto& [image, name] : pairs) {
    if (image == nullptr) continue;
    const std::string fileName = std::string(name) + ".svg";
    std::optional<std::string> bytes;
    if (auto embedded = getEmbeddedIcon(fileName, NoteSet)) {
      bytes = std::move(embedded).value();
    } else if (auto onDisk = backend::readWholeFile(backend::joinPath(Path, "Icons/" + fileName))) {
      bytes = std::move(onDisk).value();
    }
    Cairo::RefPtr<Cairo::Surface> picture;
    if (bytes) picture = NoteSet->iconPictures->scaled(*bytes, kIconSize, scale);
    // An icon of the user's set that cannot be drawn (a broken or empty file) gives way to the
    // built-in one: a button without a picture cannot be found. Without either the button
    // shows none, rather than another set's or another scale's.
    const ResourceGetter* getter = resourceGetter();
    if (!picture && getter != nullptr) {
      if (auto builtIn = getter->GetEmbeddedIcon("default/" + fileName)) {
        picture = NoteSet->iconPictures->scaled(builtIn.value(), kIconSize, scale);
      }
    }
    if (picture) {
      image->set(picture);
    } else {
      image->clear();
    }
  }
}

}  // namespace quillora::gui
