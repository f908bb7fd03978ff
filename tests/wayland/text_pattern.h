#pragma once

#include <string>

namespace quillora::testing {

// Whether `text` is `pattern` with each "<any>" in it standing for any text; the rest of the
// pattern is compared byte for byte.
inline bool matchesPattern(const std::string& text, const std::string& pattern) {
  const std::string any = "<any>";
  std::size_t p = 0;
  std::size_t t = 0;
  bool anchored = true;  // the first piece must start the text
  while (true) {
    const std::size_t next = pattern.find(any, p);
    if (next == std::string::npos) {
      const std::string last = pattern.substr(p);
      if (anchored) return text.substr(t) == last;
      return text.size() >= t + last.size() &&
             text.compare(text.size() - last.size(), last.size(), last) == 0;
    }
    const std::string piece = pattern.substr(p, next - p);
    if (anchored) {
      if (text.compare(t, piece.size(), piece) != 0) return false;
      t += piece.size();
    } else {
      const std::size_t found = text.find(piece, t);
      if (found == std::string::npos) return false;
      t = found + piece.size();
    }
    p = next + any.size();
    anchored = false;
  }
}

}  // namespace quillora::testing
