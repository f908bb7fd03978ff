#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "quillora/gui/base_path.h"
#include "quillora/gui/resource_lookup.h"
#include "support/temp_dir.h"

namespace quillora::testing {

// Icon set folders under the base path for one test; they go with it.
class DiskIconSets {
 public:
  DiskIconSets() : folder_(gui::getBasePath() + "/assets/Icons") {
    createdAssets_ = !std::filesystem::exists(gui::getBasePath() + "/assets");
    std::filesystem::create_directories(folder_);
  }
  DiskIconSets(const DiskIconSets&) = delete;
  DiskIconSets& operator=(const DiskIconSets&) = delete;
  ~DiskIconSets() {
    std::error_code ignored;
    for (const auto& set : made_) std::filesystem::remove_all(folder_ + "/" + set, ignored);
    if (createdAssets_) std::filesystem::remove_all(gui::getBasePath() + "/assets", ignored);
  }
  // A set folder holding these files, by name.
  void addFiles(const std::string& set, const std::map<std::string, std::string>& files) {
    // A run that crashed may have left the folder behind.
    std::filesystem::remove_all(folder_ + "/" + set);
    std::filesystem::create_directories(folder_ + "/" + set);
    made_.push_back(set);
    for (const auto& [name, bytes] : files) writeFile(folder_ + "/" + set + "/" + name, bytes);
  }
  // A set folder holding the named icons, each a copy of the built-in default one.
  void add(const std::string& set, const std::vector<std::string>& icons) {
    std::map<std::string, std::string> files;
    for (const auto& icon : icons) {
      files[icon] = gui::resourceGetter()->GetEmbeddedIcon("default/" + icon).value();
    }
    addFiles(set, files);
  }

 private:
  std::string folder_;
  bool createdAssets_ = false;
  std::vector<std::string> made_;
};

}  // namespace quillora::testing
