#include "platform/device/screen_window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/core/run_loop.h"
#include "platform/device/console_output.h"
#include "platform/device/media_pictures.h"
#include "platform/device/prompt_board.h"
#include "platform/device/screen_printer.h"
#include "platform/device/screen_snapshot.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/picture_signature.h"
#include "platform/ui/screen.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "platform/web/web_view.h"

namespace device {
namespace {

constexpr double kScale = 2;
// Events are looked at this often; the picture is drawn again only when it changed.
constexpr auto kTick = std::chrono::milliseconds(33);
// While an animation runs the picture is drawn at the display's rate, each frame counted from the
// start of the last so drawing does not slow the motion down.
constexpr auto kFrame = std::chrono::microseconds(16667);
// A press that moves less than this many points is a tap.
constexpr double kTapSlop = 8;

std::shared_ptr<ui::TextField> focusedField(const std::shared_ptr<ui::Window>& window) {
  return window ? std::dynamic_pointer_cast<ui::TextField>(window->currentFirstResponder()) : nullptr;
}

// A web page the last click went to: typing goes to its focused element.
std::shared_ptr<web::WebView> focusedPage(const std::shared_ptr<ui::Window>& window) {
  return window ? std::dynamic_pointer_cast<web::WebView>(window->currentFirstResponder()) : nullptr;
}

// A wheel notch scrolls a page as far as a desktop browser's does.
constexpr double kWheelStep = 100;

// What the picture shows, in a few microseconds: the view tree's signature, the alert and the
// permission question drawn over it. Content that moves by itself never compares equal; `moving`
// tells whether an animation is running.
uint64_t signature(bool& moving) {
  static uint64_t liveFrames = 0;
  auto window = displayedWindow();
  ui::PictureSignature tree = window ? ui::pictureSignature(*window) : ui::PictureSignature{};
  uint64_t h = tree.hash ^ (reinterpret_cast<uintptr_t>(window.get()) * 31);
  if (auto a = alertShown()) h ^= reinterpret_cast<uintptr_t>(a.get()) * 131;
  if (auto question = PromptBoard::shared().permissionAsked()) h ^= std::hash<std::string>{}(*question);
  if (tree.live) h ^= ++liveFrames * 0x9E3779B97F4A7C15ull;
  moving = tree.moving;
  return h;
}

}  // namespace

struct ScreenWindow::State {
  ConsoleOutput& output;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  std::optional<uint64_t> shown;  // the signature of the picture on the glass
  size_t frames = 0;
  bool pressed = false;
  ui::Point pressAt;
  ui::Point pointer;  // where the mouse last was, in points
  uint32_t pressTicks = 0;
  core::TaskId next = 0;
  bool running = false;

  explicit State(ConsoleOutput& o) : output(o) {}
  ~State() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

std::unique_ptr<ScreenWindow> ScreenWindow::open(ConsoleOutput& output, std::string& error) {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if ((!x || !*x) && (!wayland || !*wayland) && (!driver || !*driver)) {
    error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display: ") + SDL_GetError();
    return nullptr;
  }
  auto state = std::make_unique<State>(output);
  const ui::Size size = ui::Screen::main().bounds().size;
  state->window = SDL_CreateWindow("Lumora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(size.width),
                                   static_cast<int>(size.height), SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (state->window) state->renderer = SDL_CreateRenderer(state->window, -1, 0);
  if (state->renderer) {
    // Mouse positions arrive in points of the phone's screen, whatever the window's size.
    SDL_RenderSetLogicalSize(state->renderer, static_cast<int>(size.width), static_cast<int>(size.height));
    state->texture = SDL_CreateTexture(state->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                       static_cast<int>(size.width * kScale), static_cast<int>(size.height * kScale));
  }
  if (!state->texture) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_StartTextInput();
  return std::unique_ptr<ScreenWindow>(new ScreenWindow(std::move(state)));
}

ScreenWindow::ScreenWindow(std::unique_ptr<State> state) : state_(std::move(state)) {}

ScreenWindow::~ScreenWindow() {
  if (state_->next) core::RunLoop::main().cancel(state_->next);
}

size_t ScreenWindow::framesDrawn() const { return state_->frames; }

void ScreenWindow::start() {
  installMediaPictures();
  state_->running = true;
  tick();
}

void ScreenWindow::tick() {
  State& s = *state_;
  state_->next = 0;
  if (!s.running) return;
  const core::Duration began = core::clock().now();
  auto window = displayedWindow();
  bool redraw = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        s.running = false;
        SDL_HideWindow(s.window);
        s.output.write("The window is closed; the console goes on.");
        return;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) redraw = true;
        break;
      case SDL_MOUSEMOTION:
        s.pointer = {static_cast<double>(e.motion.x), static_cast<double>(e.motion.y)};
        break;
      case SDL_MOUSEWHEEL: {
        // Only a page takes the wheel, as a desktop browser's page does: the phone has none.
        if (!window || alertShown() || PromptBoard::shared().permissionAsked()) break;
        auto page = std::dynamic_pointer_cast<web::WebView>(window->hitTest(s.pointer));
        if (!page) break;
        const double flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        page->scrollWheel(page->convertFrom(s.pointer, window.get()),
                          {flip * e.wheel.x * kWheelStep, -flip * e.wheel.y * kWheelStep});
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          s.pressed = true;
          s.pressAt = {static_cast<double>(e.button.x), static_cast<double>(e.button.y)};
          s.pressTicks = e.button.timestamp;
        }
        break;
      case SDL_MOUSEBUTTONUP: {
        if (e.button.button != SDL_BUTTON_LEFT || !s.pressed || !window) break;
        s.pressed = false;
        const ui::Point at{static_cast<double>(e.button.x), static_cast<double>(e.button.y)};
        const double moved = std::hypot(at.x - s.pressAt.x, at.y - s.pressAt.y);
        if (PromptBoard::shared().permissionAsked()) {
          // The question's two buttons share its panel's bottom row: left denies, right allows.
          if (moved < kTapSlop) PromptBoard::shared().answer(at.x >= ui::Screen::main().bounds().size.width / 2);
          break;
        }
        if (alertShown()) {
          // An alert takes every touch: a click on one of its buttons is a tap on that action.
          if (moved < kTapSlop)
            if (auto action = alertActionAt(at)) alertShown()->tapAction(*action);
          break;
        }
        if (moved < kTapSlop) {
          ui::tap(window, at);
        } else {
          const double seconds = std::max(0.001, (e.button.timestamp - s.pressTicks) / 1000.0);
          const ui::Point velocity{(at.x - s.pressAt.x) / seconds, (at.y - s.pressAt.y) / seconds};
          ui::drag(window, s.pressAt, at, 10, velocity);
        }
        break;
      }
      case SDL_TEXTINPUT:
        if (auto field = focusedField(window)) {
          field->typeText(e.text.text);
        } else if (auto page = focusedPage(window)) {
          page->typeText(e.text.text);
        }
        break;
      case SDL_KEYDOWN: {
        const bool enter = e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER;
        if (auto field = focusedField(window)) {
          if (e.key.keysym.sym == SDLK_BACKSPACE) field->deleteBackward();
          if (enter) field->pressReturn();
        } else if (auto page = focusedPage(window)) {
          if (e.key.keysym.sym == SDLK_BACKSPACE) page->pressKey(web::PageKey::Backspace);
          if (enter) page->pressKey(web::PageKey::Return);
        }
        break;
      }
      default: break;
    }
  }
  bool moving = false;
  if (const uint64_t now = signature(moving); redraw || s.shown != now) {
    const ScreenPixels& picture = drawScreen(kScale);
    s.shown = now;
    ++s.frames;
    SDL_UpdateTexture(s.texture, nullptr, picture.data, picture.stride);
    SDL_RenderClear(s.renderer);
    SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
    SDL_RenderPresent(s.renderer);
  }
  const core::Duration spent = core::clock().now() - began;
  const core::Duration wait =
      moving ? std::max(core::Duration(std::chrono::milliseconds(2)), core::Duration(kFrame) - spent)
             : core::Duration(kTick);
  state_->next = core::RunLoop::main().post([this] { tick(); }, wait);
}

}  // namespace device
