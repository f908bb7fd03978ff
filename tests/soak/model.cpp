/*
 * Holds what the notes, categories and looks should be, and compares that with a data file. A
 * document is first turned into a second Model by fromDocument, so both sides of a comparison have
 * passed through the same types and defaults. The differences are gathered as lines of text, so
 * one run tells as much as it can. The pointers given out by find and visibleNotes point into the
 * notes vector and do not outlast an addition to it or a removal from it.
 */
#include "soak/model.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "main/note_list_labels.h"
#include "quillora/backend/category_order.h"

namespace quillora::soak {
namespace {

using nlohmann::json;

// A key that is missing or holds something other than a boolean counts as false.
bool flag(const json& properties, const char* key) {
  const auto it = properties.find(key);
  return it != properties.end() && it->is_boolean() && it->get<bool>();
}

std::string text(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

ModelNote noteOf(const json& object) {
  ModelNote note;
  note.uuid = text(object, "uuid");
  note.text = text(object, "body");
  note.category = text(object, "cat");
  const json properties = object.value("properties", json::object());
  note.hidden = flag(properties, "hidden");
  note.locked = flag(properties, "locked");
  note.onTop = flag(properties, "always_on_top");
  // The position is read only for a note that has a picture, and a missing one counts as 0;
  // otherwise the optional stays empty.
  if (flag(properties, "has_image")) {
    note.picture = properties.value("image_position", json(0)).get<int>();
  }
  return note;
}

std::string quoted(const std::string& text) { return json(text).dump(); }

constexpr const char* kLookKeys[] = {"bgcolor_hsv", "textcolor", "font"};

// A colour went through the chooser's own conversions: equal to a few bits.
bool sameLook(const json& want, const json& have) {
  // Anything but two arrays of one length is compared exactly, a font's string for instance. In
  // arrays each pair of numbers may differ by 1e-6: 0.5 matches 0.5000004 but not 0.50001.
  if (!want.is_array() || !have.is_array() || want.size() != have.size()) return want == have;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (!want[i].is_number() || !have[i].is_number() ||
        std::abs(want[i].get<double>() - have[i].get<double>()) > 1e-6) {
      return false;
    }
  }
  return true;
}

}  // namespace

void ModelNote::append(const std::string& typed) { text += typed; }

void ModelNote::eraseAtEnd(int count) {
  count = std::min(count, shownLength());
  // The picture goes when it lies in the erased part, and then takes one of the count. "hello"
  // with a picture at 4 has a shown length of 6; erasing 2 finds 4 >= 4, drops the picture and
  // takes one letter, leaving "hell".
  if (picture && *picture >= shownLength() - count) {
    picture.reset();
    --count;
  }
  text.erase(text.size() - count);
}

// The count must not exceed the length of the text. "abcdef" with a picture at 3 and a count of 2
// becomes "efabcd" with the picture at 5, as the moved letters now stand before it.
void ModelNote::moveTailToStart(int count) {
  const std::string tail = text.substr(text.size() - count);
  text = tail + text.substr(0, text.size() - count);
  if (picture) *picture += count;
}

Model Model::fromDocument(const json& document) {
  Model model;
  for (const auto& object : document.value("notes", json::array())) {
    model.notes.push_back(noteOf(object));
  }
  const json categories = document.value("categories", json::object());
  for (const auto& category : categories.items()) {
    // As the program shows it: a category without a name is "New Category".
    model.categories[category.key()] = backend::categoryDisplayName(categories, category.key());
    // Such a category keeps its display name but has no looks to read.
    if (!category.value().is_object()) continue;
    for (const char* key : kLookKeys) {
      // Only keys that are present are copied, so a category without any of them gets no entry in
      // looks.
      if (const auto it = category.value().find(key); it != category.value().end()) {
        model.looks[category.key()][key] = *it;
      }
    }
  }
  const json properties = document.value("properties", json::object());
  model.defaultCategory = text(properties, "default_cat");
  model.iconSet = text(properties, "icon_set");
  model.allVisible = flag(properties, "all_visible");
  model.middleClickHides = model.allVisible;
  return model;
}

void Model::showAll() {
  for (auto& note : notes) note.hidden = false;
  allVisible = true;
  middleClickHides = true;
}

void Model::hideAll() {
  for (auto& note : notes) note.hidden = true;
  allVisible = false;
  middleClickHides = false;
}

const ModelNote* Model::find(const std::string& uuid) const {
  const auto it =
      std::find_if(notes.begin(), notes.end(), [&](const ModelNote& n) { return n.uuid == uuid; });
  return it == notes.end() ? nullptr : &*it;
}

ModelNote* Model::find(const std::string& uuid) {
  // The const view picks the other overload; without it this one would call itself forever.
  // Casting the const away is allowed because this Model is not const here.
  return const_cast<ModelNote*>(std::as_const(*this).find(uuid));
}

void Model::remove(const std::string& uuid) {
  std::erase_if(notes, [&](const ModelNote& n) { return n.uuid == uuid; });
}

std::vector<const ModelNote*> Model::visibleNotes() const {
  std::vector<const ModelNote*> shown;
  for (const auto& note : notes) {
    if (!note.hidden) shown.push_back(&note);
  }
  return shown;
}

json Model::categoriesJson() const {
  json all = json::object();
  // Only names go in; the looks are left out.
  for (const auto& [id, name] : categories) all[id] = {{"name", name}};
  return all;
}

std::vector<std::string> Model::differences(const json& document, bool settled) const {
  std::vector<std::string> found;
  // This must come before fromDocument, whose value() calls throw on anything but an object.
  if (!document.is_object()) return {"the data file is no JSON object"};
  const Model file = fromDocument(document);
  // The pointers lead into file.notes, which stays unchanged while they are used. Each note that
  // is matched leaves the map, so what remains at the end is unknown to the model.
  std::map<std::string, const ModelNote*> stored;
  for (const auto& note : file.notes) {
    // The first note with a uuid stays in the map and is the one compared; a later one is only
    // reported.
    if (!stored.emplace(note.uuid, &note).second) found.push_back("note twice: " + note.uuid);
  }
  for (const auto& note : notes) {
    const auto it = stored.find(note.uuid);
    if (it == stored.end()) {
      found.push_back("note missing: " + note.uuid + " " + quoted(note.text));
      continue;
    }
    const ModelNote& got = *it->second;
    const auto compare = [&](const char* what, const auto& want, const auto& have) {
      if (want != have) {
        found.push_back(note.uuid.substr(0, 8) + " " + what + ": want " + json(want).dump() +
                        ", file has " + json(have).dump());
      }
    };
    compare("text", note.text, got.text);
    compare("picture", note.picture.has_value(), got.picture.has_value());
    // When just one side has a picture, the line above has already reported it and there are no
    // two positions to compare.
    if (note.picture && got.picture) compare("picture position", *note.picture, *got.picture);
    compare("category", note.category, got.category);
    if (settled) {
      compare("hidden", note.hidden, got.hidden);
      compare("locked", note.locked, got.locked);
      compare("always on top", note.onTop, got.onTop);
    }
    stored.erase(it);
  }
  for (const auto& [uuid, note] : stored) {
    found.push_back("note not in the model: " + uuid + " " + quoted(note->text));
  }
  // The order is checked only once both lists are known to hold the same notes, since one missing
  // note would shift all that follow it. A model of a, b, c against a file of b, a, c reports a
  // and b.
  if (notes.size() == file.notes.size() && found.empty()) {
    for (std::size_t i = 0; i < notes.size(); ++i) {
      if (notes[i].uuid != file.notes[i].uuid)
        found.push_back("notes out of order at " + notes[i].uuid);
    }
  }
  if (settled) {
    // The maps must match both ways, so a category that only the file has is a difference too,
    // unlike an extra look.
    if (categories != file.categories) {
      found.push_back("categories: want " + json(categories).dump() + ", file has " +
                      json(file.categories).dump());
    }
    const auto looksDiffer = lookDifferences(file);
    found.insert(found.end(), looksDiffer.begin(), looksDiffer.end());
    if (iconSet != file.iconSet)
      found.push_back("icon set: want " + iconSet + ", file has " + file.iconSet);
  }
  // Compared even when not settled, unlike the icon set.
  if (defaultCategory != file.defaultCategory) {
    found.push_back("default category: want " + defaultCategory + ", file has " +
                    file.defaultCategory);
  }
  return found;
}

// Goes through this model's looks only, so a key that just the file has is not reported. This lets
// checkKilled pass a Model holding nothing but colours and hear about those alone.
std::vector<std::string> Model::lookDifferences(const Model& file) const {
  std::vector<std::string> found;
  for (const auto& [id, look] : looks) {
    const auto stored = file.looks.find(id);
    for (const auto& [key, want] : look.items()) {
      // A category or key the file lacks gives null, which does not match a stored string or array
      // and so is reported as "file has null".
      const json have = stored != file.looks.end() ? stored->second.value(key, json()) : json();
      if (!sameLook(want, have)) {
        found.push_back("category " + id.substr(0, 8) + " " + key + ": want " + want.dump() +
                        ", file has " + have.dump());
      }
    }
  }
  return found;
}

std::vector<std::string> Model::noteListLabels() const {
  std::vector<std::string> labels;
  // Hidden notes are listed too, with the flag passed on to the label.
  for (const auto& note : notes) labels.push_back(app::noteListLabel(note.text, note.hidden));
  return labels;
}

}  // namespace quillora::soak
