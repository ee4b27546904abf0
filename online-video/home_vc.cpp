/*
 * Runs the home tab: on load it sets up fonts, both collections and the ad slot, then routes the
 * field's text either to an in-app web search or to the link client. A link reaches the client
 * only when all of these hold: isShowPopup is false, isSupportedVideoLink accepts the text, the
 * device model is not an iPad, and objisDownload's status is 1. The client's reply hops to the
 * main queue, where presentDownloadSheet or showLinkFailure hides the loader again. Both
 * collections share this screen as data source and delegate and are told apart by their tag.
 */
#include "online-video/home_vc.h"

#include <cctype>

#include "app-shell/ads/show_native_ad.h"
#include "app-shell/config/app_flags.h"
#include "app-shell/config/config_entries.h"
#include "app-shell/config/constant_lists.h"
#include "app-shell/config/shared_routines.h"
#include "app-shell/policy_pages.h"
#include "foundation-kit/device_extensions.h"
#include "foundation-kit/quillon_tools.h"
#include "foundation-kit/view_controller_extensions.h"
#include "foundation-kit/view_extensions.h"
#include "online-video/api/download_api.h"
#include "online-video/download/download_vc.h"
#include "online-video/page_address.h"
#include "online-video/shorts_cvc.h"
#include "online-video/website_cvc.h"
#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/foundation/settings.h"
#include "platform/notifications/system_permissions.h"
#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/image.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/screen.h"
#include "platform/ui/sheet_presentation_controller.h"
#include "platform/ui/storyboard.h"
#include "platform/ui/tab_bar_controller.h"

namespace lumora {
namespace {

// Outlets are weak: a label that is already gone is skipped rather than dereferenced.
void setFont(const std::weak_ptr<ui::Label>& weak, const char* face, double size) {
  if (auto label = weak.lock()) label->setFont(ui::Font::namedOrSystem(face, size));
}

}  // namespace

void HomeVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setupUI();
  // The loader starts hidden; searchOrDownload shows it only while a link request runs.
  if (auto loader = view_loader.lock()) loader->setHidden(true);
  hideKeyboardWhenTappedAround(shared());
  showNativeAd(native.lock(), shared(), objNative, 0);
  if (isShowPopup) QuillonTools::showUpdateAlert(shared(), storeAppId());
  // The delayed request holds the screen only weakly, so a screen freed within
  // kTrackingRequestDelay asks nothing. The answer to the request is ignored.
  std::weak_ptr<HomeVC> weak = std::static_pointer_cast<HomeVC>(shared());
  core::DispatchQueue::main()->asyncAfter(core::seconds(kTrackingRequestDelay), [weak] {
    if (weak.expired()) return;
    notifications::TrackingManager::requestTrackingAuthorization([](notifications::TrackingAuthorizationStatus) {});
  });
}

void HomeVC::setupUI() {
  if (auto nav = navigationController()) nav->navigationBar()->setHidden(true);
  setFont(lbl_title, "ZalandoSans-SemiBold", 20);
  if (auto field = tf_search.lock()) {
    field->font = ui::Font::namedOrSystem("ZalandoSans-Medium", 15);
    // The screen is its own field delegate, so Return in the field reaches textFieldShouldReturn.
    field->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(shared()));
  }
  if (auto card = view_popularPlayer.lock())
    setBorder(*card, accentColor(), 20, 1);
  // The first watch-movie label gets the title face and the second a smaller body face. With fewer
  // than two outlets connected, neither is styled.
  if (lbl_watchMovie.size() >= 2) {
    setFont(lbl_watchMovie[0], "ZalandoSans-SemiBold", 17);
    setFont(lbl_watchMovie[1], "ZalandoSans-Regular", 13);
  }
  setFont(lbl_explore, "ZalandoSans-SemiBold", 16);
  setFont(lbl_play, "ZalandoSans-Medium", 12);
  setFont(lbl_shortVideos, "ZalandoSans-SemiBold", 16);
  if (auto button = btn_seeMore.lock()) button->titleLabel()->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 10));
  // Both collections take this screen as delegate and data source; every callback below checks the
  // tag to tell which one is asking.
  auto self = shared();
  if (auto grid = collection_website.lock()) {
    grid->registerNib(ui::Nib::named(WebsiteCVC::kNibName), WebsiteCVC::kReuseIdentifier);
    grid->setDelegate(std::dynamic_pointer_cast<ui::CollectionViewDelegate>(self));
    grid->setDataSource(std::dynamic_pointer_cast<ui::CollectionViewDataSource>(self));
  }
  if (auto strip = collection_shorts.lock()) {
    strip->registerNib(ui::Nib::named(ShortsCVC::kNibName), ShortsCVC::kReuseIdentifier);
    strip->setDelegate(std::dynamic_pointer_cast<ui::CollectionViewDelegate>(self));
    strip->setDataSource(std::dynamic_pointer_cast<ui::CollectionViewDataSource>(self));
  }
}

void HomeVC::viewDidLayoutSubviews() {
  ui::ViewController::viewDidLayoutSubviews();
  auto grid = collection_website.lock();
  if (!grid) return;
  // Invalidating and laying out at once makes contentSize current before the height constraint
  // takes it, so the grid's frame is as tall as all of its items.
  grid->invalidateLayout();
  grid->layoutIfNeeded();
  if (auto height = height_of_collection.lock()) height->constant = grid->contentSize().height;
}

namespace {

// The search value as a form sends it: letters, digits and "*-._" stay, every other byte is
// escaped ("?", "&", "#", "+", "=" and "/" included), so a server reads the whole text as the one
// value of "q" however it splits an address. Blanks are written "%20", which a form's reader
// takes as a blank too.
std::string formEncodedValue(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // Reserved for the worst case, where every byte becomes three characters.
  out.reserve(text.size() * 3);
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // isalnum is given the unsigned byte, because a negative char is undefined for it. The b <
    // 0x80 test keeps escaping any byte a locale might count as a letter, so "é" in UTF-8 (bytes
    // C3 A9) becomes %C3%A9.
    if (std::isalnum(b) && b < 0x80) {
      out += c;
    } else if (c == '*' || c == '-' || c == '.' || c == '_') {
      out += c;
    } else {
      out += '%';
      // High nibble, then low nibble: a blank (0x20) becomes %20 and "&" (0x26) becomes %26.
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

}  // namespace

std::optional<foundation::URL> HomeVC::webSearchURL(const std::string& text) {
  std::string base = foundation::Settings::shared().value(foundation::setting::kSearchEngineBaseUrl);
  while (!base.empty() && base.back() == '/') base.pop_back();
  // For the text "cats & dogs" the query becomes q=cats%20%26%20dogs. When no URL can be made from
  // the result, the caller gets nullopt.
  return foundation::URL::fromString(base + "/search?q=" + formEncodedValue(text));
}

void HomeVC::searchOrDownload() {
  auto field = tf_search.lock();
  // An empty field or a gone outlet does nothing, and the field keeps its text.
  if (!field || field->text().empty()) return;
  const std::string text = field->text();
  // Web search is the default whenever isShowPopup is set or the text is not a supported video
  // link.
  bool webSearch = isShowPopup || !isSupportedVideoLink(text);
  if (!webSearch) {
    // downloadURL is stored before the device and status checks, so it keeps the last supported
    // link even when web search wins below.
    downloadURL = text;
    // On an iPad, or when objisDownload's status is anything but 1, a supported link is searched
    // as text as well.
    webSearch = deviceModel().find("iPad") != std::string::npos || objisDownload().status != 1;
  }
  if (webSearch) {
    auto address = webSearchURL(text);
    // If no address can be built, the raw text itself is handed to the web page screen.
    pushPage("WebVC", address ? address->absoluteString() : text);
  } else {
    // The delegate is set before the request so the reply reaches this screen. The loader then
    // shows until didFetchDownloadModel or didFailFetchingDownload leads to it being hidden.
    DownloadAPI::setDelegate(std::dynamic_pointer_cast<DownloadApiManagerDelegate>(shared()));
    DownloadAPI::fetchMedia(*downloadURL);
    if (auto loader = view_loader.lock()) loader->setHidden(false);
  }
  // The field is cleared in both branches once its text has been taken.
  field->setText("");
}

// Nothing is pushed without a navigation controller, a storyboard and a screen for the identifier.
// Only screens that implement PageAddressReceiver receive the address.
void HomeVC::pushPage(const char* identifier, const std::string& address) {
  auto nav = navigationController();
  auto board = storyboard();
  if (!nav || !board) return;
  auto screen = board->instantiateViewController(identifier);
  if (!screen) return;
  setPageAddress(*screen, address);
  nav->pushViewController(screen, true);
}

void HomeVC::presentDownloadSheet(const DownloadModel& model) {
  auto board = storyboard();
  auto screen = board ? std::dynamic_pointer_cast<DownloadVC>(board->instantiateViewController(DownloadVC::kStoryboardIdentifier))
                      : nullptr;
  if (screen) {
    screen->video = model;
    screen->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
    if (auto sheet = screen->sheetPresentationController()) {
      // The sheet's single detent is a share of the screen height: a screen 844 points high gives
      // 844 / 1.7 ≈ 496 points with a notch and 844 / 1.5 ≈ 563 points without.
      const double height = ui::Screen::main().bounds().size.height / (hasNotch() ? 1.7 : 1.5);
      sheet->setDetents({ui::SheetDetent::custom(height)});
      sheet->setPrefersGrabberVisible(true);
    }
    present(screen, true);
  }
  // The loader is hidden even when no sheet could be made. showLinkFailure relies on this hidden
  // loader to stay silent for a request that already opened a sheet.
  if (auto loader = view_loader.lock()) loader->setHidden(true);
}

void HomeVC::action_paste() {
  auto text = ui::Pasteboard::general().string();
  // A pasteboard without text leaves the field as it was.
  if (!text) return;
  if (auto field = tf_search.lock()) field->setText(*text);
}

void HomeVC::action_video() {
  auto nav = navigationController();
  auto board = storyboard();
  if (!nav || !board) return;
  if (auto screen = board->instantiateViewController("PopularVideoVC")) nav->pushViewController(screen, true);
}

void HomeVC::action_seeMore() {
  // Index 1 is the tab bar's second tab.
  if (auto tabs = tabBarController()) tabs->setSelectedIndex(1);
}

bool HomeVC::textFieldShouldReturn(ui::TextField& textField) {
  // Editing ends first, so the keyboard goes away before a sheet or page opens.
  static_cast<ui::View&>(textField).endEditing(true);
  searchOrDownload();
  return true;
}

int HomeVC::numberOfItems(ui::CollectionView& collectionView, int) {
  // Tag 0 is the website grid; any other tag counts as the short-video strip.
  return static_cast<int>(collectionView.tag() != 0 ? shortsLinks().size() : websiteList().size());
}

std::shared_ptr<ui::CollectionViewCell> HomeVC::cellForItem(ui::CollectionView& collectionView,
                                                            const ui::IndexPath& indexPath) {
  const size_t item = static_cast<size_t>(indexPath.item());
  if (collectionView.tag() != 0) {
    auto cell = collectionView.dequeueReusableCell(ShortsCVC::kReuseIdentifier, indexPath);
    const auto& links = shortsLinks();
    // The cast and the bound check leave a cell of another type, or an item past the list,
    // unconfigured instead of failing.
    if (auto shorts = std::dynamic_pointer_cast<ShortsCVC>(cell); shorts && item < links.size()) {
      if (auto thumb = shorts->img_thumb.lock()) thumb->setImage(ui::Image::named(links[item].thumbnailImageName));
    }
    return cell;
  }
  auto cell = collectionView.dequeueReusableCell(WebsiteCVC::kReuseIdentifier, indexPath);
  const auto& sites = websiteList();
  if (auto website = std::dynamic_pointer_cast<WebsiteCVC>(cell); website && item < sites.size()) {
    if (auto logo = website->img_websiteLogo.lock()) logo->setImage(sites[item].logo);
    if (auto name = website->lbl_nameWebsite.lock()) name->setText(sites[item].title);
  }
  return cell;
}

std::optional<ui::Size> HomeVC::sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath&) {
  const ui::Size size = collectionView.bounds().size;
  // Short cells are the strip's width divided by 3.3 at the strip's full height, so a 330-wide
  // strip gets 100-wide cells. Website cells are square at a quarter of the grid's width: 80 by 80
  // in a 320-wide grid.
  if (collectionView.tag() != 0) return ui::Size{size.width / 3.3, size.height};
  return ui::Size{size.width * 0.25, size.width * 0.25};
}

void HomeVC::didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
  const size_t item = static_cast<size_t>(indexPath.item());
  if (collectionView.tag() != 0) {
    const auto& links = shortsLinks();
    // A short opens "DefultShortsVC" with its address; a website below opens "WebVC" with its
    // address.
    if (item < links.size()) pushPage("DefultShortsVC", links[item].address);
    return;
  }
  const auto& sites = websiteList();
  if (item < sites.size()) pushPage("WebVC", sites[item].address);
}

void HomeVC::setNativeSlotHidden(bool hidden) {
  if (auto slot = native.lock()) slot->setHidden(hidden);
}

void HomeVC::didFetchDownloadModel(const DownloadModel& model) {
  std::weak_ptr<HomeVC> weak = std::static_pointer_cast<HomeVC>(shared());
  // The model is captured by value for the hop to the main queue, where the sheet is presented.
  core::onMain(weak, [model](HomeVC& self) { self.presentDownloadSheet(model); });
}

void HomeVC::didFailFetchingDownload(const std::string& message) {
  core::print("Error " + message);
  // On the main queue after the sheet a decoded reply opens, which has hidden the loader by then:
  // only a request that brought no sheet is told.
  std::weak_ptr<HomeVC> weak = std::static_pointer_cast<HomeVC>(shared());
  core::onMain(weak, [message](HomeVC& self) { self.showLinkFailure(message); });
}

void HomeVC::showLinkFailure(const std::string& message) {
  auto loader = view_loader.lock();
  // A hidden loader means no request is waiting here, either because a sheet already opened or
  // because none was started; the failure is then only logged.
  if (!loader || loader->isHidden()) return;
  loader->setHidden(true);
  present(makeErrorAlert(*this, message), true);
}

}  // namespace lumora
