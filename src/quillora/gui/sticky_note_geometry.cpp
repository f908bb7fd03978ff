// A built note window's life: showing again at its place, hiding, copying its state into the
// note, its property snapshot, locking, dragging, and saving after focus loss and moves.
#include <gtk/gtk.h>

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gdkmm/seat.h>
#include <glibmm/main.h>

#include <vector>

#include "quillora/backend/note.h"
#include "quillora/backend/note_set.h"
#include "quillora/gui/builder_utils.h"
#include "quillora/gui/session.h"
#include "quillora/gui/sticky_note.h"
#include "quillora/gui/stored_geometry.h"
#include "quillora/gui/text_history.h"
#include "quillora/gui/work_areas.h"
#include "quillora/info/logger.h"
#include "quillora/info/translation.h"
#include "quillora/window_calls/window_calls.h"

namespace quillora::gui {
namespace {

using nlohmann::json;

constexpr IntPair kPlaceholderPosition = {10, 10};

json pairJson(const IntPair& pair) { return json::array({pair[0], pair[1]}); }

// "position" as loaded from the data file: a list whose first two entries are reals.
std::optional<IntPair> fileFormPair(const json& value) {
  if (!value.is_array() || value.size() < 2) return std::nullopt;
  if (!value[0].is_number_float() || !value[1].is_number_float()) return std::nullopt;
  return storedNumberPair(value);
}

// "position" as the window's snapshot makes it: a list of two integers.
std::optional<IntPair> integerPair(const json& value) {
  if (!value.is_array() || value.size() < 2) return std::nullopt;
  if (!value[0].is_number_integer() || !value[1].is_number_integer()) return std::nullopt;
  return IntPair{value[0].get<int>(), value[1].get<int>()};
}

json memberOrNull(const json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? json() : *it;
}

}  // namespace

bool StickyNote::isVisible() const { return WinMain && WinMain->get_visible(); }

void StickyNote::Show() {
  if (!WinMain) {
    buildNote();
    return;
  }
  const IntPair saved = LastKnownPos;
  LoadCSS();
  UpdateFont();
  const bool wayland = IsWayland();
  if (!wayland) applyKeepAbove("AlwaysOnTop: Show() restoring window state");
  restoreWorkspace();
  WinMain->set_title("Dirira Divad - " + shortId());
  const bool visible = WinMain->get_visible();
  // Shown again, the note starts a fresh history like a newly loaded one.
  if (!visible && history_) history_->forget();

  IntPair restore = kPlaceholderPosition;
  const json position = memberOrNull(Note->Properties, "position");
  const char* platform = wayland ? "Wayland" : "X11";
  if (auto pair = integerPair(position)) {
    restore = *pair;
    LastKnownPos = restore;
    QLOG_DEBUG("Show: restoring from Properties ([]int)", {"note", shortId()},
               {"platform", platform}, {"x", restore[0]}, {"y", restore[1]},
               {"is_visible", visible}, {"LastKnownPos_set_to", pairJson(LastKnownPos)});
  } else if (auto numbers = storedNumberPair(position)) {
    restore = *numbers;
    LastKnownPos = restore;
    QLOG_DEBUG("Show: restoring from Properties ([]interface{})", {"note", shortId()},
               {"platform", platform}, {"x", restore[0]}, {"y", restore[1]},
               {"is_visible", visible}, {"LastKnownPos_set_to", pairJson(LastKnownPos)});
  } else {
    QLOG_DEBUG("Show: no position in Properties", {"note", shortId()},
               {"saved_last_known_x", saved[0]}, {"saved_last_known_y", saved[1]},
               {"is_visible", visible});
    if (visible) {
      restore = saved;
    } else if (saved[0] == 0 || saved[1] == 0 || saved == kPlaceholderPosition) {
      const int index = std::max(NoteSet->indexOf(*Note), 0);
      restore = {10 + 30 * index, 10 + 30 * index};
      LastKnownPos = restore;
    } else {
      restore = saved;
    }
  }
  restore = fitOnScreen(restore, fileFormPair(memberOrNull(Note->Properties, "size")));
  const bool moveNeeded = !visible || restore != saved;

  if (!moveNeeded) {
    WinMain->show_all();
    return;
  }
  WinMain->set_opacity(0);
  WinMain->set_skip_pager_hint(true);
  if (window_calls::IsWindowCallsAvailable()) {
    // Pending before the window is shown: its first configure events may already place it.
    startPlacement(restore, true);
    WinMain->show_all();
  } else {
    WinMain->show_all();
    QLOG_DEBUG("Show (X11): before IdleAdd Move", {"note", shortId()},
               {"restorePos", pairJson(restore)}, {"LastKnownPos", pairJson(LastKnownPos)},
               {"note.Properties[position]", position});
    Glib::signal_idle().connect_once(
        sigc::bind(sigc::mem_fun(*this, &StickyNote::restoreX11), restore));
  }
}

void StickyNote::restoreX11(IntPair position) {
  if (!WinMain) return;
  QLOG_DEBUG("Show (X11): IdleAdd callback executing", {"note", shortId()},
             {"restorePos", pairJson(position)},
             {"LastKnownPos_before_move", pairJson(LastKnownPos)});
  WinMain->move(position[0], position[1]);
  int x = 0;
  int y = 0;
  WinMain->get_position(x, y);
  QLOG_DEBUG("Show (X11): after Move", {"note", shortId()}, {"GetPosition_x", x},
             {"GetPosition_y", y}, {"restorePos", pairJson(position)},
             {"LastKnownPos_after_move", pairJson(LastKnownPos)});
  WinMain->set_opacity(1);
}

void StickyNote::Hide() {
  if (!isVisible()) return;
  cancelPlacement();
  NoteSet->withdrawSaveSoon(this);
  WindowID = 0;
  WinMain->hide();
}

void StickyNote::takeFocus() {
  // A window manager that prevents focus stealing gives the focus only for a recent user
  // action: the time of the key press or click being handled; without one (a tray click comes
  // over D-Bus) GTK takes the time of the last user action it saw.
  if (WinMain) WinMain->present(gtk_get_current_event_time());
}

bool StickyNote::takeGeometryFromExtension() {
  auto details = window_calls::GetWindowDetails(WindowID);
  if (!details.ok() || !details.value()) return false;
  LastKnownPos = {details.value()->X, details.value()->Y};
  LastKnownSize = {details.value()->Width, details.value()->Height};
  return true;
}

// Under Wayland GTK's window position is not a place on the screen (for a decorated window it is
// about the shadow's offset): only the extension knows the place, so the stored one is kept.
std::optional<IntPair> StickyNote::screenPositionFromGtk() const {
  if (IsWayland()) return std::nullopt;
  int x = 0;
  int y = 0;
  WinMain->get_position(x, y);
  if (x == 0 && y == 0) return std::nullopt;
  return IntPair{x, y};
}

void StickyNote::takeGeometryFromGtk() {
  if (auto position = screenPositionFromGtk()) LastKnownPos = *position;
  int width = 0;
  int height = 0;
  WinMain->get_size(width, height);
  if (width > 1 && height > 1) LastKnownSize = {width, height};
}

void StickyNote::refreshGeometryFromWindow() {
  // A window still waiting for its place is not at the note's place yet.
  if (window_calls::IsWindowCallsAvailable() && WindowID != 0 && !placement_) {
    takeGeometryFromExtension();
  } else {
    takeGeometryFromGtk();
  }
}

std::vector<ScreenArea> StickyNote::workAreas() const {
  if (!WinMain) return {};
  if (!NoteSet->workAreas) NoteSet->workAreas = std::make_shared<WorkAreas>();
  return NoteSet->workAreas->of(WinMain->get_display());
}

IntPair StickyNote::frameSize() const {
  // GTK's sizes of a window with a header bar for its title bar leave the bar out.
  if (HeaderBar == nullptr || WinMain->get_titlebar() != HeaderBar) return {0, 0};
  int minimum = 0;
  int natural = 0;
  HeaderBar->get_preferred_height(minimum, natural);
  return {0, natural};
}

IntPair StickyNote::smallestSize() const {
  // The note's own content and a header bar's width; the window's own request would count the
  // invisible shadow of a Wayland window too.
  Gtk::Requisition minimum;
  Gtk::Requisition natural;
  if (const Gtk::Widget* content = WinMain->get_child()) {
    content->get_preferred_size(minimum, natural);
  }
  if (frameSize() != IntPair{0, 0}) {
    Gtk::Requisition bar;
    HeaderBar->get_preferred_size(bar, natural);
    minimum.width = std::max(minimum.width, bar.width);
  }
  return {minimum.width, minimum.height};
}

IntPair StickyNote::fitOnScreen(IntPair position, std::optional<IntPair> size) {
  if (!WinMain) return position;
  IntPair wanted{};
  if (size) {
    wanted = *size;
  } else {
    WinMain->get_size(wanted[0], wanted[1]);
  }
  const IntPair least = smallestSize();
  wanted = {std::max(wanted[0], least[0]), std::max(wanted[1], least[1])};
  const WindowFit fit = fitWindow(position, wanted, frameSize(), workAreas());
  if (size || fit.size != wanted) {
    LastKnownSize = fit.size;
    WinMain->resize(fit.size[0], fit.size[1]);
  }
  if (fit.position != position) {
    QLOG_DEBUG("fitOnScreen: stored place is out of reach", {"note", shortId()},
               {"position", pairJson(position)}, {"size", pairJson(wanted)},
               {"shown_at", pairJson(fit.position)}, {"shown_size", pairJson(fit.size)});
    // Under Wayland the compositor decides, and the extension reports the place it took; the
    // stored place stays the note's until a place can be read.
    if (LastKnownPos == position && !IsWayland()) LastKnownPos = fit.position;
  }
  return fit.position;
}

void StickyNote::UpdateNote() {
  // Only a new text makes the note newer: the time is what decides between two computers'
  // versions of it.
  if (BBody && textChanged_) {
    const std::string text = BBody->get_text(BBody->begin(), BBody->end(), true);
    if (text != Note->Body) Note->Update(text);
    textChanged_ = false;
  }
  updatePictureState();
  if (!WinMain) return;
  if (WinMain->get_visible()) {
    refreshGeometryFromWindow();
  } else {
    QLOG_DEBUG("UpdateNote: window is hidden, preserving LastKnownPos/LastKnownSize",
               {"note", shortId()}, {"LastKnownPos", pairJson(LastKnownPos)},
               {"LastKnownSize", pairJson(LastKnownSize)});
  }
}

json StickyNote::Properties() {
  json properties = json::object();
  IntPair position = LastKnownPos;
  IntPair size = LastKnownSize;
  if (WinMain) {
    if (LastKnownPos == kPlaceholderPosition || LastKnownPos == IntPair{0, 0}) {
      if (auto fromGtk = screenPositionFromGtk()) position = *fromGtk;
    }
    int width = 0;
    int height = 0;
    WinMain->get_size(width, height);
    if (width > 1 && height > 1) size = {width, height};
  }
  properties["position"] = pairJson(position);
  properties["size"] = pairJson(size);
  properties["locked"] = Locked;
  const auto onTop = Note->Properties.find("always_on_top");
  if (onTop != Note->Properties.end() && onTop->is_boolean()) properties["always_on_top"] = *onTop;
  if (auto workspace = storedWorkspace()) properties["workspace"] = *workspace;
  addPictureProperties(properties);
  return properties;
}

void StickyNote::SetLockedState(bool locked) {
  Locked = locked;
  if (TxtNote != nullptr) {
    TxtNote->set_editable(!locked);
    TxtNote->set_cursor_visible(!locked);
  }
  if (BLock != nullptr) {
    setButtonChildImage(*BLock, *(locked ? ImgLock : ImgUnlock));
    const char* tooltip = locked ? _("Unlock") : _("Lock");
    if (BLock->get_tooltip_text() != tooltip) BLock->set_tooltip_text(tooltip);
  }
}

void StickyNote::onLockClicked() { SetLockedState(!Locked); }

void StickyNote::Undo() {
  if (!Locked && history_) history_->undo();
}

void StickyNote::Redo() {
  if (!Locked && history_) history_->redo();
}

bool StickyNote::onTextKeyPress(GdkEventKey* event) {
  switch (historyStepOf(event->keyval, event->state)) {
    case HistoryStep::Undo:
      Undo();
      return true;
    case HistoryStep::Redo:
      Redo();
      return true;
    case HistoryStep::None:
      break;
  }
  return false;
}

bool StickyNote::onMove(GdkEventButton* event) {
  if (event->button == 1) {
    dragStarted_ = true;
    WinMain->begin_move_drag(1, static_cast<int>(event->x_root), static_cast<int>(event->y_root),
                             event->time);
  }
  return false;
}

bool StickyNote::onResize(GdkEventButton* event) {
  if (event->button == 1) {
    dragStarted_ = true;
    WinMain->begin_resize_drag(Gdk::WINDOW_EDGE_SOUTH_EAST, 1, static_cast<int>(event->x_root),
                               static_cast<int>(event->y_root), event->time);
  }
  return true;
}

bool StickyNote::dragInProgress() {
  if (!dragStarted_) return false;
  // The pointer as the window system has it now (grabs do not hide it): a drag of this window
  // holds button 1 with the pointer on the window; a press elsewhere is the user leaving.
  Gdk::ModifierType buttons{};
  int x = -1;
  int y = -1;
  auto window = WinMain ? WinMain->get_window() : Glib::RefPtr<Gdk::Window>();
  auto seat = window ? window->get_display()->get_default_seat() : Glib::RefPtr<Gdk::Seat>();
  auto pointer = seat ? seat->get_pointer() : Glib::RefPtr<Gdk::Device>();
  if (pointer) window->get_device_position(pointer, x, y, buttons);
  constexpr int kEdge = 16;  // a resize drag holds the pointer at the window's edge
  const bool onWindow = window && x >= -kEdge && y >= -kEdge && x < window->get_width() + kEdge &&
                        y < window->get_height() + kEdge;
  if ((buttons & Gdk::BUTTON1_MASK) == Gdk::ModifierType(0) || !onWindow) dragStarted_ = false;
  return dragStarted_;
}

bool StickyNote::onFocusOut(GdkEventFocus*) {
  const bool edited = textChanged_;
  UpdateNote();
  if (dragInProgress()) {
    saveWhenFocusReturns_ = true;
  } else if (edited) {
    NoteSet->Save();
  } else {
    // Focus passing over unedited notes (every window a window manager focuses as it maps at
    // start) has nothing of its own to write at once: it joins the set's pending save.
    scheduleDebouncedSave();
  }
  if (NoteSet->Indicator != nullptr) NoteSet->Indicator->RefreshNoteListSubmenu();
  return false;
}

bool StickyNote::onConfigure(GdkEventConfigure*) {
  if (!WinMain) return false;
  // The shell may have just mapped a window that waits for its place.
  if (placement_) placeIfFound(false);
  if (window_calls::IsWindowCallsAvailable() && !placement_) {
    if (WindowID == 0) identifyWindow(IdentifyBy::Reveal);
    if (WindowID != 0 && takeGeometryFromExtension()) {
      scheduleDebouncedSave();
      return false;
    }
  }
  takeGeometryFromGtk();
  scheduleDebouncedSave();
  return false;
}

bool StickyNote::onFocusIn(GdkEventFocus*) {
  // The focus comes back when the window manager's drag grab ends: so does the drag.
  dragStarted_ = false;
  if (saveWhenFocusReturns_) {
    saveWhenFocusReturns_ = false;
    scheduleDebouncedSave();
  }
  return false;
}

void StickyNote::scheduleDebouncedSave() { NoteSet->saveSoon(this); }

}  // namespace quillora::gui
