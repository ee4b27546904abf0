/*
 * Turns device input into DevTools Input commands sent through `send_`. A tap sends a touch start
 * and end, then holds later text and key commands in held_ until the page's click listener reports
 * a click or five seconds pass; touches and the wheel are never held. Each tap bumps a generation
 * so an older tap's timer cannot release a newer tap's hold.
 */
#include "platform/web/page_input.h"

#include <chrono>

#include "platform/core/clock.h"
#include "platform/core/dispatch.h"

namespace web {
namespace {

constexpr const char* kClicked = "__lumoraClicked";
// A busy page takes its time over a tap; a tap that makes no click at all is rare.
constexpr double kClickWaitSeconds = 5;

}  // namespace

PageInput::PageInput(Send send) : send_(std::move(send)) {}

std::string PageInput::clickWatchScript() {
  return "  document.addEventListener('click', function () { post(JSON.stringify({ n: '" +
         std::string(kClicked) + "' })); }, true);\n";
}

const char* PageInput::clickedMessage() { return kClicked; }

void PageInput::touch(const PageTouch& touch) {
  static const char* const kTypes[] = {"touchStart", "touchMove", "touchEnd", "touchCancel"};
  Json points = Json::array();
  // Ending and cancelling phases carry no touch points: the finger has lifted.
  if (touch.phase == TouchPhase::Began || touch.phase == TouchPhase::Moved)
    points.push_back({{"x", touch.point.x}, {"y", touch.point.y}});
  send_("Input.dispatchTouchEvent", {{"type", kTypes[static_cast<int>(touch.phase)]},
                                     {"touchPoints", points},
                                     {"timestamp", touch.timestamp}});
}

// A tap is a touch that lands and lifts.
void PageInput::tap(ui::Point point) {
  const double now =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  touch({TouchPhase::Began, point, now});
  // The lift is stamped 50 ms after the landing, so the browser sees a short press.
  touch({TouchPhase::Ended, point, now + 0.05});
  held_->holding = true;
  const int generation = ++held_->tapGeneration;
  std::weak_ptr<Held> weak = held_;
  core::DispatchQueue::main()->asyncAfter(core::seconds(kClickWaitSeconds), [weak, generation] {
    auto held = weak.lock();
    // Only the latest tap's timer releases; a click or a newer tap has already bumped the
    // generation.
    if (held && held->tapGeneration == generation) release(*held);
  });
}

void PageInput::clicked() {
  if (!held_->holding) return;
  ++held_->tapGeneration;
  release(*held_);
}

void PageInput::release(Held& held) {
  held.holding = false;
  // The queue is taken out before it runs, so the held list is empty while the ops run in their
  // original order.
  auto ops = std::move(held.ops);
  held.ops.clear();
  for (auto& op : ops) op();
}

void PageInput::sendInput(std::function<void()> op) {
  if (held_->holding) {
    held_->ops.push_back(std::move(op));
  } else {
    op();
  }
}

void PageInput::insertText(const std::string& text) {
  // Ops capture this: they run only from held_, which goes with this object, and the timer reaches
  // held_ only weakly.
  sendInput([this, text] { send_("Input.insertText", {{"text", text}}); });
}

void PageInput::pressKey(PageKey key) {
  const bool enter = key == PageKey::Return;
  Json down{{"type", "keyDown"},
            {"key", enter ? "Enter" : "Backspace"},
            {"code", enter ? "Enter" : "Backspace"},
            {"windowsVirtualKeyCode", enter ? 13 : 8},
            {"nativeVirtualKeyCode", enter ? 13 : 8}};
  Json up = down;
  up["type"] = "keyUp";
  // Return's character is what submits a form.
  if (enter) down["text"] = down["unmodifiedText"] = "\r";
  sendInput([this, down, up] {
    send_("Input.dispatchKeyEvent", down);
    send_("Input.dispatchKeyEvent", up);
  });
}

void PageInput::wheel(ui::Point at, ui::Point delta) {
  send_("Input.dispatchMouseEvent",
        {{"type", "mouseWheel"}, {"x", at.x}, {"y", at.y}, {"deltaX", delta.x}, {"deltaY", delta.y}});
}

}  // namespace web
