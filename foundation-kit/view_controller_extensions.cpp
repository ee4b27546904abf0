/*
 * Screen helpers: an error alert with one OK button, keyboard dismissal on a tap anywhere in the
 * screen's view, and a navigation title drawn by a label. hideKeyboardWhenTappedAround wires a tap
 * recogniser whose handler holds the screen weakly and calls dismissKeyboard. makeErrorAlert only
 * builds the alert; the caller presents it.
 */
#include "foundation-kit/view_controller_extensions.h"

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_item.h"

namespace lumora {

std::shared_ptr<ui::AlertController> makeErrorAlert(const ui::ViewController&, const std::string& message) {
  auto alert = std::make_shared<ui::AlertController>("Error", message, ui::AlertController::Style::Alert);
  alert->addAction(std::make_shared<ui::AlertAction>("OK", ui::AlertAction::Style::Cancel));
  return alert;
}

void hideKeyboardWhenTappedAround(const std::shared_ptr<ui::ViewController>& screen) {
  if (!screen) return;
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  std::weak_ptr<ui::ViewController> weakScreen = screen;
  tap->addTarget(std::weak_ptr<const void>(screen), "dismissKeyboard", [weakScreen](ui::GestureRecognizer&) {
    if (auto s = weakScreen.lock()) dismissKeyboard(*s);
  });
  // Taps still reach the view's controls, so buttons and fields keep working while the keyboard is
  // dismissed.
  tap->cancelsTouchesInView = false;
  screen->view()->addGestureRecognizer(tap);
}

void dismissKeyboard(ui::ViewController& screen) { screen.view()->endEditing(true); }

void setNavigationTitle(ui::ViewController& screen, const std::string& title, const ui::Font& font,
                        ui::TextAlignment alignment) {
  auto label = std::make_shared<ui::Label>();
  label->setText(title);
  label->setFont(font);
  label->setTextColor(ui::Color::label());
  label->setTextAlignment(alignment);
  // sizeToFit gives the label the size of its text before it is placed in the bar.
  label->sizeToFit();
  auto& item = screen.navigationItem();
  // Left or right alignment places the label as a bar item on that side and clears the other side.
  // Any other alignment uses the centred title view and leaves the bar items as they are.
  if (alignment == ui::TextAlignment::Left) {
    item.setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(label));
    item.setRightBarButtonItem(nullptr);
  } else if (alignment == ui::TextAlignment::Right) {
    item.setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(label));
    item.setLeftBarButtonItem(nullptr);
  } else {
    item.setTitleView(label);
  }
}

}  // namespace lumora
