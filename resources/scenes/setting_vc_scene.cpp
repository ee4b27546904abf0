#include "resources/scenes/setting_vc_scene.h"

#include <memory>

#include "app-shell/setting_tvc.h"
#include "app-shell/setting_vc.h"
#include "platform/ads/banner_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/layout_engine.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view.h"
#include "resources/scenes/scene_kit.h"

namespace lumora {
namespace {

constexpr double kSpacing = 10;

// The settings page's content: the list, the native-ad card and the banner one under another, each
// keeping its own width and height; a hidden one takes no room, and the page's content ends
// below the last one shown.
class SettingColumn : public ui::View {
 public:
  using ui::View::View;
  void layoutSubviews() override {
    double y = 0;
    for (const auto& v : subviews()) {
      if (v->isHidden()) continue;
      const ui::Rect f = v->frame();
      v->setFrame({f.minX(), y, f.width(), f.height()});
      y += f.height() + kSpacing;
    }
    const ui::Rect f = frame();
    setFrame({f.minX(), f.minY(), f.width(), y});
    if (auto page = std::dynamic_pointer_cast<ui::ScrollView>(superview()))
      page->setContentSize({page->bounds().width(), f.minY() + y});
  }
  void subviewVisibilityChanged(ui::View&) override {
    setNeedsLayout();
    ui::layout::layoutRequested(*this);
  }
};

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
    // The page runs under the tab bar and scrolls its end above it (the safe area), so the list
    // and the native-ad card come first and show whole where the screen has room; the banner
    // follows them.
    auto scroll = std::make_shared<ui::ScrollView>(ui::Rect{0, 100, width, bounds.size.height - 100});
    scroll->setOutletName("scroll_setting");
    // Even when the content fits the page, its end must clear the tab bar.
    scroll->contentInsetAdjustmentBehavior = ui::ScrollView::ContentInsetAdjustmentBehavior::Always;
    auto table = std::make_shared<ui::TableView>(ui::Rect{0, 0, width, 540}, ui::TableView::Style::Grouped);
    table->setOutletName("table_setting");
    table->isScrollEnabled = false;
    auto height = ui::LayoutConstraint::make(table, ui::LayoutConstraint::Attribute::Height,
                                             ui::LayoutConstraint::Relation::Equal, nullptr,
                                             ui::LayoutConstraint::Attribute::NotAnAttribute, 1, 540);
    height->setActive(true);
    auto native = scenekit::makeAdSlot({16, 550, width - 32, 110});
    const double bannerHeight = ads::currentOrientationAnchoredAdaptiveBanner(width).size.height;
    auto banner = std::make_shared<ads::BannerView>(ui::Rect{0, 660, width, bannerHeight});
    banner->setOutletName("banner");
    auto column = std::make_shared<SettingColumn>(ui::Rect{0, 0, width, 540});
    column->setOutletName("view_content");
    for (const auto& sub : std::initializer_list<std::shared_ptr<ui::View>>{table, native, banner})
      column->addSubview(sub);
    scroll->addSubview(column);
    scroll->setContentSize({width, 550});
    for (const auto& sub : std::initializer_list<std::shared_ptr<ui::View>>{title, scroll})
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
