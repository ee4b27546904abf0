#pragma once
// Constant lists of the app shell, each built on first use and unchanged for the rest of the run.
// Safe to read from any thread; the test environment drops them so each test builds them anew.
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/image.h"

namespace lumora {

// The device's model text ("iPhone", "iPad"), read once per run.
std::string deviceModel();

// One row of the settings list.
struct SettingsOption {
  std::string imageName;
  ui::ImagePtr image;  // from the asset catalog; none when it has no such image
  std::string title;
};

// One section of the settings list.
struct Settings {
  std::optional<std::string> section;
  std::vector<SettingsOption> options;
};

// A website shortcut of the home screen's grid.
struct Website {
  std::string logoImageName;
  ui::ImagePtr logo;  // from the asset catalog; none when it has no such image
  std::string title;
  std::string address;  // the site's home page
};

// A short-video shortcut: thumbnail image "1" to "32" paired with the page it shows.
struct ShortsLink {
  std::string thumbnailImageName;
  std::string address;

  bool operator==(const ShortsLink&) const = default;
};

// Three sections of 1, 2 and 3 rows; every section title is empty.
const std::vector<Settings>& settingsList();
// The 14 website shortcuts in grid order.
const std::vector<Website>& websiteList();
// The 32 short-video shortcuts, shuffled once when first used.
const std::vector<ShortsLink>& shortsLinks();

}  // namespace lumora
