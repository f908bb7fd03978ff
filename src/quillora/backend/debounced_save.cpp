#include "quillora/backend/debounced_save.h"

#include <glibmm/main.h>

namespace quillora::backend {

DebouncedSave::DebouncedSave(unsigned delayMs, std::function<void()> save)
    : delayMs_(delayMs), save_(std::move(save)) {}

DebouncedSave::~DebouncedSave() { timer_.disconnect(); }

void DebouncedSave::request(const void* asker) {
  askers_.insert(asker);
  timer_.disconnect();
  timer_ =
      Glib::signal_timeout().connect(sigc::mem_fun(*this, &DebouncedSave::onTimeout), delayMs_);
}

void DebouncedSave::withdraw(const void* asker) {
  if (askers_.erase(asker) != 0 && askers_.empty()) timer_.disconnect();
}

void DebouncedSave::cancel() {
  askers_.clear();
  timer_.disconnect();
}

bool DebouncedSave::onTimeout() {
  // The source ends with this call; a save that cancels meanwhile must not touch it.
  timer_ = sigc::connection();
  askers_.clear();
  save_();
  return false;
}

}  // namespace quillora::backend
