/*
 * Runs the movie-picking step for an edit type that was set on this screen before the upload tap.
 * action_upload asks the shared permission manager for gallery access, and on a grant showPicker
 * presents a library picker limited to movies, with this controller as its delegate. When a pick
 * finishes, the picker is dismissed and toolFor maps editType to a tool screen. That tool gets the
 * picked URL and is presented full screen. Cancelling only dismisses the picker.
 */
#include "video-editing/upload_video_vc.h"

#include "platform/core/log.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/storyboard.h"
#include "video-editing/clearity_vc.h"
#include "video-editing/compare_vc.h"
#include "video-editing/editor_services.h"
#include "video-editing/frame_vc.h"
#include "video-editing/mute_video_vc.h"
#include "video-editing/repeat_vc.h"
#include "video-editing/rotate_vc.h"
#include "video-editing/speed_vc.h"
#include "video-editing/split_video_vc.h"
#include "video-editing/trim_vc.h"

namespace lumora {
namespace {

// Hands the picked address to whichever tool the route made.
void setVideoURL(ui::ViewController& tool, const std::optional<foundation::URL>& url) {
  // The first matching type wins; a tool of none of these types gets no URL, and nothing reports
  // it.
  if (auto* t = dynamic_cast<TrimVC*>(&tool)) t->videoURL = url;
  else if (auto* s = dynamic_cast<SplitVideoVC*>(&tool)) s->videoURL = url;
  else if (auto* r = dynamic_cast<RepeatVC*>(&tool)) r->videoURL = url;
  else if (auto* o = dynamic_cast<RotateVC*>(&tool)) o->videoURL = url;
  else if (auto* m = dynamic_cast<MuteVideoVC*>(&tool)) m->videoURL = url;
  else if (auto* c = dynamic_cast<CompareVC*>(&tool)) c->videoURL = url;
  else if (auto* f = dynamic_cast<FrameVC*>(&tool)) f->videoURL = url;
  else if (auto* p = dynamic_cast<SpeedVC*>(&tool)) p->videoURL = url;
  else if (auto* b = dynamic_cast<ClearityVC*>(&tool)) b->videoURL = url;
}

}  // namespace

// Both action_upload and its callback dereference objPermission, so it has to be non-null.
UploadVideoVC::UploadVideoVC() : objPermission(PermissionManager::shared()) {}

void UploadVideoVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  if (auto nav = navigationController()) nav->setNavigationBarHidden(true, false);
  // The size checks let fewer than two label outlets pass quietly, and expired weak references are
  // skipped.
  if (lbl_upload.size() > 0)
    if (auto label = lbl_upload[0].lock()) label->setFont(editorFont("ZalandoSans-SemiBold", 22));
  if (lbl_upload.size() > 1)
    if (auto label = lbl_upload[1].lock()) label->setFont(editorFont("ZalandoSans-Regular", 14));
  if (auto label = lbl_chooseVideo.lock()) label->setFont(editorFont("ZalandoSans-SemiBold", 15));
}

void UploadVideoVC::action_back() {
  if (auto nav = navigationController()) nav->popViewController(true);
}

void UploadVideoVC::action_upload() {
  core::print("Hello");
  // The check shows the settings alert itself for an access already denied or restricted; for a
  // refusal it asked about, or any other answer, this screen shows it.
  const bool askedBefore = objPermission->isGalleryPermissionGranted;
  const auto status = photos::PhotoLibrary::authorizationStatus();
  // Worked out before checkGalleryPermission runs, so the callback judges by the state at the tap.
  // For example, a false flag with status Denied gives true, and the callback then shows no second
  // alert.
  const bool checkShowsAlert = !askedBefore && (status == photos::AuthorizationStatus::Denied ||
                                                status == photos::AuthorizationStatus::Restricted);
  // The callback holds only a weak reference, so a pending check does not keep this screen alive;
  // if the screen is gone, the answer is dropped.
  std::weak_ptr<UploadVideoVC> weak = std::static_pointer_cast<UploadVideoVC>(shared());
  objPermission->checkGalleryPermission([weak, checkShowsAlert](bool granted) {
    auto self = weak.lock();
    if (!self) return;
    if (granted) {
      self->showPicker();
      return;
    }
    if (!checkShowsAlert) self->objPermission->showPermissionAlert(PermissionType::gallery);
  });
}

void UploadVideoVC::showPicker() {
  auto picker = std::make_shared<ui::ImagePickerController>();
  // This controller becomes the delegate, so the finish and cancel methods below receive the
  // result.
  picker->delegate = std::static_pointer_cast<UploadVideoVC>(shared());
  picker->sourceType = ui::ImagePickerController::SourceType::PhotoLibrary;
  picker->mediaTypes = {ui::ImagePickerController::kMediaTypeMovie};
  picker->allowsEditing = false;
  present(picker, true);
}

void UploadVideoVC::imagePickerControllerDidCancel(ui::ImagePickerController& picker) { picker.dismiss(true); }

std::optional<UploadVideoVC::Route> UploadVideoVC::toolFor(const std::string& type) const {
  if (type == "Trim") {
    auto board = storyboard();
    auto tool = board ? board->instantiateViewController(TrimVC::kStoryboardIdentifier) : nullptr;
    // A missing storyboard or identifier gives no route, so a Trim pick then opens nothing.
    if (!tool) return std::nullopt;
    return Route{tool, false};
  }
  if (type == "Split") return Route{std::make_shared<SplitVideoVC>(), true};
  if (type == "Repeat") return Route{std::make_shared<RepeatVC>(), true};
  if (type == "Rotate") return Route{std::make_shared<RotateVC>(), true};
  if (type == "Mute") return Route{std::make_shared<MuteVideoVC>(), true};
  // The match is exact, so "Comparise" must be spelled this way in editType.
  if (type == "Comparise") return Route{std::make_shared<CompareVC>(), true};
  if (type == "Frame") return Route{std::make_shared<FrameVC>(), true};
  if (type == "Speed") return Route{std::make_shared<SpeedVC>(), true};
  if (type == "Boost") return Route{std::make_shared<ClearityVC>(), true};
  return std::nullopt;
}

void UploadVideoVC::imagePickerControllerDidFinishPicking(ui::ImagePickerController& picker,
                                                          const ui::PickedMediaInfo& info) {
  picker.dismiss(true);
  // These lines only log; the image branch is checked first, so a movie is logged only when no
  // image is attached.
  if (info.originalImage)
    core::print("Selected image: <UIImage " + std::to_string(static_cast<int>(info.originalImage->size().width)) + "x" +
                std::to_string(static_cast<int>(info.originalImage->size().height)) + ">");
  else if (info.mediaURL)
    core::print("Selected video URL: " + info.mediaURL->description());
  // The picker has already been dismissed, so with no editType or an unknown one the user is
  // simply back on this screen.
  if (!editType) return;
  auto route = toolFor(*editType);
  if (!route) return;
  route->tool->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
  std::optional<foundation::URL> url;
  // Only a file URL is passed on; any other URL, or none, leaves the tool with an empty optional.
  if (info.mediaURL && info.mediaURL->isFileURL()) url = info.mediaURL;
  setVideoURL(*route->tool, url);
  present(route->tool, route->animated);
}

}  // namespace lumora
