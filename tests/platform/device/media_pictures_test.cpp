// Pictures of the screen show a player's current frame, decoded from a real small video, and a
// web view's page as the browser last drew it.
#include <gtest/gtest.h>

#include "platform/av/player.h"
#include "platform/av/testing/clip_maker.h"
#include "platform/device/media_pictures.h"
#include "platform/testing/task_environment.h"
#include "platform/ui/graphics_context.h"
#include "platform/ui/layer.h"
#include "platform/ui/view.h"
#include "platform/ui/view_drawing.h"
#include "platform/web/web_view.h"

namespace device {
namespace {

TEST(MediaPicturesTest, APlayerLayerShowsTheFrameAtThePlayersTimeKeepingItsAspect) {
  ::testing::TaskEnvironment env;
  const auto clip = env.home().path() / "clip.mp4";
  ASSERT_FALSE(::testing::makeClip(clip, {}));  // 64 × 48, a bright block at its bottom left
  auto player = av::Player::make(clip);
  auto carrier = std::make_shared<ui::Layer>();
  carrier->contents = av::PlayerLayer::make(player);
  // Twice as wide as the video: it sits in the middle, 128 × 96 of a 256 × 96 layer.
  auto view = std::make_shared<ui::View>(ui::Rect(0, 0, 256, 96));
  view->setBackgroundColor(ui::Color::red());
  carrier->setFrame(view->bounds());
  view->layer()->addSublayer(carrier);
  installMediaPictures();
  ui::GraphicsContext g(view->bounds().size, 1);
  ui::paintView(*view, g.cairo(), false);
  const auto& px = g.pixels();
  const auto luma = [&](int x, int y) {
    const uint8_t* p = px.at(x, y);
    return (p[0] + p[1] + p[2]) / 3;
  };
  EXPECT_EQ(px.at(10, 50)[0], 255);  // the view's own red beside the picture
  EXPECT_EQ(px.at(10, 50)[1], 0);
  EXPECT_GT(luma(70, 90), 180);      // the bright block at the video's bottom left
  EXPECT_LT(luma(180, 90), 100);     // the rest of the frame is dark
  EXPECT_EQ(px.at(250, 50)[0], 255);
}

// The player layer's own gravity and transform reach the picture: mirrored, the bright block moves
// to the bottom right; filled, the frame covers the whole layer.
TEST(MediaPicturesTest, APlayerLayerIsMirroredAndFilledAsItsLayerSays) {
  ::testing::TaskEnvironment env;
  const auto clip = env.home().path() / "clip.mp4";
  ASSERT_FALSE(::testing::makeClip(clip, {}));  // 64 × 48, a bright block at its bottom left
  auto playerLayer = av::PlayerLayer::make(av::Player::make(clip));
  auto carrier = std::make_shared<ui::Layer>();
  carrier->contents = playerLayer;
  auto view = std::make_shared<ui::View>(ui::Rect(0, 0, 256, 96));
  view->setBackgroundColor(ui::Color::red());
  carrier->setFrame(view->bounds());
  view->layer()->addSublayer(carrier);
  installMediaPictures();
  const auto drawn = [&] {
    auto g = std::make_shared<ui::GraphicsContext>(view->bounds().size, 1);
    ui::paintView(*view, g->cairo(), false);
    return g;
  };
  const auto luma = [](const ui::PixelBuffer& px, int x, int y) {
    const uint8_t* p = px.at(x, y);
    return (p[0] + p[1] + p[2]) / 3;
  };
  playerLayer->affineTransform = av::AffineTransform::scale(-1, 1);
  auto mirrored = drawn();
  EXPECT_LT(luma(mirrored->pixels(), 70, 90), 100);
  EXPECT_GT(luma(mirrored->pixels(), 186, 90), 180);
  playerLayer->affineTransform = av::AffineTransform::identity();
  playerLayer->videoGravity = av::VideoGravity::ResizeAspectFill;
  auto filled = drawn();
  const uint8_t* side = filled->pixels().at(10, 50);
  EXPECT_FALSE(side[0] == 255 && side[1] == 0 && side[2] == 0);  // no band of the view's red
}

// A web view whose browser has drawn a plain blue page.
class DrawnWebView : public web::WebView {
 public:
  using web::WebView::WebView;
  ui::ImagePtr snapshot() const override {
    return ui::Image::filled(ui::Color::blue(), bounds().size, 2);
  }
};

TEST(MediaPicturesTest, AWebViewsPictureFillsItsFrameInTheDrawing) {
  ::testing::TaskEnvironment env;
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 200, 120));
  root->setBackgroundColor(ui::Color::red());
  auto page = std::make_shared<DrawnWebView>(ui::Rect(40, 30, 100, 60), web::WebViewConfiguration{});
  root->addSubview(page);
  installMediaPictures();
  ui::GraphicsContext g(root->bounds().size, 2);
  ui::paintView(*root, g.cairo(), false);
  const auto& px = g.pixels();
  const auto isBlue = [&](int x, int y) {
    const uint8_t* p = px.at(x, y);
    return p[0] == 0 && p[1] == 0 && p[2] == 255;
  };
  const auto isRed = [&](int x, int y) {
    const uint8_t* p = px.at(x, y);
    return p[0] == 255 && p[1] == 0 && p[2] == 0;
  };
  // Pixels, at two a point: the frame's corners and middle are the page's, just outside is the root's.
  EXPECT_TRUE(isBlue(81, 61));
  EXPECT_TRUE(isBlue(278, 178));
  EXPECT_TRUE(isBlue(180, 120));
  EXPECT_TRUE(isRed(78, 120));
  EXPECT_TRUE(isRed(282, 120));
  EXPECT_TRUE(isRed(180, 58));
  EXPECT_TRUE(isRed(180, 182));
}

}  // namespace
}  // namespace device
