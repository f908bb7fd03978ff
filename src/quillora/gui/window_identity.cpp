// Finding the compositor's id of a note window among the program's windows, by its title.
#include <cstdio>

#include "quillora/backend/note.h"
#include "quillora/backend/note_set.h"
#include "quillora/gui/sticky_note.h"
#include "quillora/window_calls/window_calls.h"

namespace quillora::gui {
namespace {

// The note of the set, other than `self`, whose window holds that id.
const backend::Note* holderOf(const backend::NoteSet& set, const backend::Note* self,
                              std::uint32_t id) {
  // A note without a window object is passed over. Leaving out the asking note means its own
  // earlier id never counts as taken by another.
  for (const auto& note : set.Notes) {
    if (note.get() != self && note->GUI && note->GUI->WindowID == id) return note.get();
  }
  return nullptr;
}

}  // namespace

// Takes the first unclaimed window whose title matches exactly. When the list fails, is empty or
// holds no match, WindowID keeps its earlier value, so callers test it afterwards.
void StickyNote::identifyWindow(IdentifyBy caller) {
  const std::string expected = "Dirira Divad - " + shortId();
  auto windows = window_calls::GetCurrentProcessWindows();
  if (!windows.ok() || windows.value().empty()) return;
  for (const auto& listed : windows.value()) {
    // An id held by another note is skipped before its title is fetched, so two notes don't end up
    // moving the same window.
    if (const backend::Note* holder = holderOf(*NoteSet, Note, listed.ID)) {
      if (caller == IdentifyBy::AssignWindowID) {
        std::printf(
            "[assignWindowID] Note %s: Window ID %u already assigned to note %s, skipping\n",
            shortId().c_str(), listed.ID, holder->shortId().c_str());
        std::fflush(stdout);
      }
      continue;
    }
    // The title from the details call is preferred; only AssignWindowID falls back on the listed
    // title, while other callers pass over the window.
    std::string title;
    auto details = window_calls::GetWindowDetails(listed.ID);
    if (details.ok() && details.value()) {
      title = details.value()->Title;
    } else if (caller == IdentifyBy::AssignWindowID) {
      title = listed.Title;
    } else {
      continue;
    }
    if (title == expected) {
      WindowID = listed.ID;
      return;
    }
  }
}

void StickyNote::assignWindowID() {
  if (WindowID != 0) return;
  identifyWindow(IdentifyBy::AssignWindowID);
}

}  // namespace quillora::gui
