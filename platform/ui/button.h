#pragma once
// UIButton: titles, attributed titles, title colours and images kept per control state; a state
// without its own value shows the normal state's. The title label and image view follow the
// current state. A tap sends touchDown then touchUpInside. Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/attributed_string.h"
#include "platform/ui/control.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace ui {

class Button : public Control {
 public:
  enum class Type { Custom, System, Close, DetailDisclosure, ContactAdd };

  Button();
  explicit Button(const Rect& frame);
  explicit Button(Type type);
  std::string className() const override { return "UIButton"; }
  Type buttonType() const { return type_; }

  void setTitle(std::optional<std::string> title, ControlState state);
  std::optional<std::string> title(ControlState state) const;
  std::optional<std::string> currentTitle() const { return title(state()); }

  void setAttributedTitle(std::optional<AttributedString> title, ControlState state);
  std::optional<AttributedString> attributedTitle(ControlState state) const;
  std::optional<AttributedString> currentAttributedTitle() const { return attributedTitle(state()); }

  void setTitleColor(std::optional<Color> color, ControlState state);
  std::optional<Color> titleColor(ControlState state) const;

  void setImage(ImagePtr image, ControlState state);
  ImagePtr image(ControlState state) const;
  ImagePtr currentImage() const { return image(state()); }

  void setBackgroundImage(ImagePtr image, ControlState state);
  ImagePtr backgroundImage(ControlState state) const;

  // Made on first use, like the platform's; its text and colour follow the current state.
  std::shared_ptr<Label> titleLabel();
  std::shared_ptr<ImageView> imageView();
  // The title label and image view if already made (drawing never makes them).
  const Label* titleLabelIfMade() const { return titleLabel_.get(); }
  const ImageView* imageViewIfMade() const { return imageView_.get(); }

  void setEnabled(bool enabled) override;
  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;

  Size sizeThatFits(Size size) const override;

 private:
  void refresh();
  template <typename T>
  static std::optional<T> lookup(const std::map<ControlState, T>& m, ControlState state);

  Type type_ = Type::Custom;
  std::map<ControlState, std::string> titles_;
  std::map<ControlState, AttributedString> attributedTitles_;
  std::map<ControlState, Color> titleColors_;
  std::map<ControlState, ImagePtr> images_;
  std::map<ControlState, ImagePtr> backgroundImages_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
};

}  // namespace ui
