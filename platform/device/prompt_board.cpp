#include "platform/device/prompt_board.h"

#include <algorithm>

#include "platform/core/clock.h"
#include "platform/core/dispatch.h"
#include "platform/ui/application.h"

namespace device {

PromptBoard& PromptBoard::shared() {
  static PromptBoard* board = new PromptBoard();
  return *board;
}

void PromptBoard::ask(std::string message, Answer answer) {
  bool first = false;
  {
    std::lock_guard lock(mutex_);
    first = std::none_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.kind == Kind::Permission; });
    entries_.push_back({Kind::Permission, std::move(message), std::move(answer), nullptr, nullptr, nullptr});
  }
  // The alert covers the app: it resigns active, on the main thread, as on the phone.
  if (first) core::DispatchQueue::main()->async([] { ui::Application::shared().resignActive(); });
}

void PromptBoard::askForMovie(std::string message, PickAnswer answer, StillOpen stillOpen, Uncovered uncovered) {
  std::lock_guard lock(mutex_);
  entries_.push_back(
      {Kind::MoviePicker, std::move(message), nullptr, std::move(answer), std::move(stillOpen), std::move(uncovered)});
}

std::optional<PromptBoard::Entry> PromptBoard::takeOldest(Kind kind) {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->kind != kind) continue;
    Entry entry = std::move(*it);
    entries_.erase(it);
    return entry;
  }
  return std::nullopt;
}

bool PromptBoard::answer(bool allowed) {
  auto entry = takeOldest(Kind::Permission);
  if (!entry) return false;
  // Called outside the lock: the answer may ask the next question.
  if (entry->answer) entry->answer(allowed);
  if (permissionAsked()) return true;
  // The last alert gone, the app is active again (not when it went to the background meanwhile).
  {
    std::lock_guard lock(mutex_);
    ++fading_;
  }
  std::weak_ptr<int> alive = alive_;
  core::DispatchQueue::main()->asyncAfter(core::seconds(kAlertFadeSeconds), [this, alive] {
    if (alive.expired()) return;
    {
      std::lock_guard lock(mutex_);
      --fading_;
    }
    auto& app = ui::Application::shared();
    if (!permissionAsked() && app.applicationState() == ui::Application::State::Inactive) app.becomeActive();
  });
  return true;
}

bool PromptBoard::reactivationPending() const {
  std::lock_guard lock(mutex_);
  return fading_ > 0;
}

void PromptBoard::dropClosedPickers() {
  std::vector<Entry> closed;  // released outside the lock, with whatever their answers hold
  {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->kind == Kind::MoviePicker && it->stillOpen && !it->stillOpen()) {
        closed.push_back(std::move(*it));
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }
}

bool PromptBoard::moviePickerWaiting() {
  dropClosedPickers();
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(),
                     [](const Entry& e) { return e.kind == Kind::MoviePicker && (!e.uncovered || e.uncovered()); });
}

std::string PromptBoard::pick(const std::string& file) {
  dropClosedPickers();
  auto entry = takeOldest(Kind::MoviePicker);
  if (!entry) return "no movie picker is showing";
  std::string error = entry->pickAnswer ? entry->pickAnswer(file) : "";
  if (!error.empty()) {
    // A refused file leaves the picker open for another try.
    std::lock_guard lock(mutex_);
    entries_.insert(entries_.begin(), std::move(*entry));
  }
  return error;
}

std::optional<std::string> PromptBoard::permissionAsked() const {
  std::lock_guard lock(mutex_);
  for (const auto& e : entries_)
    if (e.kind == Kind::Permission) return e.message;
  return std::nullopt;
}

std::vector<std::string> PromptBoard::waiting() {
  // A picker cancelled or taken away without a file no longer asks.
  dropClosedPickers();
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& e : entries_)
    out.push_back(e.kind == Kind::Permission ? "permission: " + e.message + "  [allow] [deny]"
                                              : "movie picker: " + e.message + "  [pick FILE]");
  return out;
}

void PromptBoard::closeAll() {
  std::vector<Entry> closed;
  {
    std::lock_guard lock(mutex_);
    closed.swap(entries_);
  }
  // Outside the lock: an answer may ask again (the board then holds the new question).
  for (auto& entry : closed)
    if (entry.kind == Kind::Permission && entry.answer) entry.answer(false);
}

void PromptBoard::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  fading_ = 0;
}

}  // namespace device
