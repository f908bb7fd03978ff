#pragma once

#include <string>

namespace quillora::testing {

// How often `part` stands in `text` (a message said once, twice, never).
inline int occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); !part.empty() && at != std::string::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

}  // namespace quillora::testing
