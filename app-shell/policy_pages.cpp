/*
 * Builds the policy page addresses by joining the configured site origin with fixed paths. The
 * store identifier is read from the same settings.
 */
#include "app-shell/policy_pages.h"

#include "platform/foundation/settings.h"

namespace lumora {

std::string policySiteBaseURL() {
  std::string base = foundation::Settings::shared().value(kPolicySiteSetting);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::string privacyPolicyURL() { return policySiteBaseURL() + kPrivacyPolicyPath; }
std::string termsURL() { return policySiteBaseURL() + kTermsPath; }
std::string eulaURL() { return policySiteBaseURL() + kEulaPath; }

std::string storeAppId() {
  return foundation::Settings::shared().value(foundation::setting::kStoreAppId);
}

}  // namespace lumora
