/*
 * Registers the Main storyboard's start-up screens: the splash, two-page onboarding, policy
 * acceptance, and the tab bar that holds the app's main screens. Each screen builder makes its
 * views with fixed frames taken from the main screen's size. It wires buttons to the controller
 * through a weak pointer and stores the views in the controller's outlet fields. The tab bar is
 * registered directly with the storyboard, because it needs the storyboard to build its child
 * screens. It falls back to a PlaceholderTab for any tab the storyboard cannot make.
 */
#include "resources/scenes/startup_scenes.h"

#include <algorithm>
#include <memory>
#include <string>

#include "app-shell/config/shared_routines.h"
#include "app-shell/onboard_vc.h"
#include "app-shell/policy_vc.h"
#include "app-shell/splash_vc.h"
#include "app-shell/tab_bar_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/view.h"
#include "resources/scenes/scene_kit.h"

namespace lumora {
namespace {

using scenekit::makeLabel;

// Onboarding's two next buttons share one handler and carry tags 0 and 1, as do the two policy
// checkboxes.
std::shared_ptr<ui::Button> makeButton(const ui::Rect& frame, const char* outlet, const char* title, int tag) {
  auto button = std::make_shared<ui::Button>(frame);
  button->setOutletName(outlet);
  button->setTitle(std::string(title), ui::ControlStates::kNormal);
  button->setTag(tag);
  return button;
}

void registerSplash() {
  scenekit::registerScene<SplashVC>(SplashVC::kStoryboardIdentifier, [](const std::weak_ptr<SplashVC>& weak) {
    auto view = scenekit::makeRootView();
    const double width = view->bounds().size.width;
    const double middle = view->bounds().size.height / 2;
    // Centred 180-point square whose top is 150 above the middle, so it ends 30 below the middle,
    // 20 above the name at middle + 50.
    auto image = std::make_shared<ui::ImageView>(ui::Rect{(width - 180) / 2, middle - 150, 180, 180});
    image->setOutletName("img_splash");
    auto name = makeLabel({24, middle + 50, width - 48, 32}, "lbl_name", "Lumora", ui::TextAlignment::Center);
    view->addSubview(image);
    view->addSubview(name);
    // Unlike the other builders here, this one makes the views even when the controller is gone;
    // only the outlets are skipped.
    if (auto self = weak.lock()) {
      self->img_splash = image;
      self->lbl_name = name;
    }
    return view;
  });
}

// One onboarding page: a picture, a title, three numbered items and a native-ad slot.
struct Page {
  std::shared_ptr<ui::View> view;
  std::shared_ptr<ui::ImageView> image;
  std::shared_ptr<ui::Label> title;
  std::shared_ptr<ui::View> slot;
  std::shared_ptr<ui::Button> button;
};

// Items are added only when withItems is true and owner is non-null. Each such call appends three
// labels to each of the owner's three label lists.
Page makePage(const char* pictureOutlet, const char* picture, const char* titleOutlet, const char* title,
              const char* buttonTitle, int tag, bool withItems, OnboardVC* owner) {
  const ui::Rect bounds = ui::Screen::main().bounds();
  const double width = bounds.size.width;
  Page page;
  page.view = scenekit::makeRootView();
  page.image = std::make_shared<ui::ImageView>(ui::Rect{(width - 180) / 2, 60, 180, 180});
  page.image->setOutletName(pictureOutlet);
  page.image->setImage(ui::Image::named(picture));
  page.image->setContentMode(ui::ContentMode::ScaleAspectFit);
  page.view->addSubview(page.image);
  page.title = makeLabel({24, 260, width - 48, 28}, titleOutlet, std::string(title), ui::TextAlignment::Center);
  page.view->addSubview(page.title);
  if (withItems && owner) {
    static const char* const kItems[3][2] = {
        {"Paste a link", "Copy a video link from your favourite app and paste it here."},
        {"Pick a quality", "Choose the file you want from the list we find."},
        {"Save it", "The video goes straight into your photo library."},
    };
    for (int i = 0; i < 3; ++i) {
      // Rows sit 70 apart, at y 310, 380 and 450. Each subtitle ends 60 below its row, so the last
      // item ends at 510, above the slot at 530.
      double y = 310 + i * 70;
      // Numbered 1 to 3 on a 24-point circle (radius 12, clipped by masksToBounds).
      auto count = makeLabel({24, y, 24, 24}, "lbl_count", std::to_string(i + 1), ui::TextAlignment::Center);
      count->setTextColor(ui::Color::white());
      count->setBackgroundColor(scenekit::accent());
      count->layer()->setCornerRadius(12);
      count->layer()->setMasksToBounds(true);
      auto itemTitle = makeLabel({60, y, width - 84, 22}, "lbl_downloadTitle", std::string(kItems[i][0]));
      auto subtitle = makeLabel({60, y + 24, width - 84, 36}, "lbl_downloadSubtitle", std::string(kItems[i][1]));
      subtitle->setTextColor(ui::Color::rgb255(99, 99, 104));
      page.view->addSubview(count);
      page.view->addSubview(itemTitle);
      page.view->addSubview(subtitle);
      owner->lbl_count.push_back(count);
      owner->lbl_downloadTitle.push_back(itemTitle);
      owner->lbl_downloadSubtitle.push_back(subtitle);
    }
  }
  // Between the items and the button; on a short screen it gives up height, never the button's room.
  const double slotHeight = std::clamp(bounds.size.height - 100 - 14 - 530, 0.0, 200.0);
  page.slot = scenekit::makeAdSlot({16, 530, width - 32, slotHeight});
  page.view->addSubview(page.slot);
  // Sits 100 from the bottom and is 52 tall, leaving 48 below it; styleFilled then gives it a
  // corner radius of 14.
  page.button = makeButton({24, bounds.size.height - 100, width - 48, 52}, "btn_next", buttonTitle, tag);
  scenekit::styleFilled(*page.button);
  page.view->addSubview(page.button);
  return page;
}

void registerOnboarding() {
  scenekit::registerScene<OnboardVC>(OnboardVC::kStoryboardIdentifier, [](const std::weak_ptr<OnboardVC>& weak) {
    auto self = weak.lock();
    // A plain view rather than makeRootView, so the two full-screen pages added to it provide what
    // is seen; the edit page, added second, lies over the download page.
    auto view = std::make_shared<ui::View>(ui::Screen::main().bounds());
    if (!self) return view;
    Page download = makePage("img_download", "onboarding_download", "lbl_titleDownload", "Download any video", "Next",
                             0, true, self.get());
    Page edit = makePage("img_edit", "onboarding_edit", "lbl_titleEdit", "Edit like a pro", "Get Started", 1, false,
                         self.get());
    download.view->setOutletName("view_download");
    edit.view->setOutletName("view_edit");
    view->addSubview(download.view);
    view->addSubview(edit.view);

    // The page picture's distance from the top and its height, both set by the screen.
    auto top = ui::LayoutConstraint::make(download.image, ui::LayoutConstraint::Attribute::Top,
                                          ui::LayoutConstraint::Relation::Equal, download.view,
                                          ui::LayoutConstraint::Attribute::Top, 1, 60);
    auto height = ui::LayoutConstraint::make(download.image, ui::LayoutConstraint::Attribute::Height,
                                             ui::LayoutConstraint::Relation::Equal, nullptr,
                                             ui::LayoutConstraint::Attribute::NotAnAttribute, 1, 180);
    // Only the download page's picture gets these constraints, matching its frame (top 60, height
    // 180); the edit page's picture keeps its fixed frame.
    top->setActive(true);
    height->setActive(true);

    self->view_download = download.view;
    self->view_edit = edit.view;
    self->lbl_titleDownload = download.title;
    self->lbl_titleEdit = edit.title;
    self->top_of_img = top;
    self->height_of_img = height;
    // Slots in page order: download first, then edit.
    self->native = {download.slot, edit.slot};
    for (const auto& button : {download.button, edit.button}) {
      // Both buttons send themselves to action_next; their tags, 0 and 1, are what differ.
      button->addTarget(weak, "action_next:", [weak](ui::Control& sender) {
        if (auto s = weak.lock()) s->action_next(sender);
      }, ui::ControlEvent::kTouchUpInside);
    }
    return view;
  });
}

void registerPolicy() {
  scenekit::registerScene<PolicyVC>(PolicyVC::kStoryboardIdentifier, [](const std::weak_ptr<PolicyVC>& weak) {
    auto view = scenekit::makeRootView(accentColor());
    const ui::Rect bounds = view->bounds();
    const double width = bounds.size.width;
    auto self = weak.lock();
    if (!self) return view;
    auto name = makeLabel({24, 120, width - 48, 32}, "lbl_Lumora", "Lumora", ui::TextAlignment::Center);
    auto welcome = makeLabel({24, 170, width - 48, 50}, "lbl_welcome", std::nullopt, ui::TextAlignment::Center);
    // The bottom sheet takes the lowest 380 points. Its children's frames are relative to it, so
    // the continue button, 260 into the sheet, sits at height - 120 on screen.
    auto bottom = std::make_shared<ui::View>(ui::Rect{0, bounds.size.height - 380, width, 380});
    bottom->setOutletName("view_bottom");
    bottom->setBackgroundColor(ui::Color::systemBackground());
    auto boxPrivacy = makeButton({24, 40, 28, 28}, "btn_privacy", "", 0);
    auto privacy = makeLabel({60, 40, width - 84, 28}, "lbl_privacy", std::nullopt);
    auto boxTerms = makeButton({24, 90, 28, 28}, "btn_terms", "", 1);
    auto terms = makeLabel({60, 90, width - 84, 28}, "lbl_terms", std::nullopt);
    auto agree = makeLabel({24, 140, width - 48, 60}, "lbl_agree",
                           "Please read and accept both to start using Lumora.", ui::TextAlignment::Center);
    auto proceed = makeButton({24, 260, width - 48, 52}, "btn_continue", "Continue", 0);
    scenekit::styleFilled(*proceed);
    name->setTextColor(ui::Color::white());
    welcome->setTextColor(ui::Color::white());
    for (const auto& box : {boxPrivacy, boxTerms}) {
      // The title is cleared and replaced by the "square" system image, tinted with the accent
      // colour.
      box->setTitle(std::nullopt, ui::ControlStates::kNormal);
      box->setTintColor(scenekit::accent());
      box->setImage(ui::Image::systemName("square"), ui::ControlStates::kNormal);
      // The action names differ from the methods called: action_privacyTerms: runs
      // togglePolicyCheckbox, and action_continue: runs continueTapped.
      box->addTarget(weak, "action_privacyTerms:", [weak](ui::Control& sender) {
        if (auto s = weak.lock()) s->togglePolicyCheckbox(sender);
      }, ui::ControlEvent::kTouchUpInside);
    }
    proceed->addTarget(weak, "action_continue:", [weak](ui::Control& sender) {
      if (auto s = weak.lock()) s->continueTapped(sender);
    }, ui::ControlEvent::kTouchUpInside);
    for (const auto& sub : std::initializer_list<std::shared_ptr<ui::View>>{boxPrivacy, privacy, boxTerms, terms, agree, proceed})
      bottom->addSubview(sub);
    view->addSubview(name);
    view->addSubview(welcome);
    view->addSubview(bottom);
    self->view_bottom = bottom;
    self->lbl_Lumora = name;
    self->lbl_welcome = welcome;
    self->lbl_privacy = privacy;
    self->lbl_terms = terms;
    self->btn_privacy = boxPrivacy;
    self->btn_terms = boxTerms;
    self->lbl_agree = agree;
    self->btn_continue = proceed;
    return view;
  });
}

// A tab whose screen is not in the app yet. It says so, so an empty screen never looks like a fault.
class PlaceholderTab : public ui::ViewController {
 public:
  // Shown for a tab whose scene the storyboard cannot make; className reports the requested
  // identifier, so this screen is known by that tab's name.
  explicit PlaceholderTab(std::string name) : name_(std::move(name)) {}
  std::string className() const override { return name_; }
  // Builds its own view with no storyboard builder: a full-screen root view with one centred
  // notice.
  void loadView() override {
    auto view = scenekit::makeRootView();
    const ui::Rect bounds = view->bounds();
    view->addSubview(makeLabel({24, bounds.size.height / 2 - 40, bounds.size.width - 48, 80}, "lbl_notBuilt",
                               "This screen is not built yet.", ui::TextAlignment::Center));
    setView(view);
  }

 private:
  std::string name_;
};

// Returns the tab's real screen when the storyboard has the scene and makes a non-null controller;
// otherwise it returns a PlaceholderTab named after the identifier.
std::shared_ptr<ui::ViewController> tabScreen(ui::Storyboard& storyboard, const std::string& identifier) {
  if (storyboard.containsScene(identifier)) {
    if (auto screen = storyboard.instantiateViewController(identifier)) return screen;
  }
  auto placeholder = std::make_shared<PlaceholderTab>(identifier);
  // shared_from_this requires the storyboard to be owned by a shared_ptr; otherwise it throws
  // std::bad_weak_ptr.
  placeholder->setStoryboard(storyboard.shared_from_this());
  return placeholder;
}

void registerTabBar() {
  ui::Storyboard::registerScene(
      scenekit::kMainStoryboard, TabBarController::kStoryboardIdentifier, [](ui::Storyboard& storyboard) {
        struct Tab {
          const char* identifier;
          bool inNavigation;
          const char* title;
          const char* image;
          const char* selectedImage;
        };
        // Home and editing sit in navigation controllers; see-more on home selects the second tab.
        static const Tab kTabs[] = {
            {"HomeVC", true, "Home", "house", "house.fill"},
            {"TrendingVC", false, "Trending", "star.fill", "star.fill"},
            {"ShortsVC", false, "Shorts", "play.circle.fill", "play.circle.fill"},
            {"EditingVC", true, "Editing", "photo", "photo"},
            {"SettingVC", false, "Settings", "gearshape", "gearshape"},
        };
        auto tabBar = std::make_shared<TabBarController>();
        std::vector<std::shared_ptr<ui::ViewController>> tabs;
        // Tabs are made in table order; a tab whose scene is missing still takes its place, as a
        // PlaceholderTab.
        for (const auto& tab : kTabs) {
          std::shared_ptr<ui::ViewController> screen = tabScreen(storyboard, tab.identifier);
          if (tab.inNavigation) {
            auto nav = std::make_shared<ui::NavigationController>(screen);
            nav->setStoryboard(storyboard.shared_from_this());
            screen = nav;
          }
          // The item goes on the navigation controller when there is one, since `screen` was
          // replaced above; tabs with the same image name for both states look the same when
          // selected.
          screen->setTabBarItem(std::make_shared<ui::TabBarItem>(std::string(tab.title),
                                                                 ui::Image::systemName(tab.image),
                                                                 ui::Image::systemName(tab.selectedImage)));
          tabs.push_back(screen);
        }
        tabBar->setViewControllers(tabs);
        return tabBar;
      });
}

}  // namespace

// Splash, onboarding, policy, then tab bar; each call only records a factory.
void registerStartupScenes() {
  registerSplash();
  registerOnboarding();
  registerPolicy();
  registerTabBar();
}

}  // namespace lumora
