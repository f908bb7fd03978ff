#include "quillora/backend/three_way_merge.h"

#include <glib.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "quillora/backend/property_shapes.h"
#include "quillora/backend/wall_clock.h"

namespace quillora::backend {

using nlohmann::json;

namespace {

// Where and how a note's window shows: merged key by key, apart from the text.
constexpr std::array<const char*, 6> kPlacementKeys = {"always_on_top", "hidden", "locked",
                                                       "position",      "size",   "workspace"};
constexpr std::array<const char*, 2> kPairKeys = {"position", "size"};
constexpr std::array<const char*, 3> kFlagKeys = {"always_on_top", "hidden", "locked"};
// How far a note made by a conflict stands from the note it was split from.
constexpr int kConflictOffset = 30;

std::uint64_t mixWord(std::uint64_t word) {
  word *= 0xff51afd7ed558ccdULL;
  return word ^ (word >> 33);
}

std::string hex(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4)
    text[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return text;
}

// A pair of whole numbers as the program stores one, from either shape a file may hold.
json storedPair(const json& value) {
  if (!value.is_array() || value.size() != 2) return nullptr;
  json pair = json::array();
  for (const auto& element : value) {
    if (element.is_number_integer()) {
      pair.push_back(element.get<std::int64_t>());
    } else if (element.is_number_float()) {
      const double number = element.get<double>();
      if (!std::isfinite(number) || std::abs(number) > std::numeric_limits<int>::max()) {
        return nullptr;
      }
      pair.push_back(static_cast<std::int64_t>(number));
    } else {
      return nullptr;
    }
  }
  return pair;
}

// A workspace as a window manager numbers it (0xFFFFFFFF for all of them), from either shape a
// file may hold; null for anything else.
json storedWorkspace(const json& value) {
  if (!value.is_number()) return nullptr;
  const double number = value.get<double>();
  if (!(number >= 0 && number <= 0xFFFFFFFFu) || number != std::floor(number)) return nullptr;
  return static_cast<std::int64_t>(number);
}

// A placement value as a data file holds it once read (reals), so that a window takes it as it
// takes a loaded note's.
json fileForm(const json& value) {
  if (value.is_number_integer()) return value.get<double>();
  if (!value.is_array()) return value;
  json pair = json::array();
  for (const auto& element : value) pair.push_back(element.get<double>());
  return pair;
}

json placementOf(const json& properties) {
  json placement = json::object();
  for (const char* key : kFlagKeys) placement[key] = isTrue(properties, key);
  for (const char* key : kPairKeys) {
    const auto it = properties.find(key);
    if (it == properties.end()) continue;
    json pair = storedPair(*it);
    if (!pair.is_null()) placement[key] = std::move(pair);
  }
  if (const auto it = properties.find("workspace"); it != properties.end()) {
    // One no window can take is kept as the file holds it all the same.
    json workspace = storedWorkspace(*it);
    placement["workspace"] = workspace.is_null() ? *it : std::move(workspace);
  }
  return placement;
}

std::uint64_t textDigest(const std::string& body, const json& properties) {
  std::uint64_t digest = digestOf(body, 1);
  if (!isTrue(properties, "has_image")) return digest;
  if (const std::string* image = textMember(properties, "image")) digest = digestOf(*image, digest);
  if (auto it = properties.find("image_position"); it != properties.end() && it->is_number()) {
    const double offset = it->get<double>();
    digest = digestOf(std::string_view(reinterpret_cast<const char*>(&offset), sizeof offset),
                      digest ^ 2);
  }
  return digest;
}

const json* member(const json& object, const std::string& key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Equal as values (1 and 1.0 alike); absent equals only absent.
bool sameValue(const json* a, const json* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return *a == *b;
}

bool sameVersion(const NoteVersion& a, const NoteVersion& b) {
  return a.uuid == b.uuid && a.text == b.text && a.category == b.category &&
         a.placement == b.placement && a.lastModified == b.lastModified;
}

std::string heldKey(const NoteVersion& version) { return version.uuid + ":" + hex(version.text); }

json offsetPlacement(json placement) {
  if (auto it = placement.find("position"); it != placement.end()) {
    *it = json::array({(*it)[0].get<std::int64_t>() + kConflictOffset,
                       (*it)[1].get<std::int64_t>() + kConflictOffset});
  }
  return placement;
}

void putNotePlacement(json& note, const json& placement) {
  json& properties = note["properties"];
  if (!properties.is_object()) properties = json::object();
  putPlacement(properties, placement);
}

class Merger {
 public:
  Merger(const MergeBase& base, const HereDocument& here, OutsideKind kind)
      : base_(base), here_(here), copy_(kind == OutsideKind::ConflictCopy) {
    for (const auto& version : here.document.notes) {
      hereIndex_.emplace(version.uuid, &version);
      known_.insert(version.uuid);
    }
  }

  MergePlan run(json outside) {
    json notes = json::array();
    if (auto it = outside.find("notes"); it != outside.end() && it->is_array()) {
      notes = std::move(*it);
    }
    for (const auto& object : notes) {
      if (const std::string* uuid = textMember(object, "uuid")) known_.insert(*uuid);
    }
    std::unordered_set<std::string> outsideSeen;
    std::string lastInResult;
    for (json& object : notes) {
      if (!object.is_object()) continue;
      const NoteVersion outsideVersion = noteVersion(object);
      if (outsideVersion.uuid.empty() || !outsideSeen.insert(outsideVersion.uuid).second) {
        // A second note of one uuid: kept as a note of its own unless it says the same.
        addUnlessHeld(std::move(object), outsideVersion, lastInResult);
        continue;
      }
      firstText_.emplace(outsideVersion.uuid, outsideVersion.text);
      const auto found = hereIndex_.find(outsideVersion.uuid);
      if (found == hereIndex_.end()) {
        mergeAbsentHere(std::move(object), outsideVersion, lastInResult);
      } else {
        mergeBoth(std::move(object), outsideVersion, *found->second);
        lastInResult = outsideVersion.uuid;
      }
    }
    for (const auto& version : here_.document.notes) {
      if (outsideSeen.count(version.uuid) == 0) mergeAbsentOutside(version);
    }
    mergeSetMembers(outside);
    if (copy_) plan_.differsFromOutside = plan_.changesHere;
    return std::move(plan_);
  }

 private:
  bool unsaved(const std::string& uuid) const { return here_.unsavedEdits.count(uuid) != 0; }

  // An outside version replaces or removes this side's text. Only a text written here is worth
  // remembering: one this side merely received was an update, and that is no conflict.
  void overwrite(const NoteVersion& here) {
    if (!base_.received(here)) plan_.overwritten.push_back(here);
  }

  // Which of two versions of a note is the later, the same on every computer: the time, then
  // the text's digest.
  static bool later(const NoteVersion& a, const NoteVersion& b) {
    if (a.lastModified != b.lastModified) return a.lastModified > b.lastModified;
    return a.text > b.text;
  }

  // A copy's text that this side never saw, newer than a text this side only received and
  // never edited: a later edit on the other side, taken as a change. Anything else (the same
  // second included: times count whole seconds) may have been written beside this side's
  // text, and both stay.
  bool copyDescendsFrom(const NoteVersion& copy, const NoteVersion& here) const {
    return !unsaved(here.uuid) && base_.received(here) && !base_.overwrittenHere(copy) &&
           !base_.received(copy) && copy.lastModified > here.lastModified;
  }

  // A text written here that the file replaces with one that is not the later version: the
  // file may come from a computer that never saw this text (a file put back, a sync engine
  // that kept no conflict copy), so both stay. The order is the one every computer sees alike,
  // so that two computers split alike.
  bool unconfirmedEditHere(const NoteVersion& outside, const NoteVersion& here) const {
    return !base_.received(here) && !later(outside, here);
  }

  void add(json object, const std::string& after) {
    plan_.adds.push_back({std::move(object), after});
    plan_.changesHere = true;
  }

  // A note without a uuid, or a second one of the same uuid: kept as a note of its own.
  void addUnlessHeld(json object, const NoteVersion& version, const std::string& after) {
    plan_.differsFromOutside = true;
    if (version.uuid.empty()) {
      add(std::move(object), after);
      return;
    }
    if (auto first = firstText_.find(version.uuid);
        first != firstText_.end() && first->second == version.text) {
      return;
    }
    const std::string uuid = conflictUuid(version.uuid, version.text);
    if (!known_.insert(uuid).second) return;
    object["uuid"] = uuid;
    add(std::move(object), after);
  }

  void mergeAbsentHere(json object, const NoteVersion& outside, std::string& lastInResult) {
    const NoteVersion* base = base_.find(outside.uuid);
    bool wanted = false;
    if (base_.stale(outside)) {
      wanted = false;  // a text this side had and deleted since
    } else if (copy_) {
      wanted = true;
    } else if (base == nullptr) {
      wanted = true;  // added outside
    } else {
      // Deleted here: an edit outside beats the deletion.
      wanted = outside.text != base->text || outside.category != base->category;
    }
    if (!wanted) {
      plan_.differsFromOutside = true;
      return;
    }
    add(std::move(object), lastInResult);
    lastInResult = outside.uuid;
  }

  void mergeAbsentOutside(const NoteVersion& here) {
    const NoteVersion* base = base_.find(here.uuid);
    const bool changedHere = base == nullptr || unsaved(here.uuid) || here.text != base->text ||
                             here.category != base->category;
    if (copy_ || changedHere) {
      plan_.differsFromOutside = true;
      return;
    }
    plan_.removes.push_back(here.uuid);
    overwrite(here);
    plan_.changesHere = true;
  }

  void mergeBoth(json object, const NoteVersion& outside, const NoteVersion& here) {
    if (sameVersion(outside, here) && !unsaved(here.uuid)) return;  // most notes, most times
    const NoteVersion* base = copy_ ? nullptr : base_.find(here.uuid);
    const bool outsideLater = later(outside, here);
    // A text this side had and replaced since comes back only as the later version: a revert
    // made on the other computer, not a file from before this side's edit. The order is the
    // one every computer sees alike, or two would each call the other's text the echo.
    const bool echo = base_.stale(outside) && !later(outside, here);
    const bool textChangedOutside = !echo && (base == nullptr || outside.text != base->text);
    const bool textChangedHere = copy_ ? !copyDescendsFrom(outside, here)
                                       : base == nullptr || unsaved(here.uuid) ||
                                             here.text != base->text ||
                                             unconfirmedEditHere(outside, here);
    if (outside.text != here.text && textChangedOutside && textChangedHere) {
      split(std::move(object), outside, here, outsideLater && !unsaved(here.uuid));
      return;
    }
    const bool textFromOutside =
        outside.text != here.text && textChangedOutside && !textChangedHere;
    const std::string category = mergedCategory(base, outside, here, outsideLater);
    const json placement =
        copy_ ? here.placement : mergedPlacement(base, outside, here, outsideLater);
    const std::string time = std::max(outside.lastModified, here.lastModified);

    if (outside.text != here.text && !textFromOutside) plan_.differsFromOutside = true;
    if (category != outside.category || placement != outside.placement ||
        time != outside.lastModified) {
      plan_.differsFromOutside = true;
    }
    if (textFromOutside) {
      overwrite(here);
      object["cat"] = category;
      object["last_modified"] = time;
      putNotePlacement(object, placement);
      plan_.takes.push_back({here.uuid, std::move(object)});
      plan_.changesHere = true;
      return;
    }
    MergePlan::Adjust adjust{here.uuid, std::nullopt, std::nullopt, json::object()};
    if (category != here.category) adjust.category = category;
    if (time != here.lastModified) adjust.lastModified = time;
    for (const char* key : kPlacementKeys) {
      const json* merged = member(placement, key);
      if (!sameValue(merged, member(here.placement, key))) {
        adjust.placement[key] = merged != nullptr ? fileForm(*merged) : json();
      }
    }
    if (adjust.category || adjust.lastModified || !adjust.placement.empty()) {
      plan_.adjusts.push_back(std::move(adjust));
      plan_.changesHere = true;
    }
  }

  // Both sides wrote a different text: both stay. The later keeps the note; a window with
  // edits not yet saved always keeps its own, so nothing is replaced under the cursor.
  void split(json object, const NoteVersion& outside, const NoteVersion& here, bool outsideKeeps) {
    plan_.differsFromOutside = true;
    if (outsideKeeps) {
      const std::string newUuid = conflictUuid(here.uuid, here.text);
      if (known_.insert(newUuid).second) {
        plan_.keepHereAs.push_back({here.uuid, newUuid, offsetPlacement(here.placement)});
      } else {
        overwrite(here);
      }
      plan_.takes.push_back({here.uuid, std::move(object)});
      plan_.changesHere = true;
      return;
    }
    const std::string newUuid = conflictUuid(outside.uuid, outside.text);
    if (!known_.insert(newUuid).second) return;
    object["uuid"] = newUuid;
    putNotePlacement(object, offsetPlacement(outside.placement));
    add(std::move(object), here.uuid);
  }

  std::string mergedCategory(const NoteVersion* base, const NoteVersion& outside,
                             const NoteVersion& here, bool outsideLater) const {
    if (outside.category == here.category) return here.category;
    if (copy_) return here.category;
    if (base != nullptr && outside.category == base->category) return here.category;
    if (base != nullptr && here.category == base->category) return outside.category;
    return outsideLater ? outside.category : here.category;
  }

  static json mergedPlacement(const NoteVersion* base, const NoteVersion& outside,
                              const NoteVersion& here, bool outsideLater) {
    json placement = json::object();
    for (const char* key : kPlacementKeys) {
      const json* o = member(outside.placement, key);
      const json* h = member(here.placement, key);
      const json* b = base != nullptr ? member(base->placement, key) : nullptr;
      const json* chosen = h;
      if (!sameValue(o, h)) {
        if (base != nullptr && sameValue(o, b)) {
          chosen = h;
        } else if (base != nullptr && sameValue(h, b)) {
          chosen = o;
        } else {
          chosen = outsideLater ? o : h;
        }
      }
      if (chosen != nullptr) placement[key] = *chosen;
    }
    return placement;
  }

  void mergeSetMembers(json& outside) {
    outside.erase("notes");  // taken apart already
    DocumentVersion outsideSet = documentVersion(outside);
    const DocumentVersion& hereSet = here_.document;
    const DocumentVersion& baseSet = base_.document();
    // A member the file lacks (or holds in another shape) is one it did not change, as it is
    // when the file is loaded.
    if (!member(outside, "categories") || !member(outside, "categories")->is_object()) {
      outsideSet.categories = copy_ ? hereSet.categories : baseSet.categories;
    }
    if (!member(outside, "properties") || !member(outside, "properties")->is_object()) {
      outsideSet.properties = copy_ ? hereSet.properties : baseSet.properties;
    }
    plan_.categories = mergeMembers(copy_ ? nullptr : &baseSet.categories, outsideSet.categories,
                                    hereSet.categories, true);
    plan_.properties = mergeMembers(copy_ ? nullptr : &baseSet.properties, outsideSet.properties,
                                    hereSet.properties, false);
    if (!sameValue(&plan_.categories, &hereSet.categories) ||
        !sameValue(&plan_.properties, &hereSet.properties)) {
      plan_.changesHere = true;
    }
    if (!sameValue(&plan_.categories, &outsideSet.categories) ||
        !sameValue(&plan_.properties, &outsideSet.properties)) {
      plan_.differsFromOutside = true;
    }
  }

  const MergeBase& base_;
  const HereDocument& here_;
  const bool copy_;
  std::unordered_map<std::string, const NoteVersion*> hereIndex_;
  // Every uuid on either side, and every one this merge gives out.
  std::unordered_set<std::string> known_;
  // The text of the first outside note of each uuid.
  std::unordered_map<std::string, std::uint64_t> firstText_;
  MergePlan plan_;
};

}  // namespace

std::uint64_t digestOf(std::string_view bytes, std::uint64_t seed) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
  std::uint64_t digest = seed ^ (bytes.size() * kMultiplier);
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    digest = (digest ^ mixWord(word)) * kMultiplier;
    digest ^= digest >> 29;
  }
  std::uint64_t tail = 0;
  for (std::size_t i = 0; at + i < bytes.size(); ++i) {
    tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  digest = (digest ^ mixWord(tail)) * kMultiplier;
  return mixWord(digest ^ (digest >> 31));
}

bool isPlacementKey(const std::string& key) {
  for (const char* placementKey : kPlacementKeys) {
    if (key == placementKey) return true;
  }
  return false;
}

NoteVersion noteVersion(const std::string& uuid, const std::string& body,
                        const std::string& category, const json& properties,
                        const std::string& lastModified) {
  return NoteVersion{uuid, textDigest(body, properties), category, placementOf(properties),
                     lastModified};
}

NoteVersion noteVersion(const json& note) {
  static const json kNoProperties = json::object();
  const std::string* uuid = textMember(note, "uuid");
  const std::string* body = textMember(note, "body");
  const std::string* category = textMember(note, "cat");
  const json* properties = member(note, "properties");
  std::string time;
  if (const std::string* modified = textMember(note, "last_modified")) {
    if (auto parsed = WallClock::parse(*modified)) time = parsed->format();
  }
  return noteVersion(uuid != nullptr ? *uuid : std::string(), body != nullptr ? *body : "",
                     category != nullptr ? *category : "",
                     properties != nullptr && properties->is_object() ? *properties : kNoProperties,
                     time);
}

DocumentVersion documentVersion(const json& document) {
  DocumentVersion version;
  if (const json* notes = member(document, "notes"); notes != nullptr && notes->is_array()) {
    for (const auto& note : *notes) {
      if (note.is_object()) version.notes.push_back(noteVersion(note));
    }
  }
  if (const json* categories = member(document, "categories");
      categories != nullptr && categories->is_object()) {
    for (const auto& [id, category] : categories->items()) {
      if (category.is_object()) version.categories[id] = category;
    }
  }
  if (const json* properties = member(document, "properties");
      properties != nullptr && properties->is_object()) {
    version.properties = *properties;
  }
  return version;
}

bool sameContent(const DocumentVersion& a, const DocumentVersion& b) {
  if (a.notes.size() != b.notes.size()) return false;
  for (std::size_t i = 0; i < a.notes.size(); ++i) {
    if (!sameVersion(a.notes[i], b.notes[i])) return false;
  }
  return sameValue(&a.categories, &b.categories) && sameValue(&a.properties, &b.properties);
}

void MergeBase::remember(DocumentVersion document, Origin origin) {
  document_ = std::move(document);
  index_.clear();
  for (std::size_t i = 0; i < document_.notes.size(); ++i) {
    index_.emplace(document_.notes[i].uuid, i);
    if (origin == Origin::Read) {
      receive(document_.notes[i]);
    } else {
      held_.insert(heldKey(document_.notes[i]));
    }
  }
}

void MergeBase::receive(const DocumentVersion& document) {
  for (const auto& note : document.notes) receive(note);
}

void MergeBase::receive(const NoteVersion& version) {
  // A text first held from a save was written here, and stays so when it comes back in a file
  // the other side wrote: an echo of one's own edit is no update received.
  std::string key = heldKey(version);
  if (held_.insert(key).second) received_.insert(std::move(key));
}

const NoteVersion* MergeBase::find(const std::string& uuid) const {
  const auto it = index_.find(uuid);
  return it == index_.end() ? nullptr : &document_.notes[it->second];
}

void MergeBase::overwritten(const NoteVersion& version) { overwritten_.insert(heldKey(version)); }

bool MergeBase::overwrittenHere(const NoteVersion& version) const {
  return overwritten_.count(heldKey(version)) != 0;
}

bool MergeBase::received(const NoteVersion& version) const {
  return received_.count(heldKey(version)) != 0;
}

bool MergeBase::stale(const NoteVersion& version) const {
  const std::string key = heldKey(version);
  return held_.count(key) != 0 && overwritten_.count(key) == 0;
}

MergePlan mergeThreeWays(const MergeBase& base, json outside, const HereDocument& here,
                         OutsideKind kind) {
  return Merger(base, here, kind).run(std::move(outside));
}

json mergeMembers(const json* base, const json& outside, const json& here, bool nested) {
  json result = json::object();
  const auto mergeKey = [&](const std::string& key) {
    const json* o = member(outside, key);
    const json* h = member(here, key);
    const json* b = base != nullptr ? member(*base, key) : nullptr;
    const json* chosen = nullptr;
    if (sameValue(o, h)) {
      chosen = h;
    } else if (base != nullptr && sameValue(o, b)) {
      chosen = h;  // changed here only (a deletion included)
    } else if (base != nullptr && sameValue(h, b)) {
      chosen = o;  // changed outside only
    } else if (h == nullptr || o == nullptr) {
      chosen = h != nullptr ? h : o;  // an edit beats a deletion; without a base, an addition
    } else if (nested && o->is_object() && h->is_object()) {
      static const json kEmpty = json::object();
      result[key] = mergeMembers(b != nullptr && b->is_object() ? b : &kEmpty, *o, *h, false);
      return;
    } else {
      chosen = h;
    }
    if (chosen != nullptr) result[key] = *chosen;
  };
  if (outside.is_object()) {
    for (const auto& item : outside.items()) mergeKey(item.key());
  }
  if (here.is_object()) {
    for (const auto& item : here.items()) {
      if (member(outside, item.key()) == nullptr) mergeKey(item.key());
    }
  }
  return result;
}

void putPlacement(json& properties, const json& placement) {
  for (const char* key : kPlacementKeys) {
    if (auto it = placement.find(key); it != placement.end() && !it->is_null()) {
      properties[key] = fileForm(*it);
    } else {
      properties.erase(key);
    }
  }
}

std::string conflictUuid(const std::string& uuid, std::uint64_t text) {
  const std::string name = "quillora conflict " + uuid + " " + hex(text);
  std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(g_checksum_new(G_CHECKSUM_SHA1),
                                                                  g_checksum_free);
  g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(name.data()),
                    static_cast<gssize>(name.size()));
  std::array<guint8, 20> bytes{};
  gsize length = bytes.size();
  g_checksum_get_digest(checksum.get(), bytes.data(), &length);
  bytes[6] = static_cast<guint8>((bytes[6] & 0x0f) | 0x50);  // name-based
  bytes[8] = static_cast<guint8>((bytes[8] & 0x3f) | 0x80);  // RFC variant
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text16;
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text16 += '-';
    text16 += kDigits[bytes[i] >> 4];
    text16 += kDigits[bytes[i] & 15];
  }
  return text16;
}

}  // namespace quillora::backend
