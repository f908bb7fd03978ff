#pragma once

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

namespace quillora::testing {

// Sends this process's standard output to a temporary file while it lives, so the lines a
// function prints can be compared byte for byte.
class StdoutCapture {
 public:
  StdoutCapture() : file_(std::tmpfile(), &std::fclose) {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    if (file_ && saved_ >= 0) dup2(fileno(file_.get()), STDOUT_FILENO);
  }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;
  ~StdoutCapture() { restore(); }

  // Ends the capture and returns everything written meanwhile.
  std::string text() {
    restore();
    std::string captured;
    if (!file_) return captured;
    std::rewind(file_.get());
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_.get())) > 0) captured.append(buffer, n);
    return captured;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
  }

  std::unique_ptr<FILE, decltype(&std::fclose)> file_;
  int saved_ = -1;
};

}  // namespace quillora::testing
