#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/color.h"
#include "platform/ui/geometry.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/stack_view.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

// Shared scaffolding for the Main storyboard's scenes built in code.
namespace lumora::scenekit {

inline constexpr const char* kMainStoryboard = "Main";

// Registers a Main scene whose controller is a fresh Screen; `build` gets a weak pointer to it
// (the controller owns its view builder, so a strong one would leak) and returns the root view.
template <class Screen, class Build>
void registerScene(const std::string& identifier, Build build) {
  ui::Storyboard::registerScene(kMainStoryboard, identifier, [build](ui::Storyboard&) {
    auto screen = std::make_shared<Screen>();
    std::weak_ptr<Screen> weak = screen;
    screen->setViewBuilder(
        [weak, build](ui::ViewController&) -> std::shared_ptr<ui::View> { return build(weak); });
    return screen;
  });
}

// A root view covering the main screen.
std::shared_ptr<ui::View> makeRootView(const ui::Color& background = ui::Color::systemBackground());

// A multi-line label with its outlet name set.
std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, const std::string& outlet,
                                     std::optional<std::string> text,
                                     ui::TextAlignment alignment = ui::TextAlignment::Left);

// The asset catalog's "AccentColor".
ui::Color accent();

// Buttons made in code are of the custom type, whose title is white on nothing: each one the
// scenes make says how it looks.
// A call to action: a white title on `fill`, the ends rounded.
void styleFilled(ui::Button& button, const ui::Color& fill = accent());
// A title alone, in `colour`, on what lies beneath.
void styleText(ui::Button& button, const ui::Color& colour = accent());
// Over a picture that may be light or dark (a video, a feed page): a white title on a translucent
// dark round, which reads on either.
void styleOverPicture(ui::Button& button);

// A native-ad slot container, hidden until an ad fills it. What it holds (the ad card) takes the
// slot's size whenever the slot's size changes (a stack arranging it), in the same layout pass.
std::shared_ptr<ui::View> makeAdSlot(const ui::Rect& frame);

// A list under its native-ad slot, `top` points down a scroll view, in a vertical stack so the slot
// takes no room while it is hidden. The list's bottom is the scroll view's content bottom, so the
// content follows the list's height constraint; the stack is as tall as both, so every row stays
// inside it for a finger.
std::shared_ptr<ui::StackView> stackSlotOverList(const std::shared_ptr<ui::View>& slot,
                                                 const std::shared_ptr<ui::View>& list,
                                                 const std::shared_ptr<ui::ScrollView>& scroll, double top = 0);

}  // namespace lumora::scenekit
