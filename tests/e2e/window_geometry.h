#pragma once

#include <sstream>
#include <string>

#include "e2e/quillora_fixture.h"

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

// Opens the note's context menu with its menu button, as a mouse user does.
inline void openContextMenu(const std::string& window) {
  const Geometry g = geometryOf(window);
  xdotool({"mousemove", std::to_string(g.x + g.width - 55), std::to_string(g.y + 16)});
  xdotool({"click", "1"});
}

}  // namespace quillora::testing
