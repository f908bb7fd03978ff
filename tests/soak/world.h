#pragma once

#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "soak/model.h"
#include "soak/program.h"
#include "support/accessibility.h"

namespace quillora::soak {

struct Options {
  unsigned long long seed = 0;
  long actions = 0;
  std::string binary;
  std::string watcher;
};

// Everything a session of use has: the program, the model it must match, and the dice.
class World {
 public:
  explicit World(const Options& options);

  Model model;
  // The model at the last quiet point, when the data file was seen to match it.
  Model settled;
  // Every text each note has had since that point, in order: a kill finds the note with one of
  // them, or with one the action between two of them went through.
  std::map<std::string, std::vector<std::string>> textsSinceSettled;
  Program program;
  FocusSink sink;
  // Files the user keeps elsewhere: exports, imports, the picture they copy.
  TempDir files;
  // How many checks found the pointer over the window meant, and how many did not (a drag
  // checks twice). A session whose pointer never lands has used none of the handles and buttons,
  // and must not pass.
  struct {
    long landed = 0;
    long missed = 0;
  } pointer;

  // Each choice comes from the seed alone, never from what the program did, so that a seed
  // replays the same session.
  int pick(int count);
  bool chance(int percent) { return pick(100) < percent; }
  // A new name for something the driver makes ("Cat7", "ext12").
  std::string fresh(const std::string& prefix) { return prefix + std::to_string(++made_); }
  // A few typed characters.
  std::string someText(int longest);

  // Records what is being done, for the report of a failure.
  void log(const std::string& what);
  std::vector<std::string> lastActions(std::size_t count) const;
  // The short ids of the notes the journal ever named that `text` names.
  std::vector<std::string> notesNamedIn(const std::string& text) const;
  // What was done to the note of that short id before the last `skipped` steps.
  std::vector<std::string> earlierActionsOn(const std::string& shortId, std::size_t skipped) const;

  // The model's note `index` among the visible ones.
  ModelNote& visibleNote(int index);
  // Gives the note's window the keyboard and returns the window.
  std::string focus(const ModelNote& note);
  // The note's window shows the model's text.
  void expectShown(const ModelNote& note);
  // The visible note windows are those of the model's visible notes, each once.
  void expectWindows();
  // A note window not in the model has appeared: it joins the model (its uuid read from the data
  // file once saved) with the category given.
  ModelNote& learnNewNote(const std::string& category);
  // The program's application on the accessibility bus (found again after each start).
  testing::Accessible application();

  // The data file matched the model just now.
  void settle();
  // Keeps the texts the notes have after an action.
  void recordTexts();

  // The data file as it is now (null when it cannot be read).
  nlohmann::json readData() const;

  // Starts the program and waits for its notes to show.
  void startProgram(const std::vector<std::string>& options = {});

 private:
  std::mt19937_64 random_;
  int made_ = 0;
  long counted_ = 0;
  std::deque<std::string> journal_;
  testing::Accessible application_;
  pid_t applicationPid_ = 0;
};

}  // namespace quillora::soak
