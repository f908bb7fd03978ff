#pragma once

namespace quillora::gui {

// True when the program runs in a Wayland session; evaluated afresh at every call.
bool IsWayland();

}  // namespace quillora::gui
