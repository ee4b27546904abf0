/*
 * Registers a builder for the trim screen that lays out its views on the shared editor layout: a
 * title, a close button, a preview, a row of start and end time labels, the controller's own range
 * slider and a save button. The rows are stacked upward from the top of the save button, so the
 * preview's lower edge depends on every row below it. Button actions reach the controller only
 * through a weak reference. The new views are written into the controller's outlets after they are
 * all in the hierarchy.
 */
#include "resources/scenes/trim_vc_scene.h"

#include <memory>

#include "platform/ui/storyboard.h"
#include "resources/scenes/editor_layout.h"
#include "resources/scenes/scene_kit.h"
#include "video-editing/trim_vc.h"

namespace lumora {

void registerTrimVCScene() {
  scenekit::registerScene<TrimVC>(TrimVC::kStoryboardIdentifier, [](const std::weak_ptr<TrimVC>& weak) {
    auto root = editorlayout::makeRoot();
    // If the controller is already gone, the builder returns the bare root and adds no views or
    // outlets.
    auto self = weak.lock();
    if (!self) return root;
    editorlayout::makeTitle(*root, "Trim Video");
    auto close = editorlayout::makeCloseButton(*root, "btn_dismiss");
    // The handler captures the weak pointer, so the button never keeps the controller alive; a tap
    // after release does nothing.
    close->addTarget(weak, "action_dismiss", [weak](ui::Control&) {
      if (auto s = weak.lock()) s->action_dismiss();
    }, ui::ControlEvent::kTouchUpInside);

    const double width = root->bounds().size.width;
    const double saveTop = editorlayout::saveButtonTop(*root);
    // The 80-point slider sits 24 points above the save button. For example, with saveTop 700 the
    // slider starts at 596, the time labels at 560 and the preview is given 548.
    const double sliderTop = saveTop - 24 - 80;
    const double timesTop = sliderTop - 36;
    auto preview = editorlayout::makePreview(*root, timesTop - 12);

    // The labels flank the centre with a 4-point gap. With width 390, the right-aligned start
    // label spans 105 to 185 and the end label starts at 189.
    auto start = std::make_shared<ui::Label>(ui::Rect{{width / 2 - 90, timesTop}, {80, 24}});
    start->setOutletName("lbl_startTime");
    start->setText("00:00");
    start->setTextColor(ui::Color::white());
    start->setTextAlignment(ui::TextAlignment::Right);
    root->addSubview(start);
    auto end = std::make_shared<ui::Label>(ui::Rect{{width / 2 - 6, timesTop}, {96, 24}});
    end->setOutletName("lbl_endTime");
    end->setText("/ 00:00");
    end->setTextColor(ui::Color::white());
    root->addSubview(end);

    self->videoRangeSlider->setFrame({{20, sliderTop}, {width - 40, 80}});
    self->videoRangeSlider->setOutletName("videoRangeSlider");
    root->addSubview(self->videoRangeSlider);

    auto save = editorlayout::makeSaveButton(*root, "Save");
    save->addTarget(weak, "action_save", [weak](ui::Control&) {
      if (auto s = weak.lock()) s->action_save();
    }, ui::ControlEvent::kTouchUpInside);

    self->view_player = preview;
    self->lbl_startTime = start;
    self->lbl_endTime = end;
    self->btn_save = save;
    return root;
  });
}

}  // namespace lumora
