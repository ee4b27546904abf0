/*
 * Registers two storyboard scenes of the video editor. The hub, for EditingVC, lays out a title,
 * ten option cards in two columns and two ad slots; each card is a tagged button that sends itself
 * to action_loadWeb. The picker, for UploadVideoVC, shows a back button and a dashed upload area
 * holding two labels and a Choose Video button. Each builder fills its owner's outlets and wires
 * its buttons through a weak pointer, so a tap after the screen is gone does nothing. With no live
 * owner, a builder returns a bare root view.
 */
#include "resources/scenes/editing_scenes.h"

#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "resources/scenes/scene_kit.h"
#include "video-editing/editing_vc.h"
#include "video-editing/rectangular_dashed_view.h"
#include "video-editing/upload_video_vc.h"

namespace lumora {
namespace {

// Returns the catalog's AccentColor, or the system blue when the catalog has no such colour.
ui::Color accent() { return ui::Color::named("AccentColor").value_or(ui::Color::systemBlue()); }

// One hub card. The tag goes on the button and identifies the tool; name is the large accented
// line and the button's hidden title; title and subtitle are the lines beneath it.
struct Option {
  int tag;
  const char* name;
  const char* title;
  const char* subtitle;
};

// Two columns of option cards; tag 3 has no tool, so it has no card.
constexpr Option kOptions[] = {
    {0, "Trim", "Trim Video", "Keep the best part"},
    {1, "Crop", "Cut Clip", "Pick start and end"},
    {2, "Split", "Split Video", "Cut in equal parts"},
    {4, "Reverse", "Reverse Video", "Play it backwards"},
    {5, "Rotate", "Rotate Video", "Turn and mirror"},
    {6, "Mute", "Mute Video", "Remove the sound"},
    {7, "Frame", "Frame Size", "Fit any aspect"},
    {8, "Speed", "Video Speed", "Slower or faster"},
    {9, "Compress", "Compress Video", "Make it smaller"},
    {10, "Re-save", "Re-save Video", "Add a copy to Photos"},
};

void registerHub() {
  scenekit::registerScene<EditingVC>(EditingVC::kStoryboardIdentifier, [](const std::weak_ptr<EditingVC>& weak) {
    auto view = scenekit::makeRootView();
    auto self = weak.lock();
    if (!self) return view;
    const double width = view->bounds().size.width;
    auto title = scenekit::makeLabel({20, 56, width - 40, 32}, "lbl_title", "Video Editor");
    view->addSubview(title);
    self->lbl_title = title;

    constexpr double kTop = 100, kCardHeight = 84, kGap = 8, kSide = 16;
    // Two columns between 16-point sides with an 8-point gap, so on a 390-point root each card is
    // 175 wide. The fourth entry, Reverse, falls in column 1, row 1, at (199, 192).
    const double cardWidth = (width - 2 * kSide - kGap) / 2;
    int index = 0;
    for (const Option& option : kOptions) {
      const double x = kSide + (index % 2) * (cardWidth + kGap);
      const double y = kTop + (index / 2) * (kCardHeight + kGap);
      ++index;
      auto card = std::make_shared<ui::Button>(ui::Rect{{x, y}, {cardWidth, kCardHeight}});
      card->setOutletName("btn_option");
      card->setTag(option.tag);
      card->setTitle(std::string(option.name), ui::ControlStates::kNormal);
      // The clear title keeps the button's own text hidden behind the three labels, while the
      // button still carries the option's name.
      card->setTitleColor(ui::Color::clear(), ui::ControlStates::kNormal);
      card->setBackgroundColor(accent().withAlphaComponent(0.08));
      card->layer()->setCornerRadius(14);
      // Each line a little taller than its font (17, 16 and 14 points), so no glyph is clipped.
      auto name = scenekit::makeLabel({{12, 6}, {cardWidth - 24, 23}}, "lbl_optionName", std::string(option.name));
      auto heading = scenekit::makeLabel({{12, 30}, {cardWidth - 24, 21}}, "lbl_editTitle", std::string(option.title));
      auto subtitle =
          scenekit::makeLabel({{12, 53}, {cardWidth - 24, 22}}, "lbl_editSubTitle", std::string(option.subtitle));
      name->setTextColor(accent());
      // Dark enough to read on the card's accent tint.
      subtitle->setTextColor(ui::Color::rgb255(99, 99, 104));
      for (const auto& label : {name, heading, subtitle}) {
        // With interaction off, touches pass through the labels to the card.
        label->setUserInteractionEnabled(false);
        card->addSubview(label);
      }
      card->addTarget(weak, "action_loadWeb:", [weak](ui::Control& sender) {
        if (auto s = weak.lock()) s->action_loadWeb(sender);
      }, ui::ControlEvent::kTouchUpInside);
      view->addSubview(card);
      // Labels are appended in kOptions order, so the three label lists share indices with the
      // cards.
      self->lbl_optionName.push_back(name);
      self->lbl_editTitle.push_back(heading);
      self->lbl_editSubTitle.push_back(subtitle);
    }
    // The 5 is the number of card rows (ten options in two columns). The slots start at 560 on any
    // width and sit 96 apart, each 88 high.
    const double slotsTop = kTop + 5 * (kCardHeight + kGap);
    for (int slot = 0; slot < 2; ++slot) {
      auto container = scenekit::makeAdSlot({{kSide, slotsTop + slot * 96}, {width - 2 * kSide, 88}});
      view->addSubview(container);
      self->native.push_back(container);
    }
    return view;
  });
}

void registerPicker() {
  scenekit::registerScene<UploadVideoVC>(UploadVideoVC::kStoryboardIdentifier, [](const std::weak_ptr<UploadVideoVC>& weak) {
    auto view = scenekit::makeRootView();
    auto self = weak.lock();
    if (!self) return view;
    const double width = view->bounds().size.width;
    auto back = std::make_shared<ui::Button>(ui::Rect{{16, 56}, {32, 32}});
    back->setOutletName("btn_back");
    back->setImage(ui::Image::systemName("chevron.left"), ui::ControlStates::kNormal);
    back->addTarget(weak, "action_back:", [weak](ui::Control&) {
      if (auto s = weak.lock()) s->action_back();
    }, ui::ControlEvent::kTouchUpInside);
    view->addSubview(back);

    auto area = std::make_shared<RectangularDashedView>(ui::Rect{{24, 140}, {width - 48, 320}});
    area->setOutletName("view_upload");
    area->dashWidth = 2;
    area->dashColor = accent();
    area->dashLength = 8;
    area->betweenDashesSpace = 6;
    area->setCorner_Radius(20);
    view->addSubview(area);
    // These frames are in the area's coordinates: 16 in from its left and width − 80 wide. Since
    // the area is width − 48 wide, that leaves 16 points on the right.
    auto heading = scenekit::makeLabel({{16, 170}, {width - 80, 30}}, "lbl_upload", "Upload a video", ui::TextAlignment::Center);
    auto explanation = scenekit::makeLabel({{16, 206}, {width - 80, 44}}, "lbl_upload",
                                           "Pick a video from your library to start editing.", ui::TextAlignment::Center);
    // The button is centred in the area: on a 390-point root the area is 342 wide, so the button
    // starts at x = 71.
    auto upload = std::make_shared<ui::Button>(ui::Rect{{(width - 48 - 200) / 2, 250}, {200, 48}});
    upload->setOutletName("btn_upload");
    upload->setTitle("Choose Video", ui::ControlStates::kNormal);
    upload->setTitleColor(ui::Color::clear(), ui::ControlStates::kNormal);
    upload->setBackgroundColor(accent());
    upload->layer()->setCornerRadius(24);
    // The button's title is clear, and this white caption, 12 points below its top, shows the text
    // centred in its 48-point height.
    auto caption = scenekit::makeLabel({{0, 12}, {200, 24}}, "lbl_chooseVideo", "Choose Video", ui::TextAlignment::Center);
    caption->setTextColor(ui::Color::white());
    caption->setUserInteractionEnabled(false);
    upload->addSubview(caption);
    upload->addTarget(weak, "action_upload:", [weak](ui::Control&) {
      if (auto s = weak.lock()) s->action_upload();
    }, ui::ControlEvent::kTouchUpInside);
    area->addSubview(heading);
    area->addSubview(explanation);
    area->addSubview(upload);

    self->view_upload = area;
    // Both labels carry the outlet name lbl_upload and are stored heading first.
    self->lbl_upload = {heading, explanation};
    self->lbl_chooseVideo = caption;
    return view;
  });
}

}  // namespace

void registerEditingScenes() {
  registerHub();
  registerPicker();
}

}  // namespace lumora
