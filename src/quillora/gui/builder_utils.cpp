#include "quillora/gui/builder_utils.h"

#include <vector>

namespace quillora::gui {

std::string removePixbufProperties(const std::string& text) {
  std::vector<std::string> kept;
  bool dropNext = false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    const std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (dropNext) {
      dropNext = false;
    } else if (line.find("<property name=\"pixbuf\">") != std::string::npos) {
      dropNext = line.find("</property>") == std::string::npos;
    } else if (line.find("Icons/") != std::string::npos &&
               line.find("</property>") != std::string::npos) {
      // dropped
    } else {
      kept.push_back(line);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '\n';
    out += kept[i];
  }
  return out;
}

}  // namespace quillora::gui
