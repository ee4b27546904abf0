/*
 * Drives the first-use policy screen. setupUI styles the labels, starts the title slide that
 * chains into the welcome push, and makes both sentences tappable to open their pages. The tick
 * state lives only in each box's normal-state image symbol, which isTicked reads back.
 * togglePolicyCheckbox flips that symbol and enables continue only while both boxes show it.
 * continueTapped checks again before acceptPolicies records the login flag and swaps the window
 * root to the tab bar.
 */
#include "app-shell/policy_vc.h"

#include "app-shell/config/app_flags.h"
#include "app-shell/config/shared_routines.h"
#include "app-shell/policy_pages.h"
#include "app-shell/root_switch.h"
#include "foundation-kit/quillon_tools.h"
#include "foundation-kit/view_extensions.h"
#include "platform/core/dispatch.h"
#include "platform/core/log.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/animation.h"
#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image.h"
#include "platform/ui/layer.h"

namespace lumora {
namespace {

}  // namespace

void PolicyVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setupUI();
}

void PolicyVC::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // Rounding is posted to the next main-queue pass, after this appearance call returns; the weak
  // capture lets a released screen skip it.
  std::weak_ptr<PolicyVC> weak = std::static_pointer_cast<PolicyVC>(shared());
  core::DispatchQueue::main()->async([weak] {
    if (auto self = weak.lock()) self->roundBottomView();
  });
}

void PolicyVC::setupUI() {
  // Continue starts disabled; only togglePolicyCheckbox turns it on, once both boxes are ticked.
  if (auto button = btn_continue.lock()) button->setEnabled(false);
  if (auto label = lbl_Lumora.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-SemiBold", 25));
  if (auto label = lbl_welcome.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-SemiBold", 40));
  if (auto label = lbl_Lumora.lock()) {
    std::weak_ptr<PolicyVC> weak = std::static_pointer_cast<PolicyVC>(shared());
    // The welcome animation is started only from this slide's completion, so the two run one after
    // the other; without this label animateWelcome never runs.
    animateTransition(label, TransitionAnimation::slideUp, 0.6, [weak] {
      if (auto self = weak.lock()) self->animateWelcome();
    });
  }
  if (auto label = lbl_privacy.lock()) {
    label->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 15));
    label->setAttributedText(makeLinkText("I agree and accept Privacy Policy", "Privacy Policy"));
  }
  if (auto label = lbl_terms.lock()) {
    label->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 15));
    label->setAttributedText(makeLinkText("I agree and accept Terms of Use", "Terms of Use"));
  }
  // One weak reference is shared by both tap handlers, so the recognizers do not keep the
  // controller alive.
  std::weak_ptr<PolicyVC> weak = std::static_pointer_cast<PolicyVC>(shared());
  if (auto label = lbl_privacy.lock()) {
    label->setUserInteractionEnabled(true);
    label->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
      if (auto self = weak.lock()) self->tapPrivacy();
    }));
  }
  if (auto label = lbl_terms.lock()) {
    label->setUserInteractionEnabled(true);
    label->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
      if (auto self = weak.lock()) self->tapTerms();
    }));
  }
  if (auto button = btn_continue.lock()) button->titleLabel()->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 18));
  if (auto label = lbl_agree.lock()) label->setFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 15));
}

void PolicyVC::roundBottomView() {
  if (auto bottom = view_bottom.lock())
    roundCorners(bottom, ui::RectCorner::TopLeft | ui::RectCorner::TopRight, 30);
}

void PolicyVC::animateWelcome() {
  auto label = lbl_welcome.lock();
  if (!label) return;
  label->setText("Welcome");
  // Starts transparent so the push from the bottom and the fade-in, both 0.6 s, bring the text in
  // together.
  label->setAlpha(0);
  ui::Transition push;
  push.type = ui::Transition::Type::Push;
  push.subtype = ui::Transition::Subtype::FromBottom;
  push.duration = 0.6;
  label->layer()->add(push, ui::kCATransition);
  std::weak_ptr<ui::Label> weak = label;
  ui::View::animate(0.6, [weak] {
    if (auto l = weak.lock()) l->setAlpha(1);
  });
}

ui::MutableAttributedString PolicyVC::makeLinkText(const std::string& sentence, const std::string& highlight) {
  ui::MutableAttributedString text{ui::AttributedString(sentence)};
  const std::u16string whole = text.utf16();
  const std::u16string part = ui::AttributedString(highlight).utf16();
  auto at = whole.find(part);
  // An empty highlight, or one not found in the sentence, returns the sentence unstyled.
  if (part.empty() || at == std::u16string::npos) return text;
  ui::TextRange range{at, part.size()};
  text.addForegroundColor(accentColor(), range);
  text.addUnderlineStyle(ui::UnderlineStyle::single, range);
  text.addFont(ui::Font::namedOrSystem("ZalandoSans-Medium", 16), range);
  return text;
}

bool PolicyVC::isTicked(const std::shared_ptr<ui::Button>& box) {
  if (!box) return false;
  auto image = box->image(ui::ControlStates::kNormal);
  // A box without an image, or with any symbol other than the ticked one, counts as unticked.
  return image && image->symbolName() == std::optional<std::string>(kTickedSymbol);
}

bool PolicyVC::bothTicked() const { return isTicked(btn_privacy.lock()) && isTicked(btn_terms.lock()); }

void PolicyVC::togglePolicyCheckbox(ui::Control& sender) {
  // Any nonzero tag is taken as the terms box; tag 0 is the privacy box.
  auto box = sender.tag() != 0 ? btn_terms.lock() : btn_privacy.lock();
  if (box) {
    // Flips the symbol; since isTicked reads it back, this image is the only record of the tick.
    box->setImage(ui::Image::systemName(isTicked(box) ? kUntickedSymbol : kTickedSymbol), ui::ControlStates::kNormal);
  }
  if (auto button = btn_continue.lock()) button->setEnabled(bothTicked());
}

void PolicyVC::continueTapped(ui::Control& sender) {
  // If continue is tapped while not both boxes are ticked, it is disabled again and nothing is
  // stored.
  if (!bothTicked()) {
    sender.setEnabled(false);
    return;
  }
  core::print("Selected");
  sender.setEnabled(true);
  acceptPolicies();
}

void PolicyVC::acceptPolicies() {
  // The in-memory flag is what SplashVC::continueAfterSplash reads; the user-defaults entry
  // records the same choice under "isLogin".
  isLogin.store(true);
  foundation::UserDefaults::standard().set(true, "isLogin");
  // Nothing changes when there is no window or no "TabBarController" scene.
  switchFirstWindowRoot(storyboard(), "TabBarController");
}

void PolicyVC::tapPrivacy() { openPolicyPage("Privacy Policy tapped", privacyPolicyURL()); }
void PolicyVC::tapTerms() { openPolicyPage("Terms of Use tapped", termsURL()); }

// Logs the tap, then hands the address to QuillonTools::openURL.
void PolicyVC::openPolicyPage(const std::string& log, const std::string& url) {
  core::print(log);
  QuillonTools::openURL(url);
}

}  // namespace lumora
