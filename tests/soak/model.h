#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillora::soak {

// One note as the user knows it: its text and what they did to it.
struct ModelNote {
  std::string uuid;
  // The text without its picture; the picture sits at `picture` in the shown text.
  std::string text;
  std::string category;
  bool hidden = false;
  bool locked = false;
  bool onTop = false;
  std::optional<int> picture;

  // The length of the shown text, the picture counting as one character. The driver types
  // only ASCII, so a byte is a character.
  int shownLength() const { return static_cast<int>(text.size()) + (picture ? 1 : 0); }
  // Types `typed` at the end of the text.
  void append(const std::string& typed);
  // Takes `count` characters off the end of the shown text, the picture among them.
  void eraseAtEnd(int count);
  // Cuts the last `count` characters (no picture among them) and puts them at the start.
  void moveTailToStart(int count);
};

// What the data file must hold, kept in step with every action the driver performs.
class Model {
 public:
  // In the program's order: the order of the data file.
  std::vector<ModelNote> notes;
  std::map<std::string, std::string> categories;  // id -> name
  // id -> what the category stores of "bgcolor_hsv", "textcolor" and "font"; what the program
  // stores beside (the colours a row shows for a category without any) is not compared.
  std::map<std::string, nlohmann::json> looks;
  std::string defaultCategory;
  std::string iconSet;
  // The stored "all_visible".
  bool allVisible = false;
  // The tray's middle click and --toggle hide all when this is true, else show all: it is set
  // by the last Show All or Hide All (or the start), not by a note hidden or shown on its own.
  bool middleClickHides = false;

  void showAll();
  void hideAll();

  // The model of a data file's document.
  static Model fromDocument(const nlohmann::json& document);

  ModelNote* find(const std::string& uuid);
  const ModelNote* find(const std::string& uuid) const;
  void remove(const std::string& uuid);
  std::vector<const ModelNote*> visibleNotes() const;
  // The categories as the program keeps them, for its own ordering.
  nlohmann::json categoriesJson() const;

  // What a document holds unlike the model; empty when they agree. Without `settled`, what may
  // still wait for the next save (hidden, locked, on top, categories, icon set) is not compared.
  std::vector<std::string> differences(const nlohmann::json& document, bool settled) const;
  // What the categories of `file` store unlike the looks of this model.
  std::vector<std::string> lookDifferences(const Model& file) const;
  // The labels of the tray's note list, in order.
  std::vector<std::string> noteListLabels() const;
};

}  // namespace quillora::soak
