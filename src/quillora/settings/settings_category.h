#pragma once

#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/colorbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/fontbutton.h>
#include <nlohmann/json.hpp>

#include "quillora/gui/colours.h"

namespace quillora::backend {
class NoteSet;
}

namespace quillora::settings {

class SettingsDialog;

// One category's row of the Settings dialog: its name, background and text colours, font, and
// the buttons that make it the default or delete it. The row owns its widgets; they leave the
// grid with it.
class SettingsCategory {
 public:
  // NewSettingsCategory: makes the row of `category` and places it, shown, in grid row `row`.
  // Stored colours that cannot be shown are repaired in the category.
  SettingsCategory(settings::SettingsDialog& dialog, std::string category, int row);
  SettingsCategory(const SettingsCategory&) = delete;
  SettingsCategory& operator=(const SettingsCategory&) = delete;
  ~SettingsCategory();

  settings::SettingsDialog* SettingsDialog;
  backend::NoteSet* NoteSet;
  std::string Cat;
  std::unique_ptr<Gtk::Entry> EName;
  std::unique_ptr<Gtk::ColorButton> CbBG;
  std::unique_ptr<Gtk::ColorButton> CbText;
  std::unique_ptr<Gtk::FontButton> FbFont;
  std::unique_ptr<Gtk::Button> BtnMakeDefault;
  std::unique_ptr<Gtk::Button> BtnDelete;
  int RowIndex;

  void OnENameChanged();
  void OnUpdateBG();
  void OnUpdateTextColor();
  void OnUpdateFont();
  void OnMakeDefault();
  void OnDeleteCat();

  // Takes the row's widgets out of the grid.
  void detach();

 private:
  // The category's dictionary, made when it is missing (another dialog may have deleted it).
  nlohmann::json& category();
  void makeWidgets();
  void showStoredBackground();
  void showStoredTextColour();
  // Stores a picked colour, saves, and restyles every note window.
  void storeColour(const char* key, const gui::Triple& colour);
  // Names every control after the category, so a screen reader tells the rows apart.
  void nameAccessibly();

  std::unique_ptr<Gtk::Box> actionBox_;
};

}  // namespace quillora::settings
