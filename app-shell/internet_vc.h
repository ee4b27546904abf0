#pragma once
// The no-internet screen. It covers everything while the network is gone; the user cannot close
// it, only a usable network report removes it. Made by the "Main" storyboard ("InternetVC"),
// which connects its two labels: a large title over a smaller message. Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

namespace lumora {

class InternetVC : public ui::ViewController {
 public:
  static constexpr const char* kStoryboardIdentifier = "InternetVC";

  std::string className() const override { return "InternetVC"; }

  // Outlet collection: the title, then the message.
  std::vector<std::shared_ptr<ui::Label>> lbl_connections;

  void viewDidLoad() override;
  // The screen underneath is told it appears again, so it refreshes what it shows.
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // Runs when a dismissal has taken the screen away (also one of a screen it was presented over),
  // from the end of that dismissal's transition. Not run while it is only covered.
  std::function<void()> onDismissed;
};

}  // namespace lumora
