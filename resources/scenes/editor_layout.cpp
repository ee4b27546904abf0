/*
 * Builds the shared pieces of the editing tools' screens as views with fixed frames. Each builder
 * reads the root's bounds, adds its piece to the root and returns it, so the root from makeRoot
 * must exist first. saveButtonTop is the same y that makeSaveButton places the button at, so a
 * caller can use it for the preview's bottom edge. makeLoader lays its overlay over whatever the
 * root already holds, so the order of calls decides what it covers.
 */
#include "resources/scenes/editor_layout.h"

#include "app-shell/config/shared_routines.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/image.h"
#include "platform/ui/screen.h"
#include "resources/scenes/scene_kit.h"

namespace lumora::editorlayout {
namespace {

// Insets in points: the side margin, the top of the title row, the save button's height, and the
// gap under the save button.
constexpr double kSide = 20;
constexpr double kTop = 60;
constexpr double kButtonHeight = 52;
constexpr double kBottom = 40;

}  // namespace

std::shared_ptr<ui::View> makeRoot() { return scenekit::makeRootView(ui::Color::black()); }

std::shared_ptr<ui::Label> makeTitle(ui::View& root, const std::string& text) {
  const double width = root.bounds().size.width;
  // The title leaves 64 on each side for the close button at x 20 to 52; on a 375-wide root it is
  // 247 wide and centred.
  auto label = std::make_shared<ui::Label>(ui::Rect{{64, kTop}, {width - 128, 32}});
  label->setOutletName("lbl_title");
  label->setText(text);
  label->setTextColor(ui::Color::white());
  label->setTextAlignment(ui::TextAlignment::Center);
  root.addSubview(label);
  return label;
}

std::shared_ptr<ui::Button> makeCloseButton(ui::View& root, const std::string& outlet) {
  auto button = std::make_shared<ui::Button>(ui::Rect{{kSide, kTop}, {32, 32}});
  button->setOutletName(outlet);
  button->setImage(ui::Image::systemName("xmark"), ui::ControlStates::kNormal);
  // The editors are dark: the cross is white like their title.
  button->setTintColor(ui::Color::white());
  root.addSubview(button);
  return button;
}

std::shared_ptr<ui::View> makePreview(ui::View& root, double bottom) {
  const double width = root.bounds().size.width;
  // The preview starts 48 under the title row's top (y 108); its height is `bottom` minus 108, so
  // `bottom` must lie below y 108. For example, a 375-wide root with bottom 700 gives the frame
  // (20, 108, 335, 592).
  const double top = kTop + 48;
  auto preview = std::make_shared<ui::View>(ui::Rect{{kSide, top}, {width - 2 * kSide, bottom - top}});
  preview->setOutletName("view_player");
  preview->setBackgroundColor(ui::Color::darkGray());
  // Clipping keeps whatever is drawn into the preview inside its frame.
  preview->setClipsToBounds(true);
  root.addSubview(preview);
  return preview;
}

// On an 812-high root this is 812 - 40 - 52 = 720.
double saveButtonTop(const ui::View& root) { return root.bounds().size.height - kBottom - kButtonHeight; }

std::shared_ptr<ui::Button> makeSaveButton(ui::View& root, const std::string& title) {
  const double width = root.bounds().size.width;
  auto button = std::make_shared<ui::Button>(ui::Rect{{kSide, saveButtonTop(root)}, {width - 2 * kSide, kButtonHeight}});
  button->setOutletName("btn_save");
  button->setTitle(title, ui::ControlStates::kNormal);
  button->setTitleColor(ui::Color::white(), ui::ControlStates::kNormal);
  button->setBackgroundColor(accentColor());
  // Half the height (26) rounds both ends into a capsule.
  button->layer()->setCornerRadius(kButtonHeight / 2);
  // While it works ("Compressing...") the button is off, and looks it: a dim fill, a softer title.
  button->setClipsToBounds(true);
  const ui::Color accent = accentColor();
  // The disabled fill is a 1x1 image of the accent with each channel at 45% and full alpha. The
  // clipping set above keeps it inside the rounded corners.
  button->setBackgroundImage(
      ui::Image::filled(ui::Color(accent.r * 0.45, accent.g * 0.45, accent.b * 0.45, 1), {1, 1}),
      ui::ControlStates::kDisabled);
  button->setTitleColor(ui::Color::white().withAlphaComponent(0.7), ui::ControlStates::kDisabled);
  root.addSubview(button);
  return button;
}

std::shared_ptr<ui::View> makeLoader(ui::View& root) {
  // The overlay spans the whole root in half-transparent black.
  auto loader = std::make_shared<ui::View>(root.bounds());
  loader->setOutletName("view_loader");
  loader->setBackgroundColor(ui::Color::black().withAlphaComponent(0.5));
  // A way out of a long export: the user is never held in a busy tool.
  loader->setUserInteractionEnabled(false);
  auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::Large);
  // The large spinner's own size, as the platform gives it; white on the dimmed screen.
  constexpr double kSpinner = 37;
  // Centred on the root: on a 375x812 root the spinner's origin is (169, 387.5).
  spinner->setFrame({{(root.bounds().size.width - kSpinner) / 2, (root.bounds().size.height - kSpinner) / 2},
                     {kSpinner, kSpinner}});
  spinner->color = ui::Color::white();
  // The spinner stays visible even when it is stopped.
  spinner->setHidesWhenStopped(false);
  spinner->startAnimating();
  loader->addSubview(spinner);
  root.addSubview(loader);
  return loader;
}

}  // namespace lumora::editorlayout
