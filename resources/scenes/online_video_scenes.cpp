/*
 * Registers the online-video storyboard scenes and the nibs for their cells and download banner.
 * Each builder lays out fixed frames from the width, wires buttons to the screen's actions through
 * weak references, and stores the views in the screen's outlet fields. A scene builder returns a
 * bare root, with nothing built or wired, when its screen is already gone. The trending and
 * popular lists put an ad slot and a table that does not scroll into an outer scroll view, and
 * hand the screen the table's height constraint. registerOnlineVideoScenes runs the groups in
 * turn, with the cells last.
 */
#include "resources/scenes/online_video_scenes.h"

#include <initializer_list>
#include <memory>
#include <string>

#include "online-video/download/download_view.h"
#include "online-video/download/download_vc.h"
#include "online-video/home_vc.h"
#include "online-video/popular_tvc.h"
#include "online-video/popular_video_vc.h"
#include "online-video/shorts_cvc.h"
#include "online-video/skeleton_tvc.h"
#include "online-video/trending_tcv.h"
#include "online-video/trending_vc.h"
#include "online-video/web_vc.h"
#include "online-video/website_cvc.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/attributed_string.h"
#include "platform/ui/font.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/stack_view.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"
#include "platform/web/web_view.h"
#include "platform/web/web_view_configuration.h"
#include "resources/scenes/scene_kit.h"

namespace lumora {
namespace {

using scenekit::makeLabel;
using Views = std::initializer_list<std::shared_ptr<ui::View>>;

// The tag defaults to 0. The download quality rows pass their row index, 0 to 2, and their handler
// receives the tapped button as the sender.
std::shared_ptr<ui::Button> makeButton(const ui::Rect& frame, const char* outlet, const char* title, int tag = 0) {
  auto button = std::make_shared<ui::Button>(frame);
  button->setOutletName(outlet);
  button->setTitle(std::string(title), ui::ControlStates::kNormal);
  button->setTag(tag);
  return button;
}

// The target holds the screen only weakly, so a button never keeps its screen alive, and a tap
// after the screen is gone does nothing. `name` is the label the action is registered under; the
// call itself goes through the member pointer.
template <class Screen>
void onTap(const std::shared_ptr<ui::Button>& button, const std::weak_ptr<Screen>& weak, const char* name,
           void (Screen::*action)()) {
  button->addTarget(weak, name, [weak, action](ui::Control&) {
    if (auto screen = weak.lock()) ((*screen).*action)();
  }, ui::ControlEvent::kTouchUpInside);
}

// Fixes the height to a constant with no second view and a multiplier of 1, and activates the
// constraint at once. It is returned so the caller can keep it.
std::shared_ptr<ui::LayoutConstraint> heightConstraint(const std::shared_ptr<ui::View>& view, double height) {
  auto constraint = ui::LayoutConstraint::make(view, ui::LayoutConstraint::Attribute::Height,
                                               ui::LayoutConstraint::Relation::Equal, nullptr,
                                               ui::LayoutConstraint::Attribute::NotAnAttribute, 1, height);
  constraint->setActive(true);
  return constraint;
}

std::shared_ptr<ui::View> makeSlot(const ui::Rect& frame) { return scenekit::makeAdSlot(frame); }

void registerHome() {
  scenekit::registerScene<HomeVC>(HomeVC::kStoryboardIdentifier, [](const std::weak_ptr<HomeVC>& weak) {
    auto view = scenekit::makeRootView();
    auto self = weak.lock();
    if (!self) return view;
    const double width = view->bounds().size.width;
    // The page fills the screen and its content starts under the status bar: the safe area puts it
    // below the notch at rest and lets its end scroll above the tab bar.
    auto scroll = std::make_shared<ui::ScrollView>(view->bounds());
    scroll->setOutletName("scroll_home");
    view->addSubview(scroll);
    auto title = makeLabel({20, 13, width - 40, 28}, "lbl_title", "Lumora");
    // The field's width leaves room for Paste (64) and Search (76) with 4-point gaps. On a
    // 375-wide screen the field spans 20 to 207, Paste 211 to 275 and Search 279 to 355.
    auto field = std::make_shared<ui::TextField>(ui::Rect{20, 53, width - 188, 44});
    field->setOutletName("tf_search");
    field->setPlaceholder("Search or paste link");
    // The platform's light grey placeholder does not read on white; this grey does.
    ui::TextAttributes hint;
    hint.foregroundColor = ui::Color::rgb255(110, 110, 115);
    field->attributedPlaceholder = ui::AttributedString("Search or paste link", hint);
    field->borderStyle = ui::TextBorderStyle::RoundedRect;
    field->returnKeyType = ui::ReturnKeyType::Search;
    auto paste = makeButton({width - 164, 53, 64, 44}, "btn_paste", "Paste");
    auto search = makeButton({width - 96, 53, 76, 44}, "btn_search", "Search");
    scenekit::styleText(*paste);
    scenekit::styleFilled(*search);
    for (const auto& button : {paste, search})
      button->titleLabel()->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 15));
    auto card = std::make_shared<ui::View>(ui::Rect{20, 113, width - 40, 100});
    card->setOutletName("view_popularPlayer");
    auto watch = makeLabel({16, 16, width - 140, 24}, "lbl_watchMovie", "Popular videos");
    auto watchSub = makeLabel({16, 44, width - 140, 20}, "lbl_watchMovie", "Watch what everyone is watching");
    auto play = makeLabel({width - 124, 36, 72, 28}, "lbl_play", "Play", ui::TextAlignment::Center);
    play->setTextColor(ui::Color::white());
    play->setBackgroundColor(scenekit::accent());
    play->layer()->setCornerRadius(14);
    play->layer()->setMasksToBounds(true);
    // This title-less button covers the whole card and is added last, so a tap anywhere on the
    // card reaches action_video.
    auto video = makeButton({0, 0, width - 40, 100}, "btn_video", "");
    for (const auto& sub : Views{watch, watchSub, play, video}) card->addSubview(sub);
    auto explore = makeLabel({20, 233, width - 40, 24}, "lbl_explore", "Explore websites");
    auto grid = std::make_shared<ui::CollectionView>(ui::Rect{16, 265, width - 32, 388});
    grid->setOutletName("collection_website");
    // The grid is tag 0 and the shorts strip below is tag 1, so code given either collection can
    // tell them apart.
    grid->setTag(0);
    grid->layout.minimumInteritemSpacing = 0;
    grid->layout.minimumLineSpacing = 10;
    auto gridHeight = heightConstraint(grid, 388);
    auto shortsTitle = makeLabel({20, 669, width - 120, 24}, "lbl_shortVideos", "Short videos");
    auto seeMore = makeButton({width - 100, 669, 80, 24}, "btn_seeMore", "See more");
    scenekit::styleText(*seeMore);
    auto strip = std::make_shared<ui::CollectionView>(ui::Rect{16, 701, width - 32, 180});
    strip->setOutletName("collection_shorts");
    strip->setTag(1);
    strip->layout.scrollDirection = ui::FlowLayout::ScrollDirection::Horizontal;
    auto slot = makeSlot({16, 897, width - 32, 110});
    for (const auto& sub : Views{title, field, paste, search, card, explore, grid, shortsTitle, seeMore, strip, slot})
      scroll->addSubview(sub);
    // The slot ends at 897 + 110 = 1007, so the content height of 1033 leaves a 26-point margin
    // under it.
    scroll->setContentSize({width, 1033});
    // The loader does not take touches, so the screen stays usable while a link resolves.
    auto loader = std::make_shared<ui::View>(view->bounds());
    loader->setOutletName("view_loader");
    loader->setUserInteractionEnabled(false);
    auto spinner = std::make_shared<ui::ActivityIndicatorView>();
    spinner->setOutletName("img_loader");
    // A 40x40 spinner centred on the screen, started at once.
    spinner->setFrame({width / 2 - 20, view->bounds().size.height / 2 - 20, 40, 40});
    spinner->startAnimating();
    loader->addSubview(spinner);
    view->addSubview(loader);

    onTap<HomeVC>(search, weak, "action_search:", &HomeVC::action_search);
    onTap<HomeVC>(paste, weak, "action_paste:", &HomeVC::action_paste);
    onTap<HomeVC>(video, weak, "action_video:", &HomeVC::action_video);
    onTap<HomeVC>(seeMore, weak, "action_seeMore:", &HomeVC::action_seeMore);
    // Outlets are stored only after every view is wired. lbl_watchMovie receives both card labels,
    // heading first.
    self->lbl_title = title;
    self->tf_search = field;
    self->view_popularPlayer = card;
    self->lbl_watchMovie = {watch, watchSub};
    self->lbl_explore = explore;
    self->lbl_play = play;
    self->collection_website = grid;
    self->height_of_collection = gridHeight;
    self->lbl_shortVideos = shortsTitle;
    self->btn_seeMore = seeMore;
    self->collection_shorts = strip;
    self->view_loader = loader;
    self->native = slot;
    return view;
  });
}

void registerDownload() {
  scenekit::registerScene<DownloadVC>(DownloadVC::kStoryboardIdentifier, [](const std::weak_ptr<DownloadVC>& weak) {
    auto view = scenekit::makeRootView();
    auto self = weak.lock();
    if (!self) return view;
    const double width = view->bounds().size.width;
    auto thumb = std::make_shared<ui::ImageView>(ui::Rect{20, 30, 128, 72});
    thumb->setOutletName("img_videoThumb");
    // The label starts with no text.
    auto title = makeLabel({160, 30, width - 180, 72}, "lbl_videoTitle", std::nullopt);
    view->addSubview(thumb);
    view->addSubview(title);
    // Each row's index picks its caption. It is also the pick button's tag and the row's position
    // in the three parallel lists view_select, lbl_HD and img_selectCircle, which are pushed in
    // the same order.
    static const char* const kCaptions[] = {"HD 720p", "SD 480p", "Low 360p"};
    for (int row = 0; row < 3; ++row) {
      // The rows sit at y 120, 176 and 232, each 48 high with 8 between them. The last ends at
      // 280, 20 above the Download button.
      auto box = std::make_shared<ui::View>(ui::Rect{20, 120.0 + row * 56, width - 40, 48});
      box->setOutletName("view_select");
      auto caption = makeLabel({16, 12, width - 120, 24}, "lbl_HD", std::string(kCaptions[row]));
      auto mark = std::make_shared<ui::ImageView>(ui::Rect{width - 80, 12, 24, 24});
      mark->setOutletName("img_selectCircle");
      // The pick button covers its row and is added last, so it sits above the caption and the
      // mark.
      auto pick = makeButton({0, 0, width - 40, 48}, "btn_selectHD", "", row);
      pick->addTarget(weak, "action_selectHD:", [weak](ui::Control& sender) {
        if (auto screen = weak.lock()) screen->action_selectHD(sender);
      }, ui::ControlEvent::kTouchUpInside);
      for (const auto& sub : Views{caption, mark, pick}) box->addSubview(sub);
      view->addSubview(box);
      self->view_select.push_back(box);
      self->lbl_HD.push_back(caption);
      self->img_selectCircle.push_back(mark);
    }
    auto download = makeButton({20, 300, width - 40, 52}, "btn_download", "Download");
    scenekit::styleFilled(*download);
    onTap<DownloadVC>(download, weak, "action_download:", &DownloadVC::action_download);
    auto process = makeLabel({20, 360, width - 120, 20}, "lbl_process", "Downloading…");
    auto count = makeLabel({width - 100, 360, 80, 20}, "lbl_count", std::nullopt, ui::TextAlignment::Right);
    auto slot = makeSlot({16, 392, width - 32, 90});
    for (const auto& sub : Views{download, process, count, slot}) view->addSubview(sub);
    self->img_videoThumb = thumb;
    self->lbl_videoTitle = title;
    self->btn_download = download;
    self->lbl_process = process;
    self->lbl_count = count;
    self->native = slot;
    return view;
  });
  // The download banner nib is a 330x80 container. Its rounded body starts hidden, and the centred
  // label inside it starts empty.
  ui::Nib::registerNib(DownloadView::kNibName, [](ui::ViewController*) -> std::shared_ptr<ui::View> {
    auto content = std::make_shared<ui::View>(ui::Rect{0, 0, 330, 80});
    content->setOutletName("container");
    auto body = std::make_shared<ui::View>(ui::Rect{0, 0, 330, 80});
    body->setOutletName("view_alert");
    body->layer()->setCornerRadius(16);
    body->setHidden(true);
    auto text = makeLabel({16, 20, 298, 40}, "lbl_alert", std::nullopt, ui::TextAlignment::Center);
    body->addSubview(text);
    content->addSubview(body);
    return content;
  });
}

void registerLists() {
  scenekit::registerScene<TrendingVC>(TrendingVC::kStoryboardIdentifier, [](const std::weak_ptr<TrendingVC>& weak) {
    auto view = scenekit::makeRootView();
    auto self = weak.lock();
    if (!self) return view;
    const double width = view->bounds().size.width;
    auto title = makeLabel({20, 60, width - 40, 28}, "lbl_title", "Trending");
    // The scroll view starts under the title at y 100 and fills the rest of the screen.
    auto scroll = std::make_shared<ui::ScrollView>(ui::Rect{0, 100, width, view->bounds().size.height - 100});
    scroll->setOutletName("scroll_trending");
    auto slot = makeSlot({0, 0, width, 110});
    auto table = std::make_shared<ui::TableView>(ui::Rect{0, 120, width, 2500});
    table->setOutletName("table_trending");
    // The table does not scroll on its own; the outer scroll view moves it together with the ad
    // slot. Its 2500 frame height matches the constraint below, which goes to the screen as
    // height_of_tableView.
    table->isScrollEnabled = false;
    auto height = heightConstraint(table, 2500);
    scenekit::stackSlotOverList(slot, table, scroll);
    view->addSubview(title);
    view->addSubview(scroll);
    self->lbl_title = title;
    self->table_trending = table;
    self->height_of_tableView = height;
    self->native = slot;
    return view;
  });
  // Same layout as Trending, with a back button beside the title and a 1500-point table whose
  // constraint goes to the screen as height_of_table.
  scenekit::registerScene<PopularVideoVC>(PopularVideoVC::kStoryboardIdentifier,
                                          [](const std::weak_ptr<PopularVideoVC>& weak) {
    auto view = scenekit::makeRootView();
    auto self = weak.lock();
    if (!self) return view;
    const double width = view->bounds().size.width;
    auto back = makeButton({12, 56, 52, 36}, "btn_back", "Back");
    scenekit::styleText(*back);
    onTap<PopularVideoVC>(back, weak, "action_back:", &PopularVideoVC::action_back);
    auto title = makeLabel({64, 60, width - 84, 28}, "lbl_title", "Popular videos");
    auto scroll = std::make_shared<ui::ScrollView>(ui::Rect{0, 100, width, view->bounds().size.height - 100});
    scroll->setOutletName("scroll_popular");
    auto slot = makeSlot({0, 0, width, 110});
    auto table = std::make_shared<ui::TableView>(ui::Rect{0, 120, width, 1500});
    table->setOutletName("table_popular");
    table->isScrollEnabled = false;
    auto height = heightConstraint(table, 1500);
    scenekit::stackSlotOverList(slot, table, scroll);
    for (const auto& sub : Views{back, title, scroll}) view->addSubview(sub);
    self->table_popular = table;
    self->height_of_table = height;
    self->native = slot;
    return view;
  });
}

void registerWeb() {
  scenekit::registerScene<WebVC>(WebVC::kStoryboardIdentifier, [](const std::weak_ptr<WebVC>& weak) {
    auto view = scenekit::makeRootView();
    auto self = weak.lock();
    if (!self) return view;
    const ui::Rect bounds = view->bounds();
    // A 100-high top bar holds the back button; its height constraint goes to the screen as
    // heighgt_of_topVie. The web view starts at y 100 and takes the rest of the screen.
    auto top = std::make_shared<ui::View>(ui::Rect{0, 0, bounds.size.width, 100});
    top->setOutletName("view_top");
    auto topHeight = heightConstraint(top, 100);
    auto back = makeButton({12, 56, 52, 36}, "btn_back", "Back");
    scenekit::styleText(*back);
    onTap<WebVC>(back, weak, "action_back:", &WebVC::action_back);
    top->addSubview(back);
    auto page = web::WebView::make({0, 100, bounds.size.width, bounds.size.height - 100}, web::WebViewConfiguration::make());
    page->setOutletName("webView");
    auto spinner = std::make_shared<ui::ActivityIndicatorView>();
    spinner->setOutletName("loader");
    // The spinner is centred like the home loader's, but it is not started here.
    spinner->setFrame({bounds.size.width / 2 - 20, bounds.size.height / 2 - 20, 40, 40});
    for (const auto& sub : Views{top, page, spinner}) view->addSubview(sub);
    self->view_top = top;
    self->heighgt_of_topVie = topHeight;
    self->webView = page;
    self->loader = spinner;
    return view;
  });
}

// A video's length over the corner of its thumbnail: light on a dark tag, whatever the picture.
void styleLengthTag(ui::Label& label) {
  label.setTextColor(ui::Color::white());
  label.setBackgroundColor(ui::Color::black().withAlphaComponent(0.7));
  label.setTextAlignment(ui::TextAlignment::Center);
  label.layer()->setCornerRadius(4);
  // Masking cuts the tag's dark fill to its rounded corners.
  label.layer()->setMasksToBounds(true);
}

std::shared_ptr<ui::ImageView> makeImage(const ui::Rect& frame, const char* outlet) {
  auto image = std::make_shared<ui::ImageView>(frame);
  image->setOutletName(outlet);
  return image;
}

void registerCells() {
  // The width is read once, when the nibs are registered, and captured by the three row-cell
  // builders. The website and shorts cells have fixed sizes and do not use it.
  const double width = ui::Screen::main().bounds().size.width;
  ui::Nib::registerNib(WebsiteCVC::kNibName, [](ui::ViewController*) -> std::shared_ptr<ui::View> {
    auto cell = std::make_shared<WebsiteCVC>(ui::Rect{0, 0, 90, 90});
    // The 40-wide logo is centred in the 90-wide cell (25 + 40 + 25), and the name below it keeps
    // 4 on each side.
    auto logo = makeImage({25, 10, 40, 40}, "img_websiteLogo");
    auto name = makeLabel({4, 58, 82, 24}, "lbl_nameWebsite", std::nullopt, ui::TextAlignment::Center);
    cell->contentView()->addSubview(logo);
    cell->contentView()->addSubview(name);
    cell->img_websiteLogo = logo;
    cell->lbl_nameWebsite = name;
    return cell;
  });
  ui::Nib::registerNib(ShortsCVC::kNibName, [](ui::ViewController*) -> std::shared_ptr<ui::View> {
    auto cell = std::make_shared<ShortsCVC>(ui::Rect{0, 0, 108, 180});
    auto thumb = makeImage({0, 0, 108, 180}, "img_thumb");
    cell->contentView()->addSubview(thumb);
    cell->img_thumb = thumb;
    return cell;
  });
  ui::Nib::registerNib(TrendingTCV::kNibName, [width](ui::ViewController*) -> std::shared_ptr<ui::View> {
    auto cell = std::make_shared<TrendingTCV>(ui::Rect{0, 0, width, 250});
    auto thumb = makeImage({16, 8, width - 32, 180}, "img_thumb");
    auto profile = makeImage({16, 196, 40, 40}, "img_profile");
    auto title = makeLabel({64, 192, width - 140, 18}, "lbl_title", std::nullopt);
    auto channel = makeLabel({64, 212, width - 140, 20}, "lbl_channelName", std::nullopt);
    auto views = makeLabel({64, 232, width - 140, 14}, "lbl_views", std::nullopt);
    // The length tag sits inside the thumbnail's lower-right corner: the thumbnail ends at x width
    // - 16 and y 188, and the tag spans width - 80 to width - 24 and y 160 to 180.
    auto time = makeLabel({width - 80, 160, 56, 20}, "lbl_time", std::nullopt, ui::TextAlignment::Right);
    styleLengthTag(*time);
    for (const auto& sub : Views{thumb, profile, title, channel, views, time}) cell->contentView()->addSubview(sub);
    cell->img_thumb = thumb;
    cell->img_profile = profile;
    cell->lbl_title = title;
    cell->lbl_channelName = channel;
    cell->lbl_views = views;
    cell->lbl_time = time;
    return cell;
  });
  ui::Nib::registerNib(SkeletonTVC::kNibName, [width](ui::ViewController*) -> std::shared_ptr<ui::View> {
    auto cell = std::make_shared<SkeletonTVC>(ui::Rect{0, 0, width, 250});
    auto thumb = makeImage({16, 8, width - 32, 180}, "img_thumb");
    auto profile = makeImage({16, 196, 40, 40}, "img_profile");
    auto channel = makeLabel({64, 198, width - 140, 16}, "lbl_channelName", std::nullopt);
    auto views = makeLabel({64, 220, width - 200, 14}, "lbl_views", std::nullopt);
    for (const auto& sub : Views{thumb, profile, channel, views}) cell->contentView()->addSubview(sub);
    cell->img_thumb = thumb;
    cell->img_profile = profile;
    cell->lbl_channelName = channel;
    cell->lbl_views = views;
    return cell;
  });
  ui::Nib::registerNib(PopularTVC::kNibName, [width](ui::ViewController*) -> std::shared_ptr<ui::View> {
    auto cell = std::make_shared<PopularTVC>(ui::Rect{0, 0, width, 150});
    // The cell holds two full-size layers: a placeholder skeleton and the data view. The data view
    // is added second and so is drawn above it; both are handed to the cell.
    auto skeleton = std::make_shared<ui::View>(ui::Rect{0, 0, width, 150});
    skeleton->setOutletName("view_skeleton");
    auto skeletonThumb = makeImage({16, 10, 160, 90}, "img_skeleton");
    auto skeletonProfile = makeImage({16, 108, 32, 32}, "img_skeleton");
    auto skeletonTitle = makeLabel({188, 14, width - 204, 16}, "lbl_skeletons", std::nullopt);
    auto skeletonLine = makeLabel({188, 40, width - 240, 14}, "lbl_skeletons", std::nullopt);
    for (const auto& sub : Views{skeletonThumb, skeletonProfile, skeletonTitle, skeletonLine}) skeleton->addSubview(sub);
    auto data = std::make_shared<ui::View>(ui::Rect{0, 0, width, 150});
    data->setOutletName("view_dataList");
    auto thumb = makeImage({16, 10, 160, 90}, "img_thumb");
    auto title = makeLabel({188, 10, width - 204, 36}, "lbl_title", std::nullopt);
    auto profile = makeImage({16, 108, 32, 32}, "img_profile");
    auto channel = makeLabel({56, 112, width - 72, 18}, "lbl_channel", std::nullopt);
    auto publish = makeLabel({188, 52, width - 204, 14}, "lbl_publish", std::nullopt);
    auto views = makeLabel({188, 70, width - 204, 14}, "lbl_views", std::nullopt);
    // The length tag lies inside the 160x90 thumbnail: x 116 to 172 against 16 to 176, and y 82 to
    // 98 against 10 to 100.
    auto time = makeLabel({116, 82, 56, 16}, "lbl_time", std::nullopt, ui::TextAlignment::Right);
    styleLengthTag(*time);
    for (const auto& sub : Views{thumb, title, profile, channel, publish, views, time}) data->addSubview(sub);
    cell->contentView()->addSubview(skeleton);
    cell->contentView()->addSubview(data);
    cell->view_skeleton = skeleton;
    cell->img_skeleton = {skeletonThumb, skeletonProfile};
    cell->lbl_skeletons = {skeletonTitle, skeletonLine};
    cell->view_dataList = data;
    cell->img_thumb = thumb;
    cell->lbl_title = title;
    cell->img_profile = profile;
    cell->lbl_channel = channel;
    cell->lbl_publish = publish;
    cell->lbl_views = views;
    cell->lbl_time = time;
    return cell;
  });
}

}  // namespace

void registerOnlineVideoScenes() {
  // The cells come last; registerCells reads the main screen's width at that moment.
  registerHome();
  registerDownload();
  registerLists();
  registerWeb();
  registerCells();
}

}  // namespace lumora
