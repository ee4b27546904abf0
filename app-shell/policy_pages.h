#pragma once
// Addresses and identifiers the start-up and settings screens hand to the kit: the maker's policy
// pages and the app's store identifier. Both come from settings (the shipped values are in the
// default settings file). Any thread.
#include <string>

namespace lumora {

// Settings keys (settings.json or LUMORA_POLICY_SITE_BASE_URL / LUMORA_STORE_APP_ID).
inline constexpr const char* kPolicySiteSetting = "policy_site_base_url";

inline constexpr const char* kPrivacyPolicyPath = "/2025/10/privacy-policy-for-lumora-downloader.html";
inline constexpr const char* kTermsPath = "/2025/10/terms-conditions-for-lumora-downloader.html";
inline constexpr const char* kEulaPath = "/2025/10/end-user-license-agreement-eula-of-lumora.html";

// The policy site's origin without a trailing slash.
std::string policySiteBaseURL();
std::string privacyPolicyURL();
std::string termsURL();
std::string eulaURL();

// The 10-digit store identifier passed to share and rate.
std::string storeAppId();

}  // namespace lumora
