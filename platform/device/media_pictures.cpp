#include "platform/device/media_pictures.h"

#include <map>
#include <mutex>

#include "platform/av/image_generator.h"
#include "platform/av/player.h"
#include "platform/ui/image_renderer.h"
#include "platform/ui/picture_signature.h"
#include "platform/ui/view_drawing.h"
#include "platform/web/web_view.h"

namespace device {
namespace {

// A page not drawn yet is blank, as a fresh web view is: white, with no text of ours on it.
ui::ImagePtr pagePlaceholder(const web::WebView& view) {
  const ui::Size size = view.bounds().size;
  if (size.width <= 0 || size.height <= 0) return nullptr;
  return ui::GraphicsImageRenderer(size).image(
      [&](ui::GraphicsContext& g) { g.fill(ui::Rect({0, 0}, size), ui::Color::white()); });
}

// The frame last decoded, per asset and time: a paused player is not decoded again each redraw.
struct FrameCache {
  std::weak_ptr<av::Asset> asset;
  av::Time time;
  ui::ImagePtr picture;
};

ui::ImagePtr playerFrame(const av::PlayerLayer& layer, ui::Size size) {
  if (!layer.player) return nullptr;
  auto item = layer.player->currentItem();
  if (!item || !item->asset()) return nullptr;
  static FrameCache cache;
  const av::Time now = layer.player->currentTime();
  if (cache.asset.lock() == item->asset() && cache.time == now) return cache.picture;
  av::ImageGenerator generator(item->asset());
  generator.appliesPreferredTrackTransform = true;
  // Two pixels a point is as sharp as the pictures get.
  generator.maximumSize = {size.width * 2, size.height * 2};
  auto result = generator.copyImage(now);
  ui::ImagePtr picture;
  if (result && result->image.width > 0) {
    ui::PixelBuffer px(result->image.width, result->image.height);
    px.rgba = std::move(result->image.pixels);
    picture = ui::Image::withPixels(std::move(px));
  }
  cache = {item->asset(), now, picture};
  return picture;
}

}  // namespace

void installMediaPictures() {
  static std::once_flag once;
  std::call_once(once, [] {
    ui::setViewPictureProvider([](ui::View& view) -> ui::ImagePtr {
      auto* page = dynamic_cast<web::WebView*>(&view);
      if (!page) return nullptr;
      // The picture drawn now is the latest one; the next drawing gets the fresh one.
      page->refreshSnapshot();
      if (auto shot = page->snapshot()) return shot;
      return pagePlaceholder(*page);
    });
    // A page changes by itself (a playing video, an animation): its picture is never taken as unchanged.
    ui::setLiveViewTest([](ui::View& view) { return dynamic_cast<web::WebView*>(&view) != nullptr; });
    ui::setLayerContentsProvider([](const std::any& contents, ui::Size size) -> ui::LayerPicture {
      const auto* layer = std::any_cast<std::shared_ptr<av::PlayerLayer>>(&contents);
      if (!layer || !*layer) return {};
      const av::PlayerLayer& player = **layer;
      ui::LayerPicture shown;
      shown.picture = playerFrame(player, size);
      shown.gravity = player.videoGravity == av::VideoGravity::ResizeAspectFill ? ui::ContentMode::ScaleAspectFill
                      : player.videoGravity == av::VideoGravity::Resize       ? ui::ContentMode::ScaleToFill
                                                                              : ui::ContentMode::ScaleAspectFit;
      const av::AffineTransform& t = player.affineTransform;
      shown.transform = {t.a, t.b, t.c, t.d, t.tx, t.ty};
      return shown;
    });
  });
}

}  // namespace device
