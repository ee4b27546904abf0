#pragma once
// Permission prompts and pickers waiting for the user. The platform's prompt sources put their
// questions here; the console shows them on screen and `allow` / `deny` / `pick` answer them.
// A permission question is a system alert: the application resigns active when the first one
// shows and becomes active again once the last one is answered and has faded out (after what the
// answer started, as on the phone).
// Thread-safe: questions arrive on any thread, answers are given on the main thread.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace device {

class PromptBoard {
 public:
  enum class Kind { Permission, MoviePicker };
  using Answer = std::function<void(bool allowed)>;
  using PickAnswer = std::function<std::string(const std::string& file)>;  // "" or an error line
  // Whether the picker is still on screen (main thread); a closed one's question goes away.
  using StillOpen = std::function<bool()>;
  // Whether a finger can reach the picker: no screen of the app lies over it (main thread).
  using Uncovered = std::function<bool()>;

  static PromptBoard& shared();

  void ask(std::string message, Answer answer);
  void askForMovie(std::string message, PickAnswer answer, StillOpen stillOpen = nullptr,
                   Uncovered uncovered = nullptr);

  // Answers the oldest permission prompt. False when none is waiting.
  bool answer(bool allowed);
  // Answers the oldest picker with a file; an error line when none is waiting or the file is refused.
  std::string pick(const std::string& file);

  // The oldest permission question waiting, if any: it covers the screen until answered.
  std::optional<std::string> permissionAsked() const;
  // Whether a movie picker is waiting for a file and nothing covers it (main thread).
  bool moviePickerWaiting();
  // Whether an answered question is still fading out: the app becomes active again after it.
  bool reactivationPending() const;
  // How long an answered question takes to leave the screen.
  static constexpr double kAlertFadeSeconds = 0.3;

  // Closes every question as quitting the app does: permission questions are answered "denied",
  // pickers are closed without a file. Thread-safe.
  void closeAll();

  // One line per waiting question, oldest first; a picker that has closed has none (main thread).
  std::vector<std::string> waiting();
  void clear();

 private:
  struct Entry {
    Kind kind;
    std::string message;
    Answer answer;
    PickAnswer pickAnswer;
    StillOpen stillOpen;
    Uncovered uncovered;
  };
  std::optional<Entry> takeOldest(Kind kind);
  // Drops the questions of pickers that have closed without an answer (main thread).
  void dropClosedPickers();

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  int fading_ = 0;  // answered questions still leaving the screen
  // Lets a delayed reactivation tell whether its board still exists (main thread).
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace device
