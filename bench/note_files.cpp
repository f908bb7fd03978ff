/*
 * Makes the notes of the bench cases and writes them in the file layouts of the two programs.
 * shortNotes and bigNote build lists in memory, and either writer takes such a list, so both
 * programs can be given the same texts and geometry. The random generators have fixed seeds, so
 * the same argument gives the same notes on every call.
 */
#include "note_files.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

namespace quillora::bench {

namespace fs = std::filesystem;

namespace {

// Gives the 8-4-4-4-12 form: 32 hex digits with a dash before digits 8, 12, 16 and 20, counted
// from 0. Digit 12 is the version, fixed at 4 as in a random UUID.
std::string randomUuid(std::mt19937& random) {
  static const char* digits = "0123456789abcdef";
  std::string uuid;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) uuid += '-';
    uuid += digits[i == 12 ? 4 : random() % 16];
  }
  return uuid;
}

// The peer writes these defaults when it first runs. A folder holding notes already is no first
// run to it (no help window comes up), but with the settings file it also reads its settings as
// on every later start.
constexpr const char* kPeerSettings =
    "decorations 0\nheight 300\nwidth 300\nconfirm_destroy 1\nedit_lock 0\nsticky_on_start 0\n"
    "tray_enabled 1\ntray_click_configuration 1\nback rgb(255,238,153)\nuse_back 1\n"
    "text rgb(0,0,0)\nuse_text 1\nfontname Sans 9\ntoolbar 1\nauto_hide_toolbar 1\nscrollbar 1\n"
    "buttons New, Delete, Separator, Cut, Copy, Paste, Separator, Undo, Redo, Separator, Find\n"
    "autostart_wait_systray 1\nautostart_delay 0\nautostart_new_pad 0\n"
    "autostart_display_pads 2\nhide_from_taskbar 0\nhide_from_task_switcher 0\n"
    "line_numbering 0\n";

// Its files are private, in a private folder.
void writePrivate(const fs::path& file, const std::string& text) {
  // The stream is a temporary that closes at the end of this statement, so the text is written out
  // before the permissions change.
  std::ofstream(file, std::ios::binary) << text;
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace

std::vector<TextNote> shortNotes(std::size_t count) {
  std::mt19937 random(11);
  std::vector<TextNote> notes;
  for (std::size_t i = 0; i < count; ++i) {
    // Twenty columns by ten rows, then over again: i = 45 gives column 5 and row 2, so x = 270 and
    // y = 140, while i = 200 lands on the first note's place.
    const int column = static_cast<int>(i % 20), row = static_cast<int>(i / 20 % 10);
    notes.push_back({randomUuid(random), "Note " + std::to_string(i + 1) + "\nsome text to show",
                     20 + 50 * column, 20 + 60 * row});
  }
  return notes;
}

std::vector<TextNote> bigNote(std::size_t bytes) {
  static const char* words[] = {"alpha", "beta", "gamma", "delta", "sticky", "note", "text"};
  std::mt19937 random(13);
  std::string body = "Note 1\n";
  // Adds whole lines, so the body can pass the size asked for, but by less than one line of at
  // most 84 bytes.
  while (body.size() < bytes) {
    for (int word = 0; word < 12; ++word) {
      if (word > 0) body += ' ';
      body += words[random() % 7];
    }
    body += '\n';
  }
  return {{randomUuid(random), body, 100, 100, 400, 300}};
}

void writeQuilloraData(const fs::path& file, const std::vector<TextNote>& notes) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& note : notes) {
    list.push_back(
        {{"uuid", note.uuid},
         {"body", note.body},
         {"properties", {{"position", {note.x, note.y}}, {"size", {note.width, note.height}}}}});
  }
  std::ofstream(file) << nlohmann::json{{"notes", list}}.dump();
}

void writePeerNotes(const fs::path& folder, const std::vector<TextNote>& notes) {
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all);
  writePrivate(folder / "default-style", kPeerSettings);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    // Six characters after the dash, as the names the peer picks itself.
    char id[32];
    // The first note gets N00001; its info file names the content file by the same id.
    std::snprintf(id, sizeof id, "N%05zu", i + 1);
    const TextNote& note = notes[i];
    writePrivate(folder / ("info-" + std::string(id)),
                 "width " + std::to_string(note.width) + "\nheight " + std::to_string(note.height) +
                     "\nx " + std::to_string(note.x) + "\ny " + std::to_string(note.y) +
                     "\nfollow_font 1\nfollow_color 1\nsticky 0\nhidden 0\n"
                     "back rgb(238,238,236)\ntext rgb(0,0,0)\nfontname Sans 9\ncontent content-" +
                     id + "\n");
    writePrivate(folder / ("content-" + std::string(id)), note.body);
  }
}

}  // namespace quillora::bench
