#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gdkmm/pixbuf.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/image.h>
#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textbuffer.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>
#include <sigc++/trackable.h>
#include <nlohmann/json.hpp>

#include "quillora/gui/screen_fit.h"

namespace quillora::backend {
class Note;
class NoteSet;
}  // namespace quillora::backend

namespace quillora::gui {

class TextHistory;
class LongRunWrapping;

// The window of one note: a row of buttons, the note's text, a drag area and a resize grip.
// Deferred work is bound to this object (sigc::trackable), so it does nothing once the window
// is gone.
class StickyNote : public sigc::trackable {
 public:
  // NewStickyNote: builds and shows the window of `note`; WinMain stays empty when the
  // interface could not be built.
  static std::unique_ptr<StickyNote> create(backend::Note& note);
  StickyNote(const StickyNote&) = delete;
  StickyNote& operator=(const StickyNote&) = delete;
  ~StickyNote();

  std::string Path;
  backend::Note* Note;
  backend::NoteSet* NoteSet;
  bool Locked = false;
  Glib::RefPtr<Gtk::Builder> Builder;
  std::unique_ptr<Gtk::Window> WinMain;
  Gtk::TextView* TxtNote = nullptr;
  // Around TxtNote once its text is taller than the note (or about to be); none before.
  Gtk::ScrolledWindow* SwNote = nullptr;
  Glib::RefPtr<Gtk::TextBuffer> BBody;
  Gtk::Button* BAdd = nullptr;
  Gtk::Button* BClose = nullptr;
  Gtk::Button* BLock = nullptr;
  Gtk::Button* BMenu = nullptr;
  Gtk::Image* ImgAdd = nullptr;
  Gtk::Image* ImgClose = nullptr;
  Gtk::Image* ImgLock = nullptr;
  Gtk::Image* ImgUnlock = nullptr;
  Gtk::Image* ImgResizeR = nullptr;
  Gtk::Image* ImgMenu = nullptr;
  Gtk::EventBox* EResizeR = nullptr;
  Gtk::EventBox* MoveBox1 = nullptr;
  Gtk::EventBox* MoveBox2 = nullptr;
  std::unique_ptr<Gtk::Menu> Menu;
  Gtk::HeaderBar* HeaderBar = nullptr;
  IntPair LastKnownPos = {0, 0};
  IntPair LastKnownSize = {0, 0};
  Glib::RefPtr<Gtk::CssProvider> CSSProvider;
  bool menuHideConnected = false;
  std::uint32_t WindowID = 0;
  Glib::RefPtr<Gtk::TextMark> imageMark;

  std::string shortId() const;

  // Construction.
  void buildNote();
  void loadIconsFromEmbedded(Gtk::Image* menuImage);
  void ReloadIcons() { loadIconsFromEmbedded(ImgMenu); }
  void assignWindowID();

  // Geometry, state and saving.
  void Show();
  void Hide();
  void UpdateNote();
  nlohmann::json Properties();
  void SetLockedState(bool locked);
  // Raises the window with the keyboard focus, as asked by the event being handled.
  void takeFocus();
  bool isVisible() const;
  // LastKnownPos and LastKnownSize from the Window Calls extension; false when it had nothing.
  bool takeGeometryFromExtension();
  // The same from GTK: a position of (0, 0) and sizes below 2 pixels are not taken.
  void takeGeometryFromGtk();
  // The window's position when GTK knows it as a place on the screen.
  std::optional<IntPair> screenPositionFromGtk() const;

  // Puts the note's body (and its picture) into the text again, replacing what it shows.
  void showBody();
  // The text holds edits not yet copied into the note.
  bool hasUnsavedEdits() const { return textChanged_; }

  // Pictures.
  void restoreImage();
  void clearImageProperties();
  // Whether GTK's own paste of the clipboard's text is to follow: false once the paste is done
  // here (a picture put in, the text beside a picture), or when the window went while the paste
  // waited for the clipboard.
  bool onPasteClipboard();
  void onDeleteRange(const Gtk::TextBuffer::iterator& start, const Gtk::TextBuffer::iterator& end);

  // Undo and redo of the note's own edits; a locked note takes neither.
  void Undo();
  void Redo();

  // Context menu: built when first needed (opened, or refreshed by a change of categories).
  void PopulateMenu();
  void setCategory(const std::string& category);

  // Appearance.
  void LoadCSS();
  void UpdateFont();

 private:
  explicit StickyNote(backend::Note& note);

  // Every text that reaches the window from the note comes through here.
  void putBodyInText();

  // Construction steps.
  bool loadInterface();
  void lookUpWidgets();
  void connectHandlers();
  void makeHeaderBarLayout();
  IntPair applyInitialGeometry();
  void keepCursorInView();
  // The scroller comes when the text no longer fits: at once for a text that plainly will not,
  // else at the first allocation that leaves the text taller than its place.
  void scrollWhenTaller();
  void scrollIfTaller();
  bool waitsForComposedText() const;
  void putTextInScroller();
  sigc::connection scrollerPending_;
  // An input method is composing text in the note.
  bool composing_ = false;
  // The widgets that wear the note's style sheet.
  std::vector<Gtk::Widget*> styledWidgets() const;
  void scheduleReveal(IntPair position);
  void classAttempt(int attempt);
  void revealIdle(IntPair position);
  void applyKeepAbove(const char* record);
  // The window manager's workspace of the window, kept in the note and given back at each show.
  void followWorkspace();
  void restoreWorkspace();
  std::optional<guint32> storedWorkspace() const;
  // The request for the workspace waiting for the window's map; a newer one replaces it.
  sigc::connection workspaceAtMap_;
  // The stored workspace was asked for, or could not be (no window manager yet), and the
  // manager has not said so since: a workspace it gives the window meanwhile is not the user's.
  bool workspaceUnconfirmed_ = false;
  void askForWorkspace(guint32 desktop);

  // Window identification by title; see the callers for their differences.
  enum class IdentifyBy { AssignWindowID, Reveal };
  void identifyWindow(IdentifyBy caller);

  // Reading the window's geometry from the window system.
  void refreshGeometryFromWindow();
  // Sizes the window to `size` (when none is given, its own size) within the work area of the
  // monitor at `position`, header bar included, and gives the position it is shown at there; a
  // LastKnownPos that was `position` follows, and LastKnownSize is the size set.
  IntPair fitOnScreen(IntPair position, std::optional<IntPair> size);
  std::vector<ScreenArea> workAreas() const;
  // What the window system shows beyond the size GTK sets and reports: the header bar.
  IntPair frameSize() const;
  // The least size GTK gives the note (its controls), header bar and shadow left out.
  IntPair smallestSize() const;

  // Placing a window through the extension. The shell lists a new window only once it has
  // mapped it, which may be seconds after it was shown: until it is found (at a configure event
  // or at one of a few spaced attempts) the window stays transparent at its stored place; after
  // the last attempt it is made opaque wherever the shell put it.
  struct Placement {
    IntPair position;
    bool updateNote = false;  // a re-show copies the placed geometry into the note
    std::size_t attempts = 0;
  };
  std::optional<Placement> placement_;
  sigc::connection placementRetry_;
  void startPlacement(IntPair position, bool updateNote);
  void cancelPlacement();
  bool onPlacementRetry();
  // False while the window is still to be found and `lastChance` is false.
  bool placeIfFound(bool lastChance);
  // Moves the window through the extension; true once the shell reports it there.
  bool moveThroughExtension(IntPair position);

  // The delayed restore after a re-show without the extension.
  void restoreX11(IntPair position);

  // The picture keys: UpdateNote's part and the snapshot's part.
  void updatePictureState();
  void addPictureProperties(nlohmann::json& properties) const;

  // Handlers.
  void onPopupMenu();
  void onMenuHidden();
  // After the menu has gone: the button no longer looks pressed and the focus is the note's.
  void releaseMenuButton();
  void onAlwaysOnTopToggled(Gtk::CheckMenuItem* item);
  // The stored "always_on_top" of any shape, made a boolean in the note.
  bool storedAlwaysOnTop();
  void onAdd();
  void onDelete();
  void onLockClicked();
  bool onMove(GdkEventButton* event);
  bool onResize(GdkEventButton* event);
  bool onFocusOut(GdkEventFocus* event);
  bool onConfigure(GdkEventConfigure* event);
  bool onWindowDelete(GdkEventAny* event);
  // A move or resize is saved shortly after the last one, together with every other window's.
  void scheduleDebouncedSave();

  // A move or resize drag was started and its button may still be held. The focus loss that
  // the drag's own grab causes is not the user leaving the note: that save waits for the focus
  // to come back when the drag ends, and joins the drag's own debounced write. The drag ends
  // with the button's release, whatever the focus does.
  bool dragStarted_ = false;
  bool saveWhenFocusReturns_ = false;
  bool dragInProgress();
  bool onFocusIn(GdkEventFocus* event);

  // The text changed since it was loaded from or copied into the note: only then does a focus
  // loss save at once, and only then is the text copied out again (for a large note the dear
  // part of a save).
  bool textChanged_ = false;

  // Removes the note from its set and lets the window go once control is back in the main loop.
  void deleteNoteAndWindow();

  // The note holds a picture (a flag without picture data is cleared).
  bool holdsPicture();
  // Puts `text` in at the cursor, over the selection, as a paste of plain text does.
  void pasteText(const std::string& text);
  // The picture in the text that the note's keys describe, and a mark just before it that
  // typing around it cannot move away: a deletion forgets the picture only when it takes this
  // very character.
  Glib::RefPtr<Gdk::Pixbuf> shownPicture_;
  Glib::RefPtr<Gtk::TextMark> pictureAnchor_;
  void anchorPicture(const Gtk::TextBuffer::iterator& at, const Glib::RefPtr<Gdk::Pixbuf>& picture);
  void dropPictureMark();
  // The offset of the shown picture, when it is still where its anchor says.
  std::optional<int> shownPictureOffset() const;
  // Another place in the text that shows the same picture, outside [from, to): a drag that
  // moves the picture puts its copy in before it deletes the original.
  std::optional<Gtk::TextBuffer::iterator> copyOfShownPicture(int from, int to) const;
  // The picture a deletion took a moment ago, with its keys: a cut pasted back into the same
  // note brings the same picture, which is then the note's picture again.
  Glib::RefPtr<Gdk::Pixbuf> forgottenPicture_;
  nlohmann::json forgottenKeys_;
  void adoptPastedBack(const Gtk::TextBuffer::iterator& after,
                       const Glib::RefPtr<Gdk::Pixbuf>& picture);
  // A paste refused: the message in a modal error dialog over the note.
  void showPictureError(const char* message);
  // Expires with the window: a handler that waited in a nested loop checks it before going on.
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
  // A paste is waiting for the clipboard: another one meanwhile would bring a second picture.
  bool pasteWaiting_ = false;
  // The text's edit history; BBody is its buffer.
  std::unique_ptr<TextHistory> history_;
  std::unique_ptr<LongRunWrapping> longRunWrapping_;
  bool onTextKeyPress(GdkEventKey* event);
  // Set when a deletion took the picture: the history is forgotten once the deletion is done.
  bool forgetHistoryAfterErase_ = false;
  void watchPicturesForHistory();
  // The deletion watch, held back while the whole text is replaced from the note.
  sigc::connection deleteRangeWatch_;
};

}  // namespace quillora::gui
