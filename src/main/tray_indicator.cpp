// The tray indicator and its icon, chosen by display session and by whether all notes are shown.
#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>
#include <vector>

#include <gtk/gtk.h>

#include "main/indicator_sticky_notes.h"
#include "main/tray_labels.h"
#include "main/wayland_tray.h"
#include "quillora/backend/path_rules.h"
#include "quillora/backend/property_shapes.h"
#include "quillora/gui/base_path.h"
#include "quillora/gui/session.h"
#include "resources/embedded_resources.h"

namespace quillora::app {
namespace {

AppIndicator* indicatorOf(void* handle) { return static_cast<AppIndicator*>(handle); }

std::string normalIconName() { return gui::IsWayland() ? "quillora-wayland.svg" : "quillora.svg"; }

// The indicator's fallback status icon walks past the end of the icon theme's search path when
// its theme path is not in it, so the icon folder is kept in that search path, and a folder
// that goes is taken out of it.
void trackIconDirectory(const std::string& added, const std::string& removed) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  if (theme == nullptr) return;
  gchar** paths = nullptr;
  gint count = 0;
  gtk_icon_theme_get_search_path(theme, &paths, &count);
  std::vector<const gchar*> kept;
  bool present = false;
  for (gint i = 0; i < count; ++i) {
    if (!removed.empty() && removed == paths[i]) continue;
    if (added == paths[i]) present = true;
    kept.push_back(paths[i]);
  }
  if (!added.empty() && !present) kept.push_back(added.c_str());
  gtk_icon_theme_set_search_path(theme, kept.data(), static_cast<gint>(kept.size()));
  g_strfreev(paths);
}

void removeDirectory(const std::string& path) {
  if (path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

}  // namespace

IndicatorStickyNotes::~IndicatorStickyNotes() {
  noteListRefresh_.disconnect();
  if (Indicator != nullptr) g_object_unref(indicatorOf(Indicator));
  removeIconFiles();
}

void IndicatorStickyNotes::removeIconFiles() {
  removeDirectory(iconDirectory_);
  iconDirectory_.clear();
}

std::string IndicatorStickyNotes::getIndicatorIconPathForIcon(const std::string&,
                                                              const std::string& data) {
  if (data.empty()) return "";
  gchar* made = g_dir_make_tmp("quillora-icon-XXXXXX", nullptr);
  if (made == nullptr) return "";
  const std::string directory = made;
  g_free(made);
  const std::string path = backend::joinPath(directory, "quillora.svg");
  // A throw-away copy in a folder of its own: nothing to keep safe, so no flush to disk.
  if (!g_file_set_contents_full(path.c_str(), data.data(), static_cast<gssize>(data.size()),
                                G_FILE_SET_CONTENTS_NONE, 0644, nullptr)) {
    removeDirectory(directory);
    return "";
  }
  return path;
}

std::string IndicatorStickyNotes::getIndicatorIconPath() {
  auto bytes = resources::GetEmbeddedIcon(normalIconName());
  if (!bytes) return "";
  return getIndicatorIconPathForIcon(normalIconName(), bytes.value());
}

void IndicatorStickyNotes::installIconFile(const std::string& path) {
  std::string name = backend::baseName(path);
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name = name.substr(0, dot);
  const std::string directory = backend::dirName(path);
  trackIconDirectory(directory, "");
  app_indicator_set_icon_theme_path(indicatorOf(Indicator), directory.c_str());
  app_indicator_set_icon(indicatorOf(Indicator), name.c_str());
  // Only the folder of the icon now shown is kept.
  if (directory != iconDirectory_) {
    trackIconDirectory("", iconDirectory_);
    removeDirectory(iconDirectory_);
    iconDirectory_ = directory;
  }
}

void IndicatorStickyNotes::installFallbackIcon() {
  const std::string themePath = backend::joinPath(gui::getBasePath(), "Icons");
  trackIconDirectory(themePath, "");
  app_indicator_set_icon_theme_path(indicatorOf(Indicator), themePath.c_str());
  app_indicator_set_icon(indicatorOf(Indicator), "quillora");
}

void IndicatorStickyNotes::createIndicator() {
  Indicator = newTrayIndicator("quillora", "quillora");
  // The icon is written once, already the one that fits whether all notes are shown.
  updateIndicatorIcon();
  app_indicator_set_status(indicatorOf(Indicator), APP_INDICATOR_STATUS_ACTIVE);
  app_indicator_set_title(indicatorOf(Indicator), "Dirira Divad");
  createMenu();
  app_indicator_set_menu(indicatorOf(Indicator), Menu->gobj());
  connectSecondaryActivate();
}

void IndicatorStickyNotes::updateIndicatorIcon() {
  if (Indicator == nullptr) return;
  const bool allVisible = backend::isTrue(NoteSet->Properties, "all_visible");
  const bool wayland = gui::IsWayland();
  const std::string wanted =
      wayland ? (allVisible ? "quillora-wayland.svg" : "quillora-wayland-hidden.svg")
              : (allVisible ? "quillora.svg" : "quillora-hidden.svg");
  std::string path;
  if (auto bytes = resources::GetEmbeddedIcon(wanted)) {
    path = getIndicatorIconPathForIcon(wanted, bytes.value());
  }
  if (path.empty()) path = getIndicatorIconPath();
  if (path.empty()) {
    installFallbackIcon();
    return;
  }
  installIconFile(path);
}

void IndicatorStickyNotes::connectSecondaryActivate() {
  if (!Menu || Indicator == nullptr) return;
  const bool hides = backend::isTrue(NoteSet->Properties, "all_visible");
  const std::string target = _(hides ? labels::kHideAll : labels::kShowAll);
  for (Gtk::Widget* child : Menu->get_children()) {
    auto* item = dynamic_cast<Gtk::MenuItem*>(child);
    if (item != nullptr && item->get_label() == target) {
      app_indicator_set_secondary_activate_target(indicatorOf(Indicator),
                                                  item->Gtk::Widget::gobj());
      middleClickHides_ = hides;
      return;
    }
  }
}

}  // namespace quillora::app
