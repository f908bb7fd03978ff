#include "quillora/backend/outside_changes.h"

#include "quillora/backend/json_reader.h"

namespace quillora::backend {

OutsideChanges::Check OutsideChanges::check(const std::string& path) {
  Check result;
  const std::optional<FileIdentity> identity = identityOf(path);
  // The file as the program left it needs no reading; nor does one that is not there.
  if (!identity || identity == identity_) return result;
  auto content = readWholeFile(path);
  if (!content) {
    if (content.error().is(Error::Kind::NotFound)) return result;
    result.outcome = Outcome::Unreadable;
    result.problem = content.error().message();
    return result;
  }
  auto parsed = parseJsonObject(content.value());
  if (!parsed) {
    result.outcome = Outcome::Unreadable;
    result.problem = parsed.error().message();
    return result;
  }
  // A file without a list of notes is no file of notes: never read as "every note deleted".
  const auto notes = parsed.value().find("notes");
  if (notes == parsed.value().end() || !notes->is_array()) {
    result.outcome = Outcome::Unreadable;
    result.problem = "it holds no list of notes";
    return result;
  }
  // Another identity with the same content (the program's own write seen after a rename
  // changed its times, or a sync engine writing back what it got) is no change either.
  DocumentVersion version = documentVersion(parsed.value());
  if (sameContent(version, base_.document())) {
    identity_ = identity;
    return result;
  }
  result.outcome = Outcome::Changed;
  result.document = std::move(parsed.value());
  result.version = std::move(version);
  result.identity = identity;
  return result;
}

void OutsideChanges::remember(DocumentVersion document, std::optional<FileIdentity> identity,
                              MergeBase::Origin origin) {
  base_.remember(std::move(document), origin);
  identity_ = identity;
}

}  // namespace quillora::backend
