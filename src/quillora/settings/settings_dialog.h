#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/builder.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <sigc++/trackable.h>

#include "quillora/settings/settings_category.h"

namespace quillora::backend {
class NoteSet;
}
namespace quillora::gui {
class StickyNote;
}

namespace quillora::settings {

// The Settings dialog: the category editor and the icon set of the note buttons. Every edit
// reaches every open note window at once; there is no Cancel. Several may be open at once; they
// do not update one another.
class SettingsDialog : public sigc::trackable {
 public:
  // Told once, when the dialog has answered (OK or closed): the owner lets it go, not before
  // the main loop's next idle moment.
  using ClosedHandler = std::function<void(SettingsDialog&)>;

  SettingsDialog(backend::NoteSet& noteSet, ClosedHandler onClosed);
  SettingsDialog(const SettingsDialog&) = delete;
  SettingsDialog& operator=(const SettingsDialog&) = delete;
  ~SettingsDialog();

  backend::NoteSet* NoteSet;
  std::map<std::string, std::unique_ptr<SettingsCategory>> Categories;  // rows by category id
  Glib::RefPtr<Gtk::Builder> Builder;
  std::unique_ptr<Gtk::Dialog> WSettings;
  Gtk::Grid* GridCategories = nullptr;
  Gtk::Label* LabelDefaultCategory = nullptr;
  Gtk::ComboBox* CbIconSet = nullptr;
  Glib::RefPtr<Gtk::ListStore> IconSetListStore;
  Gtk::Grid* GridIconPreview = nullptr;

  // Categories page.
  void OnNewCategory();
  void DeleteCategory(const std::string& category);
  void RebuildCategoryGrid();
  void UpdateDefaultCategoryLabel();

  // Icons page.
  void setupIconSetSelection();
  void OnIconSetChanged();
  void updateIconPreview();

  // Runs `action` on the window of every note that has one, in the notes' order.
  void forEachNoteWindow(const std::function<void(gui::StickyNote&)>& action) const;

  // Answered already: its rows are no longer to be used.
  bool isClosed() const { return closed_; }

  // Expires when the dialog goes: code that waited in a nested loop checks it before going on.
  std::weak_ptr<const bool> aliveToken() const { return alive_; }

  // Builds the interface and the rows and shows the dialog; false when the interface could not
  // be built (the reason is printed).
  bool open();

 private:
  struct IconSetColumns : Gtk::TreeModel::ColumnRecord {
    IconSetColumns() { add(name); }
    Gtk::TreeModelColumn<Glib::ustring> name;
  };

  void makeRowsInOrder();
  // Takes rows out of the grid at once; they are destroyed once the handler that asked for it
  // (maybe one of their own buttons') has returned.
  void retireRows(std::vector<std::unique_ptr<SettingsCategory>> rows);
  void clearRetiredRows();
  void onResponse(int response);

  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
  ClosedHandler onClosed_;
  bool closed_ = false;
  IconSetColumns iconSetColumns_;
  std::vector<std::unique_ptr<SettingsCategory>> retired_;
};

// NewSettingsDialog: builds and shows the Settings dialog for the note set and returns at once;
// empty when its interface could not be built.
std::unique_ptr<SettingsDialog> NewSettingsDialog(backend::NoteSet& noteSet,
                                                  SettingsDialog::ClosedHandler onClosed);

}  // namespace quillora::settings
