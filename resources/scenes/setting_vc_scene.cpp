#include "resources/scenes/setting_vc_scene.h"

#include <memory>

#include "app-shell/setting_tvc.h"
#include "app-shell/setting_vc.h"
#include "platform/ads/banner_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view.h"
#include "resources/scenes/scene_kit.h"

namespace lumora {
namespace {

// The tab bar with the home indicator under it, on the reference screen.
constexpr double kTabBarHeight = 83;

}  // namespace

void registerSettingVCScene() {
  scenekit::registerScene<SettingVC>(SettingVC::kStoryboardIdentifier, [](const std::weak_ptr<SettingVC>& weak) {
    auto view = scenekit::makeRootView(ui::Color::systemGray6());
    const ui::Rect bounds = view->bounds();
    const double width = bounds.size.width;
    auto self = weak.lock();
    if (!self) return view;
    auto title = std::make_shared<ui::Label>(ui::Rect{20, 60, width - 40, 28});
    title->setOutletName("lbl_title");
    title->setText("Settings");
    // The banner is anchored above the tab bar; the list and the native-ad slot under it scroll
    // above the banner, so neither slot ever lies over the other or under the bar.
    const double bannerHeight = ads::currentOrientationAnchoredAdaptiveBanner(width).size.height;
    const double bannerTop = bounds.size.height - kTabBarHeight - bannerHeight;
    auto banner = std::make_shared<ads::BannerView>(ui::Rect{0, bannerTop, width, bannerHeight});
    banner->setOutletName("banner");
    auto scroll = std::make_shared<ui::ScrollView>(ui::Rect{0, 100, width, bannerTop - 100});
    scroll->setOutletName("scroll_setting");
    auto table = std::make_shared<ui::TableView>(ui::Rect{0, 0, width, 540}, ui::TableView::Style::Grouped);
    table->setOutletName("table_setting");
    table->isScrollEnabled = false;
    auto height = ui::LayoutConstraint::make(table, ui::LayoutConstraint::Attribute::Height,
                                             ui::LayoutConstraint::Relation::Equal, nullptr,
                                             ui::LayoutConstraint::Attribute::NotAnAttribute, 1, 540);
    height->setActive(true);
    auto native = scenekit::makeAdSlot({16, 550, width - 32, 110});
    scroll->addSubview(table);
    scroll->addSubview(native);
    scroll->setContentSize({width, 670});
    for (const auto& sub : std::initializer_list<std::shared_ptr<ui::View>>{title, scroll, banner})
      view->addSubview(sub);
    self->lbl_title = title;
    self->table_setting = table;
    self->height_of_table = height;
    self->native = native;
    self->banner = banner;
    return view;
  });
}

void registerSettingTVCNib() {
  ui::Nib::registerNib(SettingTVC::kNibName, [](ui::ViewController*) -> std::shared_ptr<ui::View> {
    const double width = ui::Screen::main().bounds().size.width;
    auto cell = std::make_shared<SettingTVC>(ui::Rect{0, 0, width, 80});
    auto icon = std::make_shared<ui::ImageView>(ui::Rect{20, 25, 30, 30});
    icon->setOutletName("img_setting");
    auto label = std::make_shared<ui::Label>(ui::Rect{66, 28, width - 100, 24});
    label->setOutletName("lbl_setting");
    auto divider = std::make_shared<ui::View>(ui::Rect{20, 79, width - 40, 1});
    divider->setOutletName("view_divider");
    divider->setBackgroundColor(ui::Color::systemGray5());
    cell->contentView()->addSubview(icon);
    cell->contentView()->addSubview(label);
    cell->contentView()->addSubview(divider);
    cell->img_setting = icon;
    cell->lbl_setting = label;
    cell->view_divider = divider;
    return cell;
  });
}

}  // namespace lumora
