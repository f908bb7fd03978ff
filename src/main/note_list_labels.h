#pragma once

#include <string>

#include "quillora/backend/wall_clock.h"

namespace quillora::app {

// Up to `n` characters (code points) of the first line of `text` that has any, after leading
// spaces, tabs and line breaks; empty when there is nothing else.
std::string getFirstNonBlankChars(const std::string& text, int n);

// The note list's label of a note: its mark (hidden or shown) and the start of its text.
std::string noteListLabel(const std::string& body, bool hidden);

// The label of a recently deleted note: the start of its text and when it was deleted, to the
// minute.
std::string recentlyDeletedLabel(const std::string& body, const backend::WallClock& deleted);

}  // namespace quillora::app
