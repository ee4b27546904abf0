/*
 * ImageView holds a main image, a highlighted image and a list of animation images, and answers
 * size questions from the main image alone. startAnimating only sets a flag, and only when there
 * are animation images to run through. Every constructor turns user interaction off.
 */
#pragma once
// UIImageView: an image (or a sequence of images it can animate through) shown with a content
// mode. Main thread only.
#include <vector>

#include "platform/ui/image.h"
#include "platform/ui/view.h"

namespace ui {

class ImageView : public View {
 public:
  ImageView() { setUserInteractionEnabled(false); }
  explicit ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }
  // Delegating to the default constructor keeps user interaction off for this constructor too.
  explicit ImageView(ImagePtr image) : ImageView() { setImage(std::move(image)); }
  std::string className() const override { return "UIImageView"; }

  const ImagePtr& image() const { return image_; }
  void setImage(ImagePtr image) { image_ = std::move(image); }
  const ImagePtr& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(ImagePtr image) { highlightedImage_ = std::move(image); }

  const std::vector<ImagePtr>& animationImages() const { return animationImages_; }
  void setAnimationImages(std::vector<ImagePtr> images) { animationImages_ = std::move(images); }
  double animationDuration = 0;
  int animationRepeatCount = 0;
  // With an empty image list, the view stays not animating.
  void startAnimating() { animating_ = !animationImages_.empty(); }
  void stopAnimating() { animating_ = false; }
  bool isAnimating() const { return animating_; }

  // Without an image, −1 × −1 stands for no intrinsic size.
  Size intrinsicContentSize() const override { return image_ ? image_->size() : Size{-1, -1}; }
  // Without an image, the current bounds size is returned and the offered size is ignored.
  Size sizeThatFits(Size) const override { return image_ ? image_->size() : bounds().size; }

 private:
  ImagePtr image_;
  ImagePtr highlightedImage_;
  std::vector<ImagePtr> animationImages_;
  bool animating_ = false;
};

}  // namespace ui
