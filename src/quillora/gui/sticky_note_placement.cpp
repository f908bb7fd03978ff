// Placing a note window through the window extension once the shell lists it.
#include <array>

#include <glibmm/main.h>

#include "quillora/gui/sticky_note.h"
#include "quillora/info/logger.h"
#include "quillora/window_calls/window_calls.h"

namespace quillora::gui {
namespace {

// The waits before each attempt, about five and a half seconds in all: a busy shell (at login)
// maps a new window a second or more after it was shown. Each attempt may block on the shell,
// so there are few of them.
constexpr std::array<unsigned, 4> kAttemptDelaysMs = {300, 700, 1500, 3000};

}  // namespace

void StickyNote::startPlacement(IntPair position, bool updateNote) {
  cancelPlacement();
  placement_ = Placement{position, updateNote, 0};
  placementRetry_ = Glib::signal_timeout().connect(
      sigc::mem_fun(*this, &StickyNote::onPlacementRetry), kAttemptDelaysMs[0]);
}

void StickyNote::cancelPlacement() {
  placementRetry_.disconnect();
  placement_.reset();
}

bool StickyNote::onPlacementRetry() {
  placementRetry_ = sigc::connection();
  if (!placement_) return false;
  const std::size_t attempt = ++placement_->attempts;
  if (!placeIfFound(attempt == kAttemptDelaysMs.size())) {
    placementRetry_ = Glib::signal_timeout().connect(
        sigc::mem_fun(*this, &StickyNote::onPlacementRetry), kAttemptDelaysMs[attempt]);
  }
  return false;
}

bool StickyNote::placeIfFound(bool lastChance) {
  // A window hidden or deleted meanwhile is placed when it is shown again, if ever.
  if (!isVisible()) {
    cancelPlacement();
    return true;
  }
  const Placement placement = *placement_;
  if (WindowID == 0) identifyWindow(IdentifyBy::Reveal);
  const bool placed = WindowID != 0 && moveThroughExtension(placement.position);
  // Once the extension is given up, waiting longer cannot place the window.
  if (!placed && !lastChance && window_calls::IsWindowCallsAvailable()) return false;
  cancelPlacement();
  QLOG_DEBUG(placed ? "Placement: window placed" : "Placement: window not placed, shown as is",
             {"note", shortId()}, {"window_id", WindowID}, {"attempts", placement.attempts},
             {"x", placement.position[0]}, {"y", placement.position[1]});
  if (!placed) {
    WinMain->move(placement.position[0], placement.position[1]);
    // Where the compositor opened the window is no place of the note's: what the extension
    // reported before the move failed must not be saved in place of the note's own.
    LastKnownPos = placement.position;
  }
  WinMain->set_opacity(1);
  if (placement.updateNote) UpdateNote();
  return true;
}

bool StickyNote::moveThroughExtension(IntPair position) {
  if (window_calls::MoveWindow(WindowID, position[0], position[1])) return false;
  // The shell may list a window before it has placed it, and its own placement then overrides
  // an earlier move: only the place it reports afterwards tells.
  auto details = window_calls::GetWindowDetails(WindowID);
  return details.ok() && details.value() && details.value()->X == position[0] &&
         details.value()->Y == position[1];
}

}  // namespace quillora::gui
