#pragma once
// The system's permission prompts (notifications, tracking). A prompt is shown to whoever answers
// them: the device console on the host, a test's script in tests. With no answerer installed a
// prompt is answered "allow" at once. Prompts are recorded so a test can see what was asked.
#include <functional>
#include <string>
#include <vector>

namespace notifications {

enum class PromptKind { notifications, tracking };

struct Prompt {
  PromptKind kind;
  std::string message;
};

// `answer` may be called later and from any thread; a second call is ignored.
using PromptAnswer = std::function<void(bool allowed)>;
using PromptHandler = std::function<void(const Prompt&, PromptAnswer answer)>;

// Installs the answerer; nullptr restores "allow at once". Reset between tests.
void setPromptHandler(PromptHandler handler);

// Every prompt shown since the last reset, in order.
std::vector<Prompt> promptsShown();

namespace detail {
// Shows a prompt and calls `done` once with the answer.
void showPrompt(Prompt prompt, std::function<void(bool)> done);
}  // namespace detail

}  // namespace notifications
