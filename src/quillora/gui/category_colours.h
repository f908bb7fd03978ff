#pragma once

#include <string>

#include "quillora/gui/colours.h"

namespace quillora::backend {
class NoteSet;
}

namespace quillora::gui {

// A category's colours as its notes wear them, in red, green and blue: the stored ones, or the
// defaults where a stored one is missing or unreadable.
struct CategoryColours {
  Triple background;
  Triple text;
};

CategoryColours categoryColours(const backend::NoteSet& set, const std::string& category);

}  // namespace quillora::gui
