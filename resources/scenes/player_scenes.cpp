/*
 * Registers the Main storyboard's video player screen and two short-video feed screens, each as a
 * view builder that receives a weak pointer to its controller. Each builder makes a black root
 * view and lays out subviews with fixed frames. It then links them with constraints the screen can
 * change later, wires button events back to the controller through the weak pointer, and hands
 * every view to the controller's outlet fields. Both feeds share buildFeed, so both controller
 * classes must offer the same outlet fields and the share and reload actions. registerPlayerScenes
 * is the only entry point outside this file.
 */
#include "resources/scenes/player_scenes.h"

#include <initializer_list>
#include <memory>
#include <string>

#include "online-video/player/player_vc.h"
#include "online-video/shorts/defult_shorts_vc.h"
#include "online-video/shorts/shorts_vc.h"
#include "platform/ui/button.h"
#include "platform/ui/font.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/slider.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view.h"
#include "resources/scenes/scene_kit.h"

namespace lumora {
namespace {

using scenekit::makeLabel;
using Views = std::initializer_list<std::shared_ptr<ui::View>>;
using Attribute = ui::LayoutConstraint::Attribute;

// Sets only the outlet name and the normal-state title; every caller in this file then styles the
// button with scenekit::styleOverPicture.
std::shared_ptr<ui::Button> makeButton(const ui::Rect& frame, const char* outlet, const char* title) {
  auto button = std::make_shared<ui::Button>(frame);
  button->setOutletName(outlet);
  button->setTitle(std::string(title), ui::ControlStates::kNormal);
  return button;
}

// The handler holds only the weak pointer, so a button never keeps its screen alive, and a tap
// that arrives after the screen is gone does nothing.
template <class Screen>
void onTap(const std::shared_ptr<ui::Button>& button, const std::weak_ptr<Screen>& weak, const char* name,
           std::function<void(Screen&, ui::Control&)> action) {
  button->addTarget(weak, name, [weak, action](ui::Control& sender) {
    if (auto screen = weak.lock()) action(*screen, sender);
  }, ui::ControlEvent::kTouchUpInside);
}

std::shared_ptr<ui::View> makeView(const ui::Rect& frame, const char* outlet) {
  auto view = std::make_shared<ui::View>(frame);
  view->setOutletName(outlet);
  return view;
}

std::shared_ptr<ui::ImageView> makeImage(const ui::Rect& frame, const char* outlet) {
  auto image = std::make_shared<ui::ImageView>(frame);
  image->setOutletName(outlet);
  return image;
}

// Equality with multiplier 1, active at once. With a null `to` and NotAnAttribute it fixes the
// item's own size instead, as the related table's height of 0 does.
std::shared_ptr<ui::LayoutConstraint> constraint(const std::shared_ptr<ui::View>& item, Attribute attribute,
                                                 const std::shared_ptr<ui::View>& to, Attribute toAttribute,
                                                 double constant) {
  auto c = ui::LayoutConstraint::make(item, attribute, ui::LayoutConstraint::Relation::Equal, to, toAttribute, 1,
                                      constant);
  c->setActive(true);
  return c;
}

void registerPlayer() {
  // Builds the picture area, with the loader and the control overlay on top, then a scroll view
  // holding the details, the ad slot and the related list. If the controller is already gone, the
  // bare root view comes back with no outlets set.
  scenekit::registerScene<PlayerVC>(PlayerVC::kStoryboardIdentifier, [](const std::weak_ptr<PlayerVC>& weak) {
    auto view = scenekit::makeRootView(ui::Color::black());
    auto self = weak.lock();
    if (!self) return view;
    const double width = view->bounds().size.width;
    const double height = view->bounds().size.height;
    // The picture ends where the details begin (the screen sets that distance by the notch).
    const ui::Rect playerFrame{0, 47, width, 200};

    auto player = makeView(playerFrame, "playerView");
    player->setBackgroundColor(ui::Color::black());

    // The loader lies in the picture over the page and under the controls: while a page loads the
    // picture is black with the animation, and the white times and buttons still read on it.
    auto loader = makeView({0, 0, width, playerFrame.size.height}, "view_loader");
    loader->setBackgroundColor(ui::Color::black());
    // Centred: half the width less half its 60-point size, so on a 390-wide screen it spans x 165
    // to 225.
    auto loading = makeImage({width / 2 - 30, 60, 60, 60}, "img_loading");
    loader->addSubview(loading);
    // With touches disabled, a tap on the loader goes on to playerView beneath it.
    loader->setUserInteractionEnabled(false);

    // The overlay lies inside playerView, so a tap on the picture between the controls still reaches
    // playerView's tap recogniser; the controls themselves keep their taps.
    auto overlay = makeView({0, 0, width, playerFrame.size.height}, "view_control");
    // Centred like the loading image; styleOverPicture rounds its 56-point square into a circle of
    // radius 28.
    auto play = makeButton({width / 2 - 28, 62, 56, 56}, "btn_play", "");
    onTap<PlayerVC>(play, weak, "action_play:", [](PlayerVC& s, ui::Control&) { s.action_play(); });
    scenekit::styleOverPicture(*play);
    auto current = makeLabel({12, 146, 40, 16}, "lbl_currentTime", "00:00");
    // Starts empty, unlike the current time's "00:00"; the screen fills it.
    auto length = makeLabel({52, 146, 80, 16}, "lbl_duration", std::nullopt);
    for (const auto& label : {current, length}) label->setTextColor(ui::Color::white());
    // 104 in from the right edge: 92 wide plus a 12-point margin.
    auto full = makeButton({width - 104, 140, 92, 28}, "btn_fullScreen", "Full screen");
    scenekit::styleOverPicture(*full);
    full->titleLabel()->setFont(ui::Font::systemFont(13));
    onTap<PlayerVC>(full, weak, "action_fullScreen:", [](PlayerVC& s, ui::Control&) { s.action_fullScreen(); });
    auto bar = std::make_shared<ui::Slider>(ui::Rect{12, 170, width - 24, 20});
    bar->setOutletName("slider");
    // Reports each value change; the sender is cast back to a Slider, and the call is skipped when
    // the cast fails or the screen is gone.
    bar->addTarget(weak, "action_sliderValueChanged:", [weak](ui::Control& sender) {
      auto screen = weak.lock();
      if (auto slider = dynamic_cast<ui::Slider*>(&sender); screen && slider) screen->action_sliderValueChanged(*slider);
    }, ui::ControlEvent::kValueChanged);
    for (const auto& sub : Views{play, current, length, full, bar}) overlay->addSubview(sub);

    // Added to the overlay below, so whatever the screen does to view_control applies to this
    // button too.
    auto close = makeButton({12, 8, 64, 30}, "btn_dismiss", "Close");
    scenekit::styleOverPicture(*close);
    close->titleLabel()->setFont(ui::Font::systemFont(14));
    onTap<PlayerVC>(close, weak, "action_dismiss:", [](PlayerVC& s, ui::Control&) { s.action_dismiss(); });

    // Starts right under the picture's frame (47 + 200 = 247) and fills the rest of the screen;
    // the constraints below then move its top with the picture.
    auto scroll = std::make_shared<ui::ScrollView>(ui::Rect{0, 247, width, height - 247});
    scroll->setOutletName("scrollView");
    auto thumb = makeImage({16, 12, 96, 54}, "img_thumb");
    auto title = makeLabel({124, 10, width - 140, 40}, "lbl_videoTitle", std::nullopt);
    auto views = makeLabel({124, 52, 120, 16}, "lbl_views", std::nullopt);
    auto release = makeLabel({244, 52, width - 260, 16}, "lbl_release", std::nullopt);
    // The player is dark: its details read light on it.
    title->setTextColor(ui::Color::white());
    for (const auto& label : {views, release}) label->setTextColor(ui::Color::systemGray2());
    // These frames are only starting sizes: stackSlotOverList places the slot and table in a stack
    // at y 80, below the thumbnail and labels, which end at y 68.
    auto slot = scenekit::makeAdSlot({0, 80, width, 110});
    auto table = std::make_shared<ui::TableView>(ui::Rect{0, 200, width, 0});
    table->setOutletName("table_related");
    table->isScrollEnabled = false;
    // A fixed height of 0 until the screen sets height_of_table; the scroll view's content follows
    // this height.
    auto tableHeight = constraint(table, Attribute::Height, nullptr, Attribute::NotAnAttribute, 0);
    for (const auto& sub : Views{thumb, title, views, release}) scroll->addSubview(sub);
    // The related list ends the scroll view's content, so every row can be reached; a hidden slot
    // above it takes no room.
    scenekit::stackSlotOverList(slot, table, scroll, 80);

    overlay->addSubview(close);
    // Loader first, so the overlay's controls draw over it.
    player->addSubview(loader);
    player->addSubview(overlay);
    for (const auto& sub : Views{player, scroll}) view->addSubview(sub);
    // The scroll view's top sits 215 below the player's top, and the player's bottom is tied to
    // that top, so the picture is 215 tall in layout rather than its frame's 200. The screen
    // changes the distance through top_of_bottomContainer.
    auto top = constraint(scroll, Attribute::Top, player, Attribute::Top, 215);
    // The picture sits under the notch; it, its loader and its controls grow with that distance.
    ui::anchor(player, Attribute::Top).constraint(ui::safeAreaAnchor(view, Attribute::Top))->setActive(true);
    constraint(player, Attribute::Bottom, scroll, Attribute::Top, 0);
    // Pinned to the player's top and bottom, both layers follow the picture's height; the controls
    // inside keep their fixed frames.
    for (const auto& layer : {loader, overlay}) {
      constraint(layer, Attribute::Top, player, Attribute::Top, 0);
      constraint(layer, Attribute::Bottom, player, Attribute::Bottom, 0);
    }

    // The screen reaches these views only through its fields; the builder's strong pointer is
    // dropped on return.
    self->playerView = player;
    self->top_of_bottomContainer = top;
    self->view_control = overlay;
    self->lbl_duration = length;
    self->lbl_currentTime = current;
    self->btn_play = play;
    self->slider = bar;
    self->view_loader = loader;
    self->img_loading = loading;
    self->img_thumb = thumb;
    self->lbl_videoTitle = title;
    self->lbl_views = views;
    self->lbl_release = release;
    self->scrollView = scroll;
    self->table_related = table;
    self->height_of_table = tableHeight;
    self->native = slot;
    return view;
  });
}

// The caption and buttons over a feed page; returns the page container.
template <class Screen>
std::shared_ptr<ui::View> buildFeed(const std::shared_ptr<ui::View>& view, const std::shared_ptr<Screen>& self,
                                    const std::weak_ptr<Screen>& weak, const char* containerOutlet) {
  // Everything is placed from the screen's bottom. On an 844-tall screen the title is at y 654 and
  // the reload button at y 444.
  const double width = view->bounds().size.width;
  const double height = view->bounds().size.height;
  // Runs from y 47 down to 50 above the bottom, so it is 844 - 97 = 747 tall on an 844 screen.
  auto container = makeView({0, 47, width, height - 47 - 50}, containerOutlet);
  auto title = makeLabel({16, height - 190, width - 90, 20}, "lbl_title", std::nullopt);
  auto subtitle = makeLabel({16, height - 166, width - 90, 18}, "lbl_subtitle", std::nullopt);
  auto like = makeLabel({width - 68, height - 330, 64, 16}, "lbl_like", std::nullopt, ui::TextAlignment::Center);
  auto comments = makeLabel({width - 68, height - 270, 64, 16}, "lbl_comments", std::nullopt,
                            ui::TextAlignment::Center);
  // The feed plays on black; a dark plate keeps its caption and counts light on any frame.
  for (const auto& label : {title, subtitle, like, comments}) {
    label->setTextColor(ui::Color::white());
    label->setBackgroundColor(ui::Color::black().withAlphaComponent(0.5));
    label->layer()->setCornerRadius(4);
    label->layer()->setMasksToBounds(true);
  }
  auto share = makeButton({width - 72, height - 230, 64, 32}, "btn_share", "Share");
  onTap<Screen>(share, weak, "action_share:", [](Screen& s, ui::Control& sender) { s.action_share(sender); });
  auto reload = makeButton({width - 72, height - 400, 64, 32}, "btn_reload", "Reload");
  for (const auto& button : {share, reload}) {
    scenekit::styleOverPicture(*button);
    button->titleLabel()->setFont(ui::Font::systemFont(13));
  }
  onTap<Screen>(reload, weak, "action_reload:", [](Screen& s, ui::Control&) { s.action_reload(); });
  // Covers the same area as the page container; added last, it lies over the page, the caption and
  // the buttons while it is shown.
  auto loader = makeView({0, 47, width, height - 97}, "view_loader");
  loader->setBackgroundColor(ui::Color::black());
  for (const auto& sub : Views{container, title, subtitle, like, comments, share, reload, loader}) view->addSubview(sub);
  // The page's bottom sits 50 above the root view's bottom; the screen can change that gap through
  // bottom_of_playerView.
  auto bottom = constraint(container, Attribute::Bottom, view, Attribute::Bottom, -50);
  self->bottom_of_playerView = bottom;
  self->lbl_title = title;
  self->lbl_subtitle = subtitle;
  self->lbl_like = like;
  self->lbl_comments = comments;
  self->view_loader = loader;
  return container;
}

// The two feeds differ only in the page container's outlet and one extra button at the top. That
// button is added after buildFeed's loader, so it stays above it.
void registerFeeds() {
  scenekit::registerScene<ShortsVC>(ShortsVC::kStoryboardIdentifier, [](const std::weak_ptr<ShortsVC>& weak) {
    auto view = scenekit::makeRootView(ui::Color::black());
    auto self = weak.lock();
    if (!self) return view;
    self->view_player = buildFeed<ShortsVC>(view, self, weak, "view_player");
    // 76 from the right edge: 64 wide plus a 12-point margin, at the same top as the other feed's
    // back button.
    auto repost = makeButton({view->bounds().size.width - 76, 56, 64, 32}, "btn_reloadFeed", "Repost");
    scenekit::styleOverPicture(*repost);
    repost->titleLabel()->setFont(ui::Font::systemFont(13));
    onTap<ShortsVC>(repost, weak, "action_reloadFeed:", [](ShortsVC& s, ui::Control&) { s.action_reloadFeed(); });
    view->addSubview(repost);
    return view;
  });
  scenekit::registerScene<DefultShortsVC>(DefultShortsVC::kStoryboardIdentifier,
                                          [](const std::weak_ptr<DefultShortsVC>& weak) {
    auto view = scenekit::makeRootView(ui::Color::black());
    auto self = weak.lock();
    if (!self) return view;
    self->view_web = buildFeed<DefultShortsVC>(view, self, weak, "view_web");
    auto back = makeButton({12, 56, 64, 32}, "btn_back", "Back");
    scenekit::styleOverPicture(*back);
    back->titleLabel()->setFont(ui::Font::systemFont(14));
    onTap<DefultShortsVC>(back, weak, "action_back:", [](DefultShortsVC& s, ui::Control&) { s.action_back(); });
    view->addSubview(back);
    return view;
  });
}

}  // namespace

// Player first, then both feeds; each call only records a factory with the storyboard, and no view
// is built here.
void registerPlayerScenes() {
  registerPlayer();
  registerFeeds();
}

}  // namespace lumora
