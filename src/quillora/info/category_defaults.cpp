/*
 * Builds the table on the first call; the braces become a JSON object because every entry is a
 * pair starting with a string.
 */
#include "quillora/info/category_defaults.h"

namespace quillora::info {

const nlohmann::json& categoryDefaults() {
  static const nlohmann::json defaults = {
      {"bgcolor_hsv", {0.13333333333333333, 1.0, 1.0}},
      {"textcolor", {0.12549019607843137, 0.12549019607843137, 0.12549019607843137}},
      {"font", ""},
      {"shadow", 60},
  };
  return defaults;
}

}  // namespace quillora::info
