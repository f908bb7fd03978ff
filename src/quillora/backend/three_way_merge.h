#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillora::backend {

// What a merge compares of one version of a note. The text and the picture are what a user
// wrote, so they are one digest and a difference in it is a conflict; the category, each
// placement key and the time are merged on their own and never conflict.
struct NoteVersion {
  std::string uuid;
  std::uint64_t text = 0;  // digest of the body and the picture
  std::string category;
  nlohmann::json placement = nlohmann::json::object();  // the placement keys, in one shape
  std::string lastModified;
};

// The version of a note held in memory.
NoteVersion noteVersion(const std::string& uuid, const std::string& body,
                        const std::string& category, const nlohmann::json& properties,
                        const std::string& lastModified);
// The version of a note object of a data file; members of another shape count as absent, as
// they do when the note is loaded.
NoteVersion noteVersion(const nlohmann::json& note);

// The keys of a note's properties that say where and how its window stands.
bool isPlacementKey(const std::string& key);

// One side of a merge: the versions of its notes, in its order, its categories and the set's
// properties.
struct DocumentVersion {
  std::vector<NoteVersion> notes;
  nlohmann::json categories = nlohmann::json::object();
  nlohmann::json properties = nlohmann::json::object();
};

// The version of a whole data file document (an object).
DocumentVersion documentVersion(const nlohmann::json& document);

// Whether two documents hold the same notes, categories and properties, whatever the bytes
// that wrote them.
bool sameContent(const DocumentVersion& a, const DocumentVersion& b);

// The document the program last read or wrote, and every note text it has held in this run.
// A file or a conflict copy that holds an older text of a note the program held is not news:
// that text was replaced here. Unless an outside version replaced it: a sync engine may bring
// the other side's file before the copy that keeps this side's, and then this side's text is
// news again.
class MergeBase {
 public:
  // Where a remembered document comes from: a file read (its texts not held before were
  // received), or a save (texts not held before were written here).
  enum class Origin { Read, Written };
  void remember(DocumentVersion document, Origin origin);
  // Texts that came in a file and are not the base (a sync engine's conflict copy).
  void receive(const DocumentVersion& document);
  // An outside version replaced or removed this text here.
  void overwritten(const NoteVersion& version);
  const DocumentVersion& document() const { return document_; }
  const NoteVersion* find(const std::string& uuid) const;
  // The text was held here and replaced here since.
  bool stale(const NoteVersion& version) const;
  // The text was held here, and an outside version replaced it.
  bool overwrittenHere(const NoteVersion& version) const;
  // The text first came from a file read, not from an edit here.
  bool received(const NoteVersion& version) const;

 private:
  void receive(const NoteVersion& version);
  DocumentVersion document_;
  std::unordered_map<std::string, std::size_t> index_;
  std::unordered_set<std::string> held_;
  std::unordered_set<std::string> overwritten_;
  std::unordered_set<std::string> received_;
};

enum class OutsideKind {
  DataFile,      // the data file as someone else left it
  ConflictCopy,  // a sync engine's copy of one side: adds and changes, never deletes
};

// What the program has, as the merge sees it.
struct HereDocument {
  DocumentVersion document;
  // Notes whose windows hold edits not yet saved: changed here whatever their text.
  std::unordered_set<std::string> unsavedEdits;
};

// How to turn this side into the merge of both. Note objects are in the data file's form.
struct MergePlan {
  // A note of this side takes the outside note (whose placement keys, category and time are
  // already the merged ones).
  struct Take {
    std::string uuid;
    nlohmann::json note;
  };
  // A note of this side keeps its text; these members become the merged ones.
  struct Adjust {
    std::string uuid;
    std::optional<std::string> category;
    std::optional<std::string> lastModified;
    nlohmann::json placement = nlohmann::json::object();  // keys to set; null removes
  };
  // Both sides changed the text: this side's version goes on as a new note next to it.
  struct KeepHereAs {
    std::string uuid;
    std::string newUuid;
    nlohmann::json placement = nlohmann::json::object();
  };
  // A note this side does not have; placed after the note `after` when it names one here.
  struct Add {
    nlohmann::json note;
    std::string after;
  };

  std::vector<KeepHereAs> keepHereAs;
  std::vector<Take> takes;
  std::vector<Adjust> adjusts;
  std::vector<Add> adds;
  std::vector<std::string> removes;
  nlohmann::json categories = nlohmann::json::object();
  nlohmann::json properties = nlohmann::json::object();
  // Texts of this side that the outside replaced or removed.
  std::vector<NoteVersion> overwritten;
  // This side changes at all.
  bool changesHere = false;
  // The result is not what the outside file holds: it must be written back.
  bool differsFromOutside = false;
};

// Merges `outside` (a data file document, an object) into `here`, both descended from `base`.
// The outside document is taken apart: its notes move into the plan.
MergePlan mergeThreeWays(const MergeBase& base, nlohmann::json outside, const HereDocument& here,
                         OutsideKind kind);

// Merges one level of members three ways: a member changed on one side only takes that side;
// changed on both, this side wins, except that an edit beats a deletion. `nested` merges the
// members of objects changed on both sides the same way (one level down). Without a base
// (a conflict copy), the outside can add members but not change or remove them.
nlohmann::json mergeMembers(const nlohmann::json* base, const nlohmann::json& outside,
                            const nlohmann::json& here, bool nested);

// Writes a merged placement into a note's properties: its keys replace the properties' own,
// and a key it lacks is removed.
void putPlacement(nlohmann::json& properties, const nlohmann::json& placement);

// The uuid of the new note a conflict makes of one version of a note: the same on every
// computer that makes it, so two programs that both split a note agree on the result.
std::string conflictUuid(const std::string& uuid, std::uint64_t text);

// A digest of bytes that every build of the program computes alike.
std::uint64_t digestOf(std::string_view bytes, std::uint64_t seed = 0);

}  // namespace quillora::backend
