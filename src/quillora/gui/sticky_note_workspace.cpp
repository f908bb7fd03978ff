// A note comes back on the workspace it was on, under an X11 window manager with workspaces:
// the manager's _NET_WM_DESKTOP on the window is kept in the note's "workspace" property, and
// the manager is asked for that workspace again whenever the window is shown.
#include <cmath>
#include <utility>

#include "quillora/backend/note.h"
#include "quillora/gui/session.h"
#include "quillora/gui/sticky_note.h"
// After the toolkit's headers, whose names the X headers' macros would clash with.
#include <gdk/gdkx.h>

namespace quillora::gui {
namespace {

constexpr const char* kWorkspace = "workspace";
// What the window manager says of a window on all workspaces.
constexpr guint32 kAllWorkspaces = 0xFFFFFFFF;

GdkAtom desktopAtom() { return gdk_atom_intern_static_string("_NET_WM_DESKTOP"); }

bool managerHasWorkspaces(GdkWindow* window) {
  return gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(window), desktopAtom());
}

}  // namespace

void StickyNote::followWorkspace() {
  if (IsWayland()) return;
  WinMain->add_events(Gdk::PROPERTY_CHANGE_MASK);
  WinMain->signal_property_notify_event().connect(
      [this](GdkEventProperty* event) {
        // A withdrawn (hidden) window loses the property; the note keeps its workspace.
        if (event->atom != desktopAtom() || event->state != GDK_PROPERTY_NEW_VALUE) return false;
        const guint32 desktop = gdk_x11_window_get_desktop(event->window);
        const auto wanted = storedWorkspace();
        if (std::exchange(workspaceUnconfirmed_, false) && wanted && *wanted != desktop) {
          // A manager that came after the window (started late, or restarted) puts it on the
          // current workspace: it is asked once for the note's own. One without that workspace
          // leaves it where it is, and the note keeps the one it had.
          askForWorkspace(*wanted);
          return false;
        }
        const auto stored = Note->Properties.find(kWorkspace);
        if (stored == Note->Properties.end() || *stored != desktop) {
          Note->Properties[kWorkspace] = desktop;
          scheduleDebouncedSave();
        }
        return false;
      },
      false);
}

void StickyNote::restoreWorkspace() {
  if (IsWayland() || !WinMain) return;
  const auto stored = storedWorkspace();
  if (!stored) return;
  workspaceAtMap_.disconnect();
  workspaceUnconfirmed_ = true;
  const guint32 desktop = *stored;
  gtk_widget_realize(GTK_WIDGET(WinMain->gobj()));
  GdkWindow* window = WinMain->get_window()->gobj();
  if (!managerHasWorkspaces(window)) return;
  if (desktop == kAllWorkspaces || gdk_window_is_visible(window)) {
    askForWorkspace(desktop);
  } else {
    // GTK would stick it again at this map, should it have been stuck once.
    WinMain->unstick();
    // GTK clears the property as it maps the window: the manager is asked once it is mapped,
    // while the note is still transparent, waiting to be placed.
    workspaceAtMap_ = WinMain->signal_map_event().connect(
        [this, desktop](GdkEventAny*) {
          workspaceAtMap_.disconnect();
          askForWorkspace(desktop);
          return false;
        },
        false);
  }
}

void StickyNote::askForWorkspace(guint32 desktop) {
  if (desktop == kAllWorkspaces) {
    WinMain->stick();
    return;
  }
  // GTK would stick it again at each map, should it have been stuck once.
  WinMain->unstick();
  GdkWindow* window = WinMain->get_window() ? WinMain->get_window()->gobj() : nullptr;
  if (window != nullptr && gdk_window_is_visible(window)) {
    gdk_x11_window_move_to_desktop(window, desktop);
  }
}

std::optional<guint32> StickyNote::storedWorkspace() const {
  // A workspace number, or the "all of them" of the window manager, as read from a window; the
  // data file's reader gives every number as a real.
  const auto stored = Note->Properties.find(kWorkspace);
  if (stored == Note->Properties.end() || !stored->is_number()) return std::nullopt;
  const double number = stored->get<double>();
  if (!(number >= 0 && number <= kAllWorkspaces) || number != std::floor(number)) {
    return std::nullopt;
  }
  return static_cast<guint32>(number);
}

}  // namespace quillora::gui
