/*
 * Frame-size tool. The static functions hold the geometry: previewRatio and exportRatio map a
 * button tag to a height-over-width ratio, and framing turns a track's size and orientation into a
 * render size and layer transform. selectFrame restyles the buttons, stores the tag and reshapes
 * the preview. exportFramedVideo builds a one-instruction composition from framing and exports it
 * to the fixed temporary file. On the main queue it then reports a failure or hands the file to
 * saveToPhotoLibrary. saving_ is set just before the export starts and cleared on each ending that
 * reaches an open screen.
 */
#include "video-editing/frame_vc.h"

#include <algorithm>
#include <cmath>

#include "platform/av/asset.h"
#include "platform/av/export_session.h"
#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/ui/color.h"
#include "video-editing/editor_services.h"

namespace lumora {

// Example: tag 0 gives 1.6, so a 300-point-wide area asks for a 480-point preview (selectFrame
// caps it at the area's height). Tags 6 and up, and negative tags, give 1.875.
double FrameVC::previewRatio(int tag) {
  switch (tag) {
    case 0: return 8.0 / 5;
    case 1: return 5.0 / 4;
    case 2: return 7.0 / 5;
    case 3: return 4.0 / 3;
    case 4: return 5.0 / 3;
    case 5: return 3.0 / 2;
    default: return 15.0 / 8;
  }
}

// Tag 0 exports at 16/9 even though its preview uses 8/5; tags 1–5 reuse the preview ratio; every
// other tag yields nothing, which keeps the track's upright height.
std::optional<double> FrameVC::exportRatio(int tag) {
  if (tag == 0) return 16.0 / 9;
  if (tag >= 1 && tag <= 5) return previewRatio(tag);
  return std::nullopt;
}

// Worked case: a track whose upright box is 1080×1920, tag 1: m = 1080·1.25 = 1350, y =
// (1920−1350)/2 = 285, so the picture moves up 285 and the middle band is kept. Landscape
// 1920×1080, tag 0: m ≈ 3413.3, y ≈ −1166.7, so the picture moves down between empty bands.
FrameVC::Framing FrameVC::framing(av::Size natural, const av::AffineTransform& preferred, int tag) {
  // The upright picture, moved so its top-left corner is at the origin.
  const av::Point corners[] = {preferred.apply(av::Point{0, 0}), preferred.apply(av::Point{natural.width, 0}),
                               preferred.apply(av::Point{0, natural.height}),
                               preferred.apply(av::Point{natural.width, natural.height})};
  // A bounding box over all four corners, since a rotation can put the picture's origin at any
  // corner.
  double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const auto& c : corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  const double w = maxX - minX;
  const double h = maxY - minY;
  // Without an export ratio, m stays h and y stays 0, so the upright picture is rendered as is.
  double m = h, y = 0;
  if (auto ratio = exportRatio(tag)) {
    m = w * *ratio;
    y = (h - m) / 2;
  }
  Framing f;
  f.renderSize = {w, m};
  // Order matters: orientation first, then shifting the box to the origin, then the vertical
  // centring offset.
  f.transform = preferred.concatenating(av::AffineTransform::translation(-minX, -minY))
                    .concatenating(av::AffineTransform::translation(0, -y));
  return f;
}

FrameVC::FrameVC() { setNibName(kNibName); }

void FrameVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  for (auto& weak : btn_frameSize)
    if (auto button = weak.lock()) button->titleLabel()->setFont(editorFont("ZalandoSans-SemiBold", 12));
  // Aspect fill makes the preview cover the whole area at any frame ratio.
  buildPreview(*this, av::VideoGravity::ResizeAspectFill);
}

void FrameVC::viewWillLayoutSubviews() {
  ui::ViewController::viewWillLayoutSubviews();
  layoutPreviewLater(*this);
}

void FrameVC::viewDidDisappear(bool animated) {
  ui::ViewController::viewDidDisappear(animated);
  // Pausing keeps a hidden screen from playing on.
  if (player) player->pause();
}

void FrameVC::selectFrame(ui::Button& sender) {
  // Falls back to system blue when the named colour is missing.
  const ui::Color accent = ui::Color::named("AccentColor").value_or(ui::Color::systemBlue());
  // Every button is reset first, so only the sender ends up highlighted.
  for (auto& weak : btn_frameSize) {
    auto button = weak.lock();
    if (!button) continue;
    button->setBackgroundColor(ui::Color::clear());
    button->titleLabel()->setTextColor(ui::Color::darkGray());
    button->titleLabel()->setFont(editorFont("ZalandoSans-Regular", 12));
    button->setTitleColor(ui::Color::darkGray(), ui::ControlStates::kNormal);
  }
  sender.setBackgroundColor(accent.withAlphaComponent(0.3));
  sender.setTitleColor(accent, ui::ControlStates::kNormal);
  sender.titleLabel()->setFont(editorFont("ZalandoSans-SemiBold", 12));
  // The export reads this tag later, so the preview and the saved frame follow the same choice.
  selectedFrameTag = sender.tag();

  auto preview = view_player.lock();
  if (!preview) return;
  auto reference = preview->superview();
  // The superview's bounds are the space available; without a superview the preview's own bounds
  // are used.
  const ui::Rect area = reference ? reference->bounds() : preview->bounds();
  // E.g. an area 360 wide and 500 high with tag 0: 360·1.6 = 576, capped to 500.
  const double height = std::min(area.size.height, area.size.width * previewRatio(selectedFrameTag));
  ui::Rect frame = preview->frame();
  frame.size.height = height;
  preview->setFrame(frame);
  if (playerLayer) setPlayerLayerFrame(*preview, playerLayer);
}

void FrameVC::exportFramedVideo() {
  if (!videoURL) return;
  // One save at a time: both would write the same file.
  if (saving_) return;
  auto asset = av::URLAsset::make(*videoURL);
  auto tracks = asset->tracks(av::MediaType::Video);
  // No video track means no export, and saving_ stays false.
  if (tracks.empty()) return;
  const auto& track = tracks.front();
  auto session = av::ExportSession::make(asset, av::kExportPresetHighestQuality);
  // The file is cleared before the session check, so even a failed make removes a previous export.
  const foundation::URL output = freshTemporaryOutput(kExportFileName);
  if (!session) return;
  session->setOutputURL(output);
  session->setOutputFileType(av::kFileTypeMPEG4);
  session->setShouldOptimizeForNetworkUse(true);

  const Framing f = framing(track->naturalSize(), track->preferredTransform(), selectedFrameTag);
  auto composition = std::make_shared<av::VideoComposition>();
  composition->renderSize = f.renderSize;
  // Renders at 30 frames a second.
  composition->frameDuration = av::Time(1, 30);
  auto instruction = std::make_shared<av::VideoCompositionInstruction>();
  // A single instruction over the asset's whole duration carries the one layer transform.
  instruction->timeRange = av::TimeRange(av::Time::zero(), asset->duration());
  auto layer = av::VideoCompositionLayerInstruction::make(track);
  layer->setTransform(f.transform, av::Time::zero());
  instruction->layerInstructions.push_back(layer);
  composition->instructions.push_back(instruction);
  session->setVideoComposition(composition);

  // Set only after every early return, so those returns never leave the tool stuck in saving.
  saving_ = true;
  exports_.add(session);
  std::weak_ptr<FrameVC> weak = std::static_pointer_cast<FrameVC>(shared());
  std::weak_ptr<av::ExportSession> weakSession = session;
  // The session is captured weakly so the callback does not keep it alive; a session already gone
  // counts as failed.
  session->exportAsynchronously([weak, weakSession, output] {
    auto finished = weakSession.lock();
    const bool completed = finished && finished->status() == av::ExportStatus::Completed;
    auto error = finished ? finished->error() : std::nullopt;
    onMainOrDiscard(
        weak, completed ? std::optional(output) : std::nullopt, [completed, error, output](FrameVC& self) {
          if (!completed) {
            self.saving_ = false;
            const std::string why = error ? error->localizedDescription : std::string("Unknown error");
            showEditorToast("Failed to saved Video", components::ToastPosition::Bottom, why);
            core::print("❌ Export failed: " + why);
            return;
          }
          // Keeps the screen alive until the library answers, and gives it up on the main queue.
          MainHeld<FrameVC> held(std::static_pointer_cast<FrameVC>(self.shared()));
          saveToPhotoLibrary(
              self.shared(), output,
              // A refusal ends the save without a word.
              [held](photos::AuthorizationStatus) { held->saving_ = false; },
              [held](bool success, std::optional<core::Error> changeError) {
                held->saving_ = false;
                held->showSaveResult(success, changeError);
              });
        });
  });
}

// Logs the result and shows the toast; a success appears at the top, a failure at the bottom with
// its cause.
void FrameVC::showSaveResult(bool success, const std::optional<core::Error>& error) {
  if (success) {
    core::print("✅ Video saved to Photos!");
    showEditorToast("Video saved to Photos!", components::ToastPosition::Top);
    return;
  }
  const std::string why = error ? error->localizedDescription : std::string("Unknown error");
  core::print("❌ Save failed: " + why);
  showEditorToast("Failed to saved Video", components::ToastPosition::Bottom, why);
}

}  // namespace lumora
