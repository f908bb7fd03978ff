#pragma once

#include <libayatana-appindicator/app-indicator.h>

namespace quillora::app {

// A new application-status indicator. Without a tray host the indicator falls back to an X11
// status icon; a Wayland session has no place for one, so there it shows nothing instead.
AppIndicator* newTrayIndicator(const char* id, const char* iconName);

}  // namespace quillora::app
