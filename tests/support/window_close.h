#pragma once

#include <string>

namespace quillora::testing {

// Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW), with or
// without a window manager on the display. False when the display could not be reached.
bool askToClose(const std::string& window);

}  // namespace quillora::testing
