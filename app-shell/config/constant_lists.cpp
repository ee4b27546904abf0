#include "app-shell/config/constant_lists.h"

#include <array>
#include <memory>
#include <mutex>
#include <string_view>

#include "app-shell/config/video_site_origin.h"
#include "platform/core/module_state.h"
#include "platform/foundation/random.h"
#include "platform/ui/device.h"

namespace lumora {
namespace {

// The short-video pages, in thumbnail order: thumbnail "N" shows the N-th page.
constexpr std::array<std::string_view, 32> kShortsVideoIds = {
    "lNRjeEvkMhd", "poe0xivnxdh", "BzoO5BxLgMW", "ARwwzZpHsUS", "hARwUlxaPUH", "HZDMElTHGGZ", "0w8o72EfLMX",
    "uuJ6Z4IMGUW", "3pRSH2uvFyd", "xFFB9Dyzu29", "QJGy6e-c1no", "b-irSTTti5O", "O-Wgx3YvCnE", "rV2lNbTjlsi",
    "qJwH0Sfw5Gi", "Am0U9R9Abgi", "NAUMr26JkJ6", "5qUCnRiA1pA", "JmJi-SHUGLB", "hpFPSibY9GC", "r7EUawhibhJ",
    "zcKczKcET6L", "aoq6T9loj8W", "sFy7hW_xyRu", "o-Xu4YdV5H9", "jgngvEewc27", "Zld52zOKkpN", "MYvJL_DaCEi",
    "fz_jVX5sU5C", "oUKgL6PVuaF", "Ttx0VbHnTsl", "qk7jYOpWIRs"};

SettingsOption option(const char* imageName, const char* title) {
  return {imageName, ui::Image::named(imageName), title};
}

std::vector<Settings> buildSettingsList() {
  return {
      {std::string(), {option("ic_permission", "Permission")}},
      {std::string(), {option("ic_share", "Share App"), option("ic_rate", "Rate App")}},
      {std::string(),
       {option("ic_privacy", "Privacy Policy"), option("ic_terms", "Terms & Conditions"), option("ic_eula", "EULA")}},
  };
}

Website website(const char* logo, const char* title, const char* address) {
  return {logo, ui::Image::named(logo), title, address};
}

std::vector<Website> buildWebsiteList() {
  return {
      website("google", "Google", "https://www.google.com"),
      website("youtube", "YouTube", "https://www.youtube.com"),
      website("fb", "Facebook", "https://www.facebook.com"),
      website("instagram", "Instagram", "https://www.instagram.com"),
      website("twitter", "Twitter", "https://www.twitter.com"),
      website("linkin", "LinkedIn", "https://www.linkedin.com"),
      website("whatsapp", "WhatsApp", "https://www.whatsapp.com"),
      website("snapchat", "Snapchat", "https://www.snapchat.com"),
      website("tiktok", "TikTok", "https://www.tiktok.com"),
      website("reddit", "Reddit", "https://www.reddit.com"),
      website("pinterest", "Pinterest", "https://www.pinterest.com"),
      website("Quora", "Quora", "https://www.quora.com"),
      website("github", "GitHub", "https://www.github.com"),
      website("wiki", "Wikipedia", "https://www.wikipedia.org"),
  };
}

std::vector<ShortsLink> buildShortsLinks() {
  std::vector<ShortsLink> links;
  links.reserve(kShortsVideoIds.size());
  // The site's origin is a setting, so the stand-ins serve the shortcuts' pages too.
  const std::string origin = videoSiteOrigin();
  for (size_t i = 0; i < kShortsVideoIds.size(); ++i) {
    links.push_back({std::to_string(i + 1), origin + "/shorts/" + std::string(kShortsVideoIds[i])});
  }
  // Fisher-Yates: position i swaps with one drawn uniformly from i to the end.
  auto& random = foundation::RandomSource::shared();
  const auto last = static_cast<int64_t>(links.size()) - 1;
  for (int64_t i = 0; i < last; ++i) {
    const auto j = random.randomInt(i, last);
    std::swap(links[static_cast<size_t>(i)], links[static_cast<size_t>(j)]);
  }
  return links;
}

// Built once per run; the test environment drops it so every test is a new run (new shuffle, images
// from that run's asset catalog). A list handed out earlier is kept alive, so no reference dangles.
template <typename T>
class Lazy {
 public:
  explicit Lazy(std::vector<T> (*build)()) : build_(build) {
    core::registerResetHook([this] {
      std::lock_guard lock(mutex_);
      retired_.push_back(std::move(value_));
    });
  }
  const std::vector<T>& get() {
    {
      std::lock_guard lock(mutex_);
      if (value_) return *value_;
    }
    // Built outside the lock: building draws pictures, which takes the drawing libraries' own
    // locks, and those must never be taken under this one.
    auto built = std::make_unique<std::vector<T>>(build_());
    std::lock_guard lock(mutex_);
    if (!value_) value_ = std::move(built);
    return *value_;
  }

 private:
  std::vector<T> (*build_)();
  std::mutex mutex_;
  std::unique_ptr<std::vector<T>> value_;
  std::vector<std::unique_ptr<std::vector<T>>> retired_;
};

}  // namespace

std::string deviceModel() {
  static auto* model = [] {
    auto* made = new core::Guarded<std::optional<std::string>>();
    core::registerResetHook([made] { made->set(std::nullopt); });
    return made;
  }();
  return model->update([](std::optional<std::string>& value) {
    if (!value) value = ui::Device::current().model();
    return *value;
  });
}

const std::vector<Settings>& settingsList() {
  static auto* list = new Lazy<Settings>(buildSettingsList);
  return list->get();
}

const std::vector<Website>& websiteList() {
  static auto* list = new Lazy<Website>(buildWebsiteList);
  return list->get();
}

const std::vector<ShortsLink>& shortsLinks() {
  static auto* list = new Lazy<ShortsLink>(buildShortsLinks);
  return list->get();
}

}  // namespace lumora
