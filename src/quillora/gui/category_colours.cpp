/*
 * Reads a category's stored colours and returns both as RGB; the background is kept as hue,
 * saturation and value, so it is converted after its fallback is chosen.
 */
#include "quillora/gui/category_colours.h"

#include "quillora/backend/note_set.h"

namespace quillora::gui {

CategoryColours categoryColours(const backend::NoteSet& set, const std::string& category) {
  const Triple hsv =
      decodeColour(set.GetCategoryProperty(category, "bgcolor_hsv"), kDefaultBackgroundHSV);
  return {hsvToRGB(hsv[0], hsv[1], hsv[2]),
          decodeColour(set.GetCategoryProperty(category, "textcolor"), kDefaultTextRGB)};
}

}  // namespace quillora::gui
