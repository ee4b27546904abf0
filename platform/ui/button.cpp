/*
 * Button keeps per-state maps of titles, attributed titles, title colours, images and background
 * images, and resolves the current state through lookup. Most setters and every state change call
 * refresh, which pushes the resolved values into the title label and image view once they exist.
 * sizeThatFits measures the same resolved title and image.
 */
#include "platform/ui/button.h"

#include "platform/ui/text_measurer.h"

namespace ui {

Button::Button() = default;
Button::Button(const Rect& frame) : Control(frame) {}
Button::Button(Type type) : type_(type) {}

// An exact match wins. Otherwise each of selected, highlighted and disabled that is part of a
// combined state is tried in that order, then normal. For example, selected plus highlighted with
// no own entry takes the selected entry first. A state equal to one of those three skips itself
// and falls to normal.
template <typename T>
std::optional<T> Button::lookup(const std::map<ControlState, T>& m, ControlState state) {
  if (auto it = m.find(state); it != m.end()) return it->second;
  // Selected+highlighted and friends fall back to their plainest part, then to normal.
  for (ControlState s : {ControlStates::kSelected, ControlStates::kHighlighted, ControlStates::kDisabled})
    if ((state & s) && state != s)
      if (auto it = m.find(s); it != m.end()) return it->second;
  if (auto it = m.find(ControlStates::kNormal); it != m.end()) return it->second;
  return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, ControlState state) {
  // Passing nothing removes the state's entry, so lookup falls back for it again.
  if (title) titles_[state] = std::move(*title);
  else titles_.erase(state);
  refresh();
}

std::optional<std::string> Button::title(ControlState state) const { return lookup(titles_, state); }

void Button::setAttributedTitle(std::optional<AttributedString> title, ControlState state) {
  if (title) attributedTitles_[state] = std::move(*title);
  else attributedTitles_.erase(state);
  refresh();
}

std::optional<AttributedString> Button::attributedTitle(ControlState state) const {
  return lookup(attributedTitles_, state);
}

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
  if (color) titleColors_[state] = *color;
  else titleColors_.erase(state);
  refresh();
}

std::optional<Color> Button::titleColor(ControlState state) const {
  // Never empty: with no entry for the state or its fallbacks, a system button uses the tint
  // colour and any other type white.
  if (auto c = lookup(titleColors_, state)) return c;
  // A system button's title takes the tint colour, a custom button's is white.
  if (type_ == Type::System) return tintColor();
  return Color::white();
}

void Button::setImage(ImagePtr image, ControlState state) {
  if (image) images_[state] = std::move(image);
  else images_.erase(state);
  refresh();
}

ImagePtr Button::image(ControlState state) const {
  auto i = lookup(images_, state);
  return i ? *i : nullptr;
}

void Button::setBackgroundImage(ImagePtr image, ControlState state) {
  if (image) backgroundImages_[state] = std::move(image);
  else backgroundImages_.erase(state);
}

ImagePtr Button::backgroundImage(ControlState state) const {
  auto i = lookup(backgroundImages_, state);
  return i ? *i : nullptr;
}

std::shared_ptr<Label> Button::titleLabel() {
  // Created on first access with a 15-point system font, then filled for the current state at
  // once.
  if (!titleLabel_) {
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(Font::systemFont(15));
    addSubview(titleLabel_);
    refresh();
  }
  return titleLabel_;
}

std::shared_ptr<ImageView> Button::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<ImageView>();
    // Inserted at index 0, ahead of the title label in subview order.
    insertSubview(imageView_, 0);
    refresh();
  }
  return imageView_;
}

// An attributed title replaces the plain one, and the title colour is applied only when there is
// none, so attributed colours stay. Nothing is created here.
void Button::refresh() {
  ControlState s = state();
  if (titleLabel_) {
    if (auto at = attributedTitle(s)) titleLabel_->setAttributedText(*at);
    else titleLabel_->setText(title(s));
    if (auto c = titleColor(s); c && !attributedTitle(s)) titleLabel_->setTextColor(*c);
  }
  if (imageView_) imageView_->setImage(image(s));
}

void Button::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  refresh();
}

void Button::setSelected(bool selected) {
  Control::setSelected(selected);
  refresh();
}

void Button::setHighlighted(bool highlighted) {
  Control::setHighlighted(highlighted);
  refresh();
}

// The proposed size is ignored. The width is the title width plus the image width and the height
// is the larger of the two, with the title measured in UTF-16 using the label's font or a 15-point
// system font.
Size Button::sizeThatFits(Size) const {
  Size s{0, 0};
  ControlState st = state();
  Font font = titleLabel_ ? titleLabel_->font() : Font::systemFont(15);
  if (auto at = attributedTitle(st)) s = TextMeasurer::size(at->utf16(), font);
  else if (auto t = title(st)) s = TextMeasurer::size(toUtf16(*t), font);
  if (auto img = image(st)) {
    Size is = img->size();
    s.width += is.width;
    s.height = std::max(s.height, is.height);
  }
  return s;
}

}  // namespace ui
