#pragma once

#include <cstdio>
#include <sstream>
#include <string>

#include "support/x_windows.h"

namespace quillora::testing {

struct Geometry {
  int x = -1;
  int y = -1;
  int width = -1;
  int height = -1;
};

inline Geometry geometryOf(const std::string& window) {
  Geometry g;
  if (window.empty()) return g;
  std::istringstream info(runCommand({"xwininfo", "-id", window}));
  std::string line;
  while (std::getline(info, line)) {
    const auto value = [&](const char* label, int& out) {
      if (line.find(label) != std::string::npos) out = std::stoi(line.substr(line.find(':') + 1));
    };
    value("Absolute upper-left X:", g.x);
    value("Absolute upper-left Y:", g.y);
    value("Width:", g.width);
    value("Height:", g.height);
  }
  return g;
}

// The size of the display's screen, as xdpyinfo reports it (-1 × -1 when it cannot).
inline Geometry screenSize() {
  Geometry screen;
  std::istringstream info(runCommand({"xdpyinfo"}));
  for (std::string line; std::getline(info, line);) {
    if (line.find("dimensions:") != std::string::npos) {
      std::sscanf(line.c_str(), " dimensions: %dx%d", &screen.width, &screen.height);
    }
  }
  return screen;
}

// Whether all of `window` lies on a screen of the given size.
inline bool whollyOn(const Geometry& window, const Geometry& screen) {
  return window.x >= 0 && window.y >= 0 && window.width > 0 && window.height > 0 &&
         window.x + window.width <= screen.width && window.y + window.height <= screen.height;
}

// Opens the note's context menu with its menu button, as a mouse user does.
inline void openContextMenu(const std::string& window) {
  const Geometry g = geometryOf(window);
  xdotool({"mousemove", std::to_string(g.x + g.width - 55), std::to_string(g.y + 16)});
  xdotool({"click", "1"});
}

}  // namespace quillora::testing
