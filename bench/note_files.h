#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace quillora::bench {

// One text note of a bench case, written in each program's own way of keeping notes.
struct TextNote {
  std::string uuid;
  std::string body;
  int x = 0, y = 0, width = 300, height = 200;
};

// `count` short notes in a grid; each text starts with "Note N".
std::vector<TextNote> shortNotes(std::size_t count);

// One note of about `bytes` of text in lines of words, whose first line is "Note 1".
std::vector<TextNote> bigNote(std::size_t bytes);

// Quillora's data file (also what the floor program reads).
void writeQuilloraData(const std::filesystem::path& file, const std::vector<TextNote>& notes);

// The peer's notes folder (its ~/.config/xpad): a settings file as its first start leaves it,
// then per note an "info-" file of geometry and looks and a "content-" file of the text.
void writePeerNotes(const std::filesystem::path& folder, const std::vector<TextNote>& notes);

}  // namespace quillora::bench
