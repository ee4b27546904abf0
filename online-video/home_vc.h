#pragma once
// The home tab: the link-or-search field and its routing (download sheet or in-app web search),
// the popular-videos card, the website grid, the short-video strip, see-more and one native-ad
// slot. On load it shows the update prompt when one is due and, a second later, asks for tracking
// permission. Main thread only; the link client's callbacks hop to the main queue.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app-shell/ads/native_manager.h"
#include "online-video/api/download_api_manager_delegate.h"
#include "platform/foundation/url.h"
#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_constraint.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"

namespace lumora {

class HomeVC : public ui::ViewController,
               public ui::TextFieldDelegate,
               public ui::CollectionViewDataSource,
               public ui::CollectionViewDelegate,
               public NativeManagerDelegate,
               public DownloadApiManagerDelegate {
 public:
  static constexpr const char* kStoryboardIdentifier = "HomeVC";
  static constexpr double kTrackingRequestDelay = 1.0;

  std::string className() const override { return "HomeVC"; }

  // Outlets.
  std::weak_ptr<ui::Label> lbl_title;
  std::weak_ptr<ui::TextField> tf_search;
  std::weak_ptr<ui::View> view_popularPlayer;
  std::vector<std::weak_ptr<ui::Label>> lbl_watchMovie;
  std::weak_ptr<ui::Label> lbl_explore;
  std::weak_ptr<ui::Label> lbl_play;
  std::weak_ptr<ui::CollectionView> collection_website;
  std::weak_ptr<ui::LayoutConstraint> height_of_collection;
  std::weak_ptr<ui::Label> lbl_shortVideos;
  std::weak_ptr<ui::Button> btn_seeMore;
  std::weak_ptr<ui::CollectionView> collection_shorts;
  std::weak_ptr<ui::View> view_loader;
  std::weak_ptr<ui::View> native;

  std::shared_ptr<NativeManager> objNative = std::make_shared<NativeManager>();
  std::optional<std::string> downloadURL;

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  void setupUI();
  void searchOrDownload();
  void presentDownloadSheet(const DownloadModel& model);
  // The results page of the search engine for a text (the text encoded as a form sends a value).
  static std::optional<foundation::URL> webSearchURL(const std::string& text);

  // Actions.
  void action_search() { searchOrDownload(); }
  void action_paste();
  void action_video();
  void action_seeMore();

  // Text field.
  bool textFieldShouldReturn(ui::TextField& textField) override;

  // Collections (the tag tells them apart: 0 is the website grid).
  int numberOfItems(ui::CollectionView& collectionView, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                      const ui::IndexPath& indexPath) override;
  std::optional<ui::Size> sizeForItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
  void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

  void nativeAdDidLoad(int) override { setNativeSlotHidden(false); }
  void nativeAdDidFail(int) override { setNativeSlotHidden(true); }
  void setNativeSlotHidden(bool hidden);

  // Link client (its queue).
  void didFetchDownloadModel(const DownloadModel& model) override;
  void didFailFetchingDownload(const std::string& message) override;
  // A link request that failed while the loader shows: the loader stops and the kit's error
  // alert tells the user why. Main queue.
  void showLinkFailure(const std::string& message);

 private:
  void pushPage(const char* identifier, const std::string& address);
};

}  // namespace lumora
