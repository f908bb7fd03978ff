/*
 * Holds the notes, the categories and the set's own properties, and moves them between memory and
 * one JSON data file. Reading runs from Open through Loads to loadDocument. Writing runs from Save
 * through writeDocument into a JsonOutput, and Dumps sends the same text to a string. outside_
 * remembers the document and the file identity last read or written, and Save merges against it
 * before replacing the file, so both directions must renew it. Notes are owned through unique_ptr,
 * so a Note's address stays good while the list grows.
 */
#include "quillora/backend/note_set.h"

#include <cstdio>
#include <type_traits>
#include <unordered_map>

#include "quillora/backend/data_file.h"
#include "quillora/backend/data_file_watch.h"
#include "quillora/backend/file_descriptor.h"
#include "quillora/backend/json_reader.h"
#include "quillora/backend/json_writer.h"
#include "quillora/backend/path_rules.h"
#include "quillora/backend/property_shapes.h"
#include "quillora/backend/uuid.h"
#include "quillora/gui/resource_lookup.h"
#include "quillora/gui/sticky_note.h"
#include "quillora/info/category_defaults.h"
#include "quillora/info/logger.h"
#include "quillora/info/translation.h"

namespace quillora::backend {

using nlohmann::json;

namespace {

constexpr unsigned kDebouncedSaveMs = 500;

}  // namespace

// Reads nothing: Open, Loads or LoadFresh fills the set. The delayed save's callback keeps `this`,
// which holds because a set can be neither copied nor moved.
NoteSet::NoteSet(std::string dataFile, IndicatorHooks* indicator)
    : DataFile(std::move(dataFile)),
      Indicator(indicator),
      makeWindow(&gui::StickyNote::create),
      debouncedSave_(kDebouncedSaveMs, [this] { Save(); }) {}

NoteSet::~NoteSet() {
  // A window going down must neither write the set nor walk notes already gone.
  refuseSaving("closing");
  // Goes before the notes, so that no outside change is merged into a list being emptied.
  watch_.reset();
  while (!Notes.empty()) {
    // Each note leaves the list before it is destroyed at the end of the loop body, so whatever
    // its window calls on the way down finds only whole notes in Notes.
    const std::unique_ptr<Note> last = std::move(Notes.back());
    Notes.pop_back();
  }
}

// Text that does not parse returns here with the set and its merge base as they were.
Status NoteSet::Loads(std::string_view text) {
  auto parsed = parseJsonObject(text);
  if (!parsed) return parsed.error();
  // The set now stands for the data file: a file there that is not where these notes came from
  // (an unreadable one kept aside by copying) is one this set replaces, not one to merge.
  outside_.remember(documentVersion(parsed.value()), identityOf(realDataFile()),
                    MergeBase::Origin::Read);
  // Comes last because it moves the members out of the document that documentVersion reads above.
  loadDocument(parsed.value());
  return std::nullopt;
}

// A member replaces the set's own only when it is there with the expected JSON type; otherwise the
// set keeps what it had, so "{}" changes none of the three. The document is left hollow.
void NoteSet::loadDocument(json& document) {
  if (auto properties = document.find("properties");
      properties != document.end() && properties->is_object()) {
    Properties = std::move(*properties);
  }
  if (auto categories = document.find("categories");
      categories != document.end() && categories->is_object()) {
    json kept = json::object();
    for (auto& [id, category] : categories->items()) {
      if (category.is_object()) kept[id] = std::move(category);
    }
    Categories = std::move(kept);
  }
  if (auto notes = document.find("notes"); notes != document.end() && notes->is_array()) {
    // Built aside, so the old notes stay listed until the new list is complete; the assignment
    // below then destroys them and the windows they own.
    std::vector<std::unique_ptr<Note>> loaded;
    for (auto& element : *notes) {
      if (element.is_object()) loaded.push_back(NewNote(std::move(element), *this, ""));
    }
    Notes = std::move(loaded);
  }
}

// An empty set gives {"categories":{},"notes":[],"properties":{}}. After an error `out` may
// already hold part of the text, so the caller must discard it. After success the caller still has
// to call drain or finish, since the tail may be waiting in the buffer.
Status NoteSet::writeDocument(JsonOutput& out) {
  // Written member by member in key order, so that no picture is copied on its way out.
  out.append(R"({"categories":)");
  if (auto error = writeJson(out, Categories)) return error;
  out.append(R"(,"notes":[)");
  bool firstNote = true;
  for (const auto& note : Notes) {
    note->refreshFromWindow();
    if (info::logEnabled(info::LogLevel::Debug)) {
      const json& properties = note->Properties;
      const std::string* image = textMember(properties, "image");
      const auto hasImage = properties.find("has_image");
      QLOG_DEBUG("Dumps: note properties being saved", {"note", note->shortId()},
                 {"has_image", hasImage != properties.end() ? *hasImage : json()},
                 {"image_data_exists", image != nullptr && !image->empty()},
                 {"image_data_length", image != nullptr ? image->size() : 0UL});
    }
    if (!firstNote) out.append(',');
    firstNote = false;
    out.append('{');
    Status error;
    bool firstMember = true;
    // The visitor cannot stop the visit, so after a failure the remaining calls return at once and
    // the error is looked at afterwards.
    note->visitStoredMembers([&](const char* key, const auto& value) {
      if (error) return;
      if (!firstMember) out.append(',');
      firstMember = false;
      // The cast picks the text overload; a plain character pointer would convert to json as well.
      writeJson(out, std::string_view(key));
      out.append(':');
      // Only the property dictionary is json and can fail to encode; the other members are text,
      // whose overload returns nothing.
      if constexpr (std::is_same_v<std::decay_t<decltype(value)>, json>) {
        error = writeJson(out, value);
      } else {
        writeJson(out, std::string_view(value));
      }
    });
    if (error) return error;
    out.append('}');
  }
  out.append(R"(],"properties":)");
  if (auto error = writeJson(out, Properties)) return error;
  out.append('}');
  return std::nullopt;
}

// Failure comes back as "{}", which a successful write never gives, as that has all three members.
std::string NoteSet::Dumps() {
  std::string text;
  StringOutput out(text);
  if (auto error = writeDocument(out)) {
    QLOG_DEBUG("Dumps: JSON marshal error", {"error", error->message()});
    return "{}";
  }
  out.drain();
  return text;
}

std::string NoteSet::expandedDataFile() const {
  return expandDataFilePath(DataFile, homeFromEnvironment());
}

Status NoteSet::Open() {
  const std::string path = expandedDataFile();
  // Measured before the read: a file replaced meanwhile is read again at the next check.
  const auto identity = identityOf(path);
  auto content = readWholeFile(path);
  if (!content) return content.error();
  if (auto error = Loads(content.value())) return error;
  // Loads has just recorded an identity measured after the read. This puts back the earlier one,
  // or a file swapped in between would pass for the one whose text was loaded.
  outside_.remember(outside_.base().document(), identity, MergeBase::Origin::Read);
  return std::nullopt;
}

Status NoteSet::Save() {
  QLOG_DEBUG("Save: called, dumping to JSON");
  debouncedSave_.cancel();
  if (saveRefusal_) {
    QLOG_DEBUG("Save: refused", {"reason", *saveRefusal_});
    return Error(*saveRefusal_);
  }
  const std::string path = expandedDataFile();
  // Nothing others wrote is ever written over unmerged.
  mergeOutside(true);
  if (auto error = keepUnreadableBeforeSave(path)) return error;
  dailyBackup_.beforeSave(path);
  const auto writeNotes = [this, &path](int fd) -> Status {
    FileDescriptorOutput out(fd);
    if (auto error = writeDocument(out)) {
      QLOG_DEBUG("Dumps: JSON marshal error", {"error", error->message()});
      return Error("the notes could not be encoded: " + error->message());
    }
    // Write failures do not show in writeDocument's result; the output keeps the first errno and
    // gives it up only here.
    if (const int error = out.finish()) return systemError("write", path, error);
    return std::nullopt;
  };
  GuardedWrite guard;
  // Taken after mergeOutside, which can make a newer file the base.
  guard.expected = outside_.identity();
  if (auto error = writeFileAtomically(path, writeNotes, &guard)) {
    QLOG_DEBUG("Save: error writing file", {"error", error->message()});
    // Notes that cannot be written are at stake, so this is said even without debug logging.
    std::fprintf(stderr, "quillora: %s\n",
                 info::substitute(_("could not save the notes: %1"), {error->message()}).c_str());
    return error;
  }
  // Another computer's file that landed while this one was written is merged, and the union
  // written in its turn.
  if (!guard.displaced.empty() && takeDisplaced(guard.displaced, guard.written)) return Save();
  // Taken after the write, because writeDocument has copied the windows' state into the notes by
  // then.
  outside_.remember(storedVersion(), guard.written, MergeBase::Origin::Written);
  QLOG_DEBUG("Save: file written successfully", {"path", path});
  return std::nullopt;
}

// The categories come before New, which reads default_cat to place the first note.
void NoteSet::LoadFresh() {
  Loads("{}");
  if (Categories.empty()) initializeDefaultCategories();
  New();
}

void NoteSet::initializeDefaultCategories() {
  auto text = gui::getEmbeddedDefaultCategories();
  if (!text || text.value().empty()) return;
  auto parsed = parseJson(text.value());
  if (!parsed || !parsed.value().is_array()) return;
  // All or nothing: one element that is not an object leaves the categories untouched.
  for (const auto& element : parsed.value()) {
    if (!element.is_object()) return;
  }
  // Categories is ordered by its random ids, so the first one of the array has to be remembered
  // here.
  std::string firstId;
  for (const auto& category : parsed.value()) {
    const std::string id = randomUuid();
    Categories[id] = category;
    if (firstId.empty()) firstId = id;
  }
  if (!firstId.empty()) Properties["default_cat"] = firstId;
  Save();
}

// Imports over the set. Parsing comes before HideAll, so bad text leaves the windows alone.
Status NoteSet::Merge(std::string_view text) {
  auto parsed = parseJsonObject(text);
  if (!parsed) return parsed.error();
  json& imported = parsed.value();

  HideAll();

  if (auto categories = imported.find("categories");
      categories != imported.end() && categories->is_object()) {
    for (auto& [id, category] : categories->items()) {
      if (category.is_object()) Categories[id] = std::move(category);
    }
  }

  // Index by uuid; the list keeps existing notes first, then new ones in import order.
  std::unordered_map<std::string, Note*> index;
  for (const auto& note : Notes) index.emplace(note->UUID, note.get());
  std::vector<std::unique_ptr<Note>> added;

  if (auto notes = imported.find("notes"); notes != imported.end() && notes->is_array()) {
    for (const auto& element : *notes) {
      if (!element.is_object()) continue;
      const std::string* uuid = textMember(element, "uuid");
      // The index also holds notes added earlier in this import, so a uuid listed twice makes one
      // note, which the second entry then updates. Only members present are taken: an entry with
      // just a body keeps the note's category and properties. LastModified is left as it was.
      if (uuid != nullptr && !uuid->empty() && index.count(*uuid) != 0) {
        Note* existing = index[*uuid];
        if (const auto* body = textMember(element, "body")) existing->Body = *body;
        if (auto properties = element.find("properties");
            properties != element.end() && properties->is_object()) {
          existing->Properties = *properties;
        }
        if (const auto* category = textMember(element, "cat")) existing->Category = *category;
        // An open window shows the imported text, so that the next save keeps it.
        if (existing->GUI && existing->GUI->BBody) existing->GUI->showBody();
        continue;
      }
      auto note = NewNote(&element, *this, "");
      auto previous = index.find(note->UUID);
      if (previous != index.end()) {
        std::erase_if(added, [&](const auto& n) { return n.get() == previous->second; });
      }
      index[note->UUID] = note.get();
      added.push_back(std::move(note));
    }
  }
  for (auto& note : added) Notes.push_back(std::move(note));

  ShowAll();
  return std::nullopt;
}

Note& NoteSet::New() {
  const std::string* defaultCategory = textMember(Properties, "default_cat");
  Notes.push_back(NewNote(nullptr, *this, defaultCategory ? *defaultCategory : ""));
  Note& note = *Notes.back();
  note.Show();
  if (Indicator != nullptr) Indicator->RefreshNoteListSubmenu();
  return note;
}

bool NoteSet::HasCategory(const std::string& id) const { return Categories.contains(id); }

// An empty category means default_cat; an id that is unknown, or lacks the key, goes straight to
// the built-in defaults without trying default_cat.
std::optional<json> NoteSet::GetCategoryProperty(const std::string& category,
                                                 const std::string& key) const {
  std::string id = category;
  if (id.empty()) {
    if (const auto* defaultCategory = textMember(Properties, "default_cat")) id = *defaultCategory;
  }
  if (!id.empty()) {
    const auto found = Categories.find(id);
    if (found != Categories.end() && found->contains(key)) return (*found)[key];
  }
  const json& defaults = info::categoryDefaults();
  if (defaults.contains(key)) return defaults[key];
  return std::nullopt;
}

// Compares addresses, not uuids, so a copy with the same uuid is not found.
int NoteSet::indexOf(const Note& note) const {
  for (std::size_t i = 0; i < Notes.size(); ++i) {
    if (Notes[i].get() == &note) return static_cast<int>(i);
  }
  return -1;
}

// Moved out before the erase, which would otherwise destroy it. The note and its window live until
// the caller drops the result; later notes move down one place.
std::unique_ptr<Note> NoteSet::remove(const Note& note) {
  const int index = indexOf(note);
  if (index < 0) return nullptr;
  std::unique_ptr<Note> taken = std::move(Notes[static_cast<std::size_t>(index)]);
  Notes.erase(Notes.begin() + index);
  return taken;
}

}  // namespace quillora::backend
