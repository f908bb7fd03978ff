#pragma once

#include <giomm/dbusconnection.h>
#include <glibmm/refptr.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "quillora/info/error.h"
#include "quillora/window_calls/window_list.h"

namespace quillora::window_calls {

// Records the process id and, in a Wayland session, probes the extension once. Runs before the
// toolkit starts, so the session is decided by the environment alone.
void initialise();

// The start-up probe: whether the extension answers List with a JSON list or object.
bool checkWindowCallsExtension();

// The session-bus connection, made once per run with a 2-second limit and shared by every
// user in the process. Its outcome is kept for the whole run: a failure too, returned at once
// by every later call.
Expected<Glib::RefPtr<Gio::DBus::Connection>> getDBusConnection();

// Each call waits at most 2 seconds. "Nothing and no error" (an empty optional) means no
// information: the gate is closed, or the extension was just found missing.
Expected<std::optional<std::vector<WindowInfo>>> ListWindows();
Expected<std::optional<WindowDetails>> GetWindowDetails(std::uint32_t id);
Expected<std::vector<WindowInfo>> GetCurrentProcessWindows();
Status MoveWindow(std::uint32_t id, int x, int y);

// Wayland, and the extension answered at start and has not failed since.
bool IsWindowCallsAvailable();

}  // namespace quillora::window_calls
