#pragma once
// The policy acceptance screen of the first use: the user ticks the privacy-policy and the terms
// boxes, and continue (enabled only while both are ticked) stores "isLogin" and makes the tab bar
// the window's root. Tapping either sentence opens its page outside the app. Comes from the
// "Main" storyboard as "PolicyVC". Main thread only.
#include <memory>
#include <string>

#include "platform/ui/attributed_string.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace lumora {

class PolicyVC : public ui::ViewController {
 public:
  static constexpr const char* kStoryboardIdentifier = "PolicyVC";
  static constexpr const char* kTickedSymbol = "checkmark.square.fill";
  static constexpr const char* kUntickedSymbol = "square";

  std::string className() const override { return "PolicyVC"; }

  // Outlets.
  std::weak_ptr<ui::View> view_bottom;
  std::weak_ptr<ui::Label> lbl_Lumora;
  std::weak_ptr<ui::Label> lbl_welcome;
  std::weak_ptr<ui::Label> lbl_privacy;
  std::weak_ptr<ui::Label> lbl_terms;
  std::weak_ptr<ui::Button> btn_privacy;  // tag 0
  std::weak_ptr<ui::Button> btn_terms;    // tag 1
  std::weak_ptr<ui::Label> lbl_agree;
  std::weak_ptr<ui::Button> btn_continue;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void setupUI();
  void roundBottomView();
  void animateWelcome();
  static ui::MutableAttributedString makeLinkText(const std::string& sentence, const std::string& highlight);

  // action_privacyTerms
  void togglePolicyCheckbox(ui::Control& sender);
  // action_continue
  void continueTapped(ui::Control& sender);
  void acceptPolicies();

  void tapPrivacy();
  void tapTerms();
  void openPolicyPage(const std::string& log, const std::string& url);

  // Whether a box shows the ticked symbol for the normal state.
  static bool isTicked(const std::shared_ptr<ui::Button>& box);

 private:
  bool bothTicked() const;
};

}  // namespace lumora
