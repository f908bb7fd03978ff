// The Icons page of the Settings dialog: the icon set of the note buttons and its preview.
#include <sys/stat.h>

#include <algorithm>
#include <array>

#include <gtkmm/box.h>
#include <gtkmm/image.h>

#include "quillora/backend/data_file.h"
#include "quillora/backend/note_set.h"
#include "quillora/backend/path_rules.h"
#include "quillora/backend/property_shapes.h"
#include "quillora/gui/accessible_name.h"
#include "quillora/gui/base_path.h"
#include "quillora/gui/builder_utils.h"
#include "quillora/gui/container_utils.h"
#include "quillora/gui/icon_rendering.h"
#include "quillora/gui/resource_lookup.h"
#include "quillora/gui/scaled_picture.h"
#include "quillora/gui/sticky_note.h"
#include "quillora/info/translation.h"
#include "quillora/settings/icon_sets.h"
#include "quillora/settings/settings_dialog.h"

namespace quillora::settings {
namespace {

constexpr int kPreviewSize = 32;
constexpr int kCaptionWidth = 80;
constexpr std::array<std::pair<const char*, const char*>, 6> kPreviewIcons = {
    {{"add", N_("Add")},
     {"close", N_("Close")},
     {"lock", N_("Lock")},
     {"unlock", N_("Unlock")},
     {"menu", N_("Menu")},
     {"resizer", N_("Resizer")}}};

bool fileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// An icon of a set as the preview shows it on a screen of that scale: from the icon folder on
// disk, else built in; empty when neither has it.
Glib::RefPtr<Gdk::Pixbuf> previewPicture(const std::string& set, const std::string& icon,
                                         int scale) {
  const std::string onDisk =
      backend::joinPath(gui::getBasePath(), "assets/Icons/" + set + "/" + icon + ".svg");
  Expected<std::string> bytes = Error("no icon " + icon + " in " + set);
  if (fileExists(onDisk)) {
    bytes = backend::readWholeFile(onDisk);
  } else if (const gui::ResourceGetter* getter = gui::resourceGetter()) {
    bytes = getter->GetEmbeddedIcon(set + "/" + icon + ".svg");
  }
  if (!bytes) return {};
  return gui::renderIcon(bytes.value(), kPreviewSize, scale);
}

}  // namespace

void SettingsDialog::setupIconSetSelection() {
  auto combo = gui::getObject<Gtk::ComboBox>(Builder, "cbIconSet");
  if (!combo) return;
  CbIconSet = combo.value();
  std::vector<std::string> names = discoverIconSets();
  if (names.empty()) names.push_back("default");

  IconSetListStore = Gtk::ListStore::create(iconSetColumns_);
  CbIconSet->set_model(IconSetListStore);
  CbIconSet->pack_start(iconSetColumns_.name, true);
  for (const std::string& name : names) (*IconSetListStore->append())[iconSetColumns_.name] = name;
  gui::setAccessibleName(*CbIconSet, _("Icon set"));

  const std::string* stored = backend::textMember(NoteSet->Properties, "icon_set");
  const bool known = stored != nullptr && !stored->empty() &&
                     std::find(names.begin(), names.end(), *stored) != names.end();
  const std::string current = known ? *stored : "default";
  const auto active = std::find(names.begin(), names.end(), current);
  if (active != names.end()) CbIconSet->set_active(static_cast<int>(active - names.begin()));
  // Connected only now, so that choosing the current set above is not taken for a change.
  CbIconSet->signal_changed().connect(sigc::mem_fun(*this, &SettingsDialog::OnIconSetChanged));
  // Moved to a screen of another scale, the dialog draws the preview afresh for it.
  WSettings->property_scale_factor().signal_changed().connect(
      sigc::mem_fun(*this, &SettingsDialog::updateIconPreview));
}

void SettingsDialog::OnIconSetChanged() {
  const auto active = CbIconSet->get_active();
  if (!active) return;
  const Glib::ustring name = (*active)[iconSetColumns_.name];
  if (name.empty()) return;
  // The property is set before the windows reload, so getIconSet already answers with the new
  // choice while they do.
  NoteSet->Properties["icon_set"] = name.raw();
  NoteSet->Save();
  forEachNoteWindow([](gui::StickyNote& window) { window.ReloadIcons(); });
  updateIconPreview();
}

void SettingsDialog::updateIconPreview() {
  if (GridIconPreview == nullptr) return;
  gui::destroyChildren(*GridIconPreview);
  if (CbIconSet == nullptr) return;
  const auto active = CbIconSet->get_active();
  if (!active) return;
  const std::string set = Glib::ustring((*active)[iconSetColumns_.name]).raw();
  if (set.empty()) return;
  // Drawn for the screen the dialog is on.
  const auto previewIcon = [scale = WSettings->get_scale_factor()](const std::string& ofSet,
                                                                   const std::string& icon) {
    return gui::scaledSurface(previewPicture(ofSet, icon, scale), scale);
  };
  for (std::size_t i = 0; i < kPreviewIcons.size(); ++i) {
    const auto& [icon, caption] = kPreviewIcons[i];
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 5);
    auto* label = Gtk::make_managed<Gtk::Label>(_(caption));
    label->set_size_request(kCaptionWidth, -1);
    label->set_halign(Gtk::ALIGN_CENTER);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_size_request(kPreviewSize, kPreviewSize);
    if (auto picture = previewIcon(set, icon)) image->set(picture);
    // TRANSLATORS: what a screen reader says of a preview: "Add icon of default".
    gui::setAccessibleName(*image, info::substitute(_("%1 icon of %2"), {_(caption), set}));
    box->pack_start(*image, false, false, 0);
    box->pack_start(*label, false, false, 0);
    box->set_halign(Gtk::ALIGN_CENTER);
    GridIconPreview->attach(*box, static_cast<int>(i % 3), static_cast<int>(i / 3), 1, 1);
    box->show_all();
  }
  GridIconPreview->show_all();
}

}  // namespace quillora::settings
