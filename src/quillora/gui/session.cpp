/*
 * Looks for a sign of Wayland in two environment variables, then in the default GDK display's
 * name; any one suffices, so another XDG_SESSION_TYPE does not end the search.
 */
#include "quillora/gui/session.h"

#include <gdk/gdk.h>
#include <glib.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace quillora::gui {

bool IsWayland() {
  const char* sessionType = std::getenv("XDG_SESSION_TYPE");
  if (sessionType != nullptr && std::strcmp(sessionType, "wayland") == 0) return true;
  const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
  if (waylandDisplay != nullptr && *waylandDisplay != '\0') return true;
  GdkDisplay* display = gdk_display_get_default();
  // Without an open display, the environment alone has decided.
  if (display == nullptr) return false;
  const char* name = gdk_display_get_name(display);
  if (name == nullptr) return false;
  std::unique_ptr<gchar, decltype(&g_free)> lower(g_ascii_strdown(name, -1), g_free);
  return std::strstr(lower.get(), "wayland") != nullptr;
}

}  // namespace quillora::gui
