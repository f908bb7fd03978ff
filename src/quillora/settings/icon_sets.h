#pragma once

#include <string>
#include <vector>

namespace quillora::backend {
class NoteSet;
}

namespace quillora::settings {

// The available icon set names: "default" first when present, the others in byte order.
std::vector<std::string> discoverIconSets();

// True when the folder holds all six icons of a set.
bool hasRequiredIcons(const std::string& folder);

// The icon set in force: "icon_set" of the note set when it names an available set, else
// "default".
std::string getIconSet(const backend::NoteSet* noteSet);

}  // namespace quillora::settings
