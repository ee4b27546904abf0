#pragma once
// The download sheet: the resolved video's thumbnail and title, the quality rows, and the download
// of the first media file with a percentage and a haptic tick per progress report. A finished
// download is checked (an HTTP success status and a real video), copied into Documents under a
// fresh name (written beside it and renamed when complete), added to the photo library, and the
// sheet closes with the result toast. A transfer that fails ends with the red toast too.
//
// Threads: the screen works on the main queue; its download session's delegate calls (progress,
// the copy and the photo-library request) run on the session's own queue and hop to the main
// queue before they touch the screen. The session keeps the screen until the transfer ends.
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "app-shell/ads/native_manager.h"
#include "app-shell/permission_manager.h"
#include "online-video/api/download_model.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_session.h"
#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

namespace lumora {

class DownloadVC : public ui::ViewController,
                   public foundation::URLSessionDelegate,
                   public NativeManagerDelegate {
 public:
  static constexpr const char* kStoryboardIdentifier = "DownloadVC";

  std::string className() const override { return "DownloadVC"; }

  // Outlets.
  std::weak_ptr<ui::ImageView> img_videoThumb;
  std::weak_ptr<ui::Label> lbl_videoTitle;
  std::vector<std::weak_ptr<ui::View>> view_select;
  std::vector<std::weak_ptr<ui::Label>> lbl_HD;
  std::vector<std::weak_ptr<ui::ImageView>> img_selectCircle;
  std::weak_ptr<ui::Button> btn_download;
  std::weak_ptr<ui::Label> lbl_process;
  std::weak_ptr<ui::Label> lbl_count;
  std::weak_ptr<ui::View> native;

  std::optional<DownloadModel> video;
  std::shared_ptr<PermissionManager> manager = PermissionManager::shared();
  std::shared_ptr<NativeManager> objNative = std::make_shared<NativeManager>();

  void viewDidLoad() override;

  void configure();
  void selectQuality(int index);
  void action_selectHD(ui::Control& sender) { selectQuality(sender.tag()); }
  void action_download();
  void startDownload();
  void beginDownload(const foundation::URL& url);
  // On the session's queue, with the temporary file.
  void saveDownloadedFile(const foundation::URL& location);
  void presentGalleryAlert();

  // The running download's session (the session itself lives as long as its transfer).
  std::shared_ptr<foundation::URLSession> videoDownloadSession() const;

  // Download delegate.
  void didWriteData(foundation::URLSession& session, foundation::URLSessionDownloadTask& task,
                    std::int64_t bytesWritten, std::int64_t totalBytesWritten,
                    std::int64_t totalBytesExpectedToWrite) override;
  void didFinishDownloadingTo(foundation::URLSession& session, foundation::URLSessionDownloadTask& task,
                              const foundation::URL& location) override;
  void didCompleteWithError(foundation::URLSession& session, foundation::URLSessionTask& task,
                            const core::OptionalError& error) override;

  void nativeAdDidLoad(int) override { setNativeSlotHidden(false); }
  void nativeAdDidFail(int) override { setNativeSlotHidden(true); }
  void setNativeSlotHidden(bool hidden);

  // The result step and the toast sequence (main queue).
  static void finishDownload(const std::weak_ptr<DownloadVC>& screen, bool success);
  static void showToastSequence(bool success);

 private:
  bool isCurrentSession(const foundation::URLSession& session) const;
  void clearSession();

  mutable std::mutex sessionMutex_;
  std::weak_ptr<foundation::URLSession> session_;
};

}  // namespace lumora
