#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quillora/info/error.h"

namespace quillora::window_calls {

// One window as the Window Calls extension lists it.
struct WindowInfo {
  std::uint32_t ID = 0;
  long long PID = 0;
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  std::string WMClass;
  std::string Title;
};

// The details of one window.
struct WindowDetails : WindowInfo {
  int Maximized = 0;
  bool Focus = false;
};

// Decoding of the extension's replies: keys matched without regard to case, unknown keys
// ignored, absent ones left at zero; a number that does not fit its field fails the decoding.
// A reply of JSON null decodes to no list at all (`isNull`).
Expected<std::vector<WindowInfo>> decodeWindowList(std::string_view text, bool* isNull);
Expected<WindowDetails> decodeWindowDetails(std::string_view text);

}  // namespace quillora::window_calls
