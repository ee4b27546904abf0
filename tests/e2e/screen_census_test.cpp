// The screen census: one session of the real program walks every built screen and snaps each.
// Every snap is checked against what the console says it shows (the FILE.json beside it): each
// visible text reads on what is drawn beneath it and is not cut when it would fit on one line,
// each image view shows a picture, each control that draws itself draws something.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/temp_home.h"
#include "platform/ui/image.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;

bool browserInstalled() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    for (const char* name : {"chromium-headless-shell", "chromium", "chromium-browser"})
      if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

// WCAG relative luminance of an 8-bit sRGB colour.
double luminance(const uint8_t* p) {
  const auto channel = [](uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(p[0]) + 0.7152 * channel(p[1]) + 0.0722 * channel(p[2]);
}

double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

uint32_t rgbKey(const uint8_t* p) { return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]; }

struct Area {
  int x0, y0, x1, y1;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

Area clipped(const nlohmann::json& frame, const ui::PixelBuffer& px) {
  const int x = frame[0], y = frame[1], w = frame[2], h = frame[3];
  return {std::max(0, x), std::max(0, y), std::min(px.width, x + w), std::min(px.height, y + h)};
}

// The colour most pixels of the area have: the background a text is drawn on.
uint32_t dominant(const ui::PixelBuffer& px, const Area& a, const uint8_t** sample) {
  std::map<uint32_t, int> counts;
  std::map<uint32_t, const uint8_t*> where;
  for (int y = a.y0; y < a.y1; ++y)
    for (int x = a.x0; x < a.x1; ++x) {
      const uint8_t* p = px.at(x, y);
      ++counts[rgbKey(p)];
      where.emplace(rgbKey(p), p);
    }
  auto best = std::max_element(counts.begin(), counts.end(),
                               [](const auto& l, const auto& r) { return l.second < r.second; });
  *sample = where[best->first];
  return best->first;
}

// The contrast the text's strongest strokes reach against the background: the ratio that at least
// a handful of pixels reach, so one stray pixel of a neighbour cannot make a blank frame pass.
double textContrast(const ui::PixelBuffer& px, const Area& a) {
  const uint8_t* background = nullptr;
  dominant(px, a, &background);
  const double base = luminance(background);
  std::vector<double> ratios;
  for (int y = a.y0; y < a.y1; ++y)
    for (int x = a.x0; x < a.x1; ++x) ratios.push_back(contrast(base, luminance(px.at(x, y))));
  constexpr size_t kStrokePixels = 6;
  if (ratios.size() < kStrokePixels) return 1;
  std::nth_element(ratios.begin(), ratios.begin() + (kStrokePixels - 1), ratios.end(), std::greater<>());
  return ratios[kStrokePixels - 1];
}

// Whether the area shows more than one colour: some pixels (not a stray few) differ clearly from
// the most common one.
bool showsMoreThanOneColour(const ui::PixelBuffer& px, const Area& a) {
  const uint8_t* common = nullptr;
  dominant(px, a, &common);
  int other = 0;
  for (int y = a.y0; y < a.y1; ++y)
    for (int x = a.x0; x < a.x1; ++x) {
      const uint8_t* p = px.at(x, y);
      const int diff =
          std::max({std::abs(p[0] - common[0]), std::abs(p[1] - common[1]), std::abs(p[2] - common[2])});
      if (diff > 24) ++other;
    }
  return other >= 9;
}

// Views that draw themselves: sliders, the slide-to-mute track, the dashed area.
bool drawsItself(const nlohmann::json& item) {
  const std::string cls = item["class"], outlet = item["outlet"];
  return cls == "UISlider" || cls == "SwiftlySlider" || cls == "RectangularDashedView" ||
         outlet == "view_slider";
}

// The failures of one snap, each naming the screen, the view and what was found.
std::vector<std::string> checkSnap(const std::string& name, const fs::path& png) {
  std::vector<std::string> failures;
  std::ifstream in(png, std::ios::binary);
  const ui::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto image = ui::Image::fromData(bytes, 3);
  std::ifstream sidecar(png.string() + ".json");
  if (!image || !sidecar) return {name + ": no picture or no list of what it shows"};
  const nlohmann::json shown = nlohmann::json::parse(sidecar, nullptr, false);
  if (shown.is_discarded()) return {name + ": the list of what it shows is not JSON"};
  const ui::PixelBuffer& px = image->pixels();
  const std::string screen = name + " (" + shown["screen"].get<std::string>() + ")";
  for (const auto& item : shown["items"]) {
    const Area area = clipped(item["frame"], px);
    if (area.empty()) continue;
    const std::string view = item["class"].get<std::string>() + " " + item["outlet"].get<std::string>();
    const std::string kind = item["kind"];
    // A view is judged by what shows of it when at least half of it does (a row going under the
    // tab bar may show a sliver).
    const nlohmann::json& whole = item["whole"];
    if (2 * (area.x1 - area.x0) * (area.y1 - area.y0) < whole[2].get<int>() * whole[3].get<int>()) continue;
    if (kind == "text") {
      const double ratio = textContrast(px, area);
      if (ratio < 3) {
        char found[32];
        std::snprintf(found, sizeof found, "%.2f", ratio);
        failures.push_back(screen + ": " + view + " \"" + item["text"].get<std::string>() + "\" contrast " +
                           found + ":1");
      }
      // A text that would fit on one line across the screen at its font is never cut.
      const int margins = static_cast<int>(32 * shown["scale"].get<double>());
      if (item["cut"].get<bool>() && item["lineWidth"].get<int>() <= px.width - margins)
        failures.push_back(screen + ": " + view + " \"" + item["text"].get<std::string>() + "\" is cut");
      continue;
    }
    if (kind == "image" && !showsMoreThanOneColour(px, area)) {
      failures.push_back(screen + ": " + view + " shows one flat colour");
    } else if ((kind == "control" || kind == "view") && drawsItself(item) &&
               !showsMoreThanOneColour(px, area)) {
      failures.push_back(screen + ": " + view + " is blank");
    }
  }
  return failures;
}

// The walk: the console commands that reach each screen, then `snap NAME`.
struct Step {
  std::string commands;
  std::string snap;  // empty: no picture after these commands
};

std::vector<Step> walk() {
  std::vector<Step> steps = {
      {"expect OnboardVC\n", "notification-question"},
      {"allow\nexpect OnboardVC\n", "onboarding-download"},
      {"tap Next\n", "onboarding-edit"},
      {"tap \"Get Started\"\nexpect PolicyVC\nwait 2\n", "policy"},
      {"tap btn_privacy\ntap btn_terms\n", "policy-accepted"},
      {"tap Continue\nexpect HomeVC\nexpect \"permission: tracking\" 10\nallow\nexpect HomeVC\nwait 1\n", "home"},
      {"paste https://www.youtube.com/watch?v=standin\ntap btn_paste\n", "home-pasted"},
      {"tap btn_search\nexpect DownloadVC\n", "download-sheet"},
      {"tap btn_download\nexpect \"access to the photo library\"\nallow\nexpect \"Saved successfully!\"\n",
       "download-toast"},
      {"wait 3\ntap btn_video\nexpect PopularVideoVC\nwait 2\n", "popular"},
      {"back\nexpect HomeVC\ntap btn_seeMore\nexpect TrendingVC\nwait 2\n", "trending"},
      {"tab Home\ntype tf_search cats\nreturn\nexpect WebVC\nwait 3\n", "web-page"},
      {"back\nexpect HomeVC\nselect collection_shorts 0\nexpect DefultShortsVC\nwait 5\n", "home-short"},
      {"tap btn_back\nexpect HomeVC\ntab Trending\nexpect \" views | \" 20\nselect table_trending 0\n"
       "expect \"Stand-in video\" 60\nwait 6\ntap playerView\nexpect 00:0 10\n",
       "player"},
      {"tap btn_dismiss\ntab Shorts\nexpect \"Stand-in short\" 60\nexpect \"#lumora #offline\" 10\n",
       "shorts"},
      {"tab Editing\nexpect EditingVC\n", "hub"},
      {"tap Trim\nexpect UploadVideoVC\n", "picker"},
      {"back\nexpect EditingVC\nwait 1\n", ""},
  };
  struct Tool {
    const char* option;
    const char* screen;
    const char* close;
  };
  static const Tool kTools[] = {
      {"Trim", "TrimVC", "btn_dismiss"},        {"Split", "SplitVideoVC", "btn_dismiss"},
      {"Reverse", "RepeatVC", "btn_back"},      {"Rotate", "RotateVC", "btn_dismiss"},
      {"Mute", "MuteVideoVC", "btn_dismiss"},   {"Frame", "FrameVC", "btn_dismiss"},
      {"Speed", "SpeedVC", "btn_dismiss"},      {"Compress", "CompareVC", "btn_dismiss"},
      {"Re-save", "ClearityVC", "btn_dismiss"},
  };
  for (const auto& tool : kTools) {
    steps.push_back({"tap " + std::string(tool.option) +
                         "\nexpect UploadVideoVC\ntap btn_upload\nexpect \"pick FILE\"\n"
                         "pick 0\nexpect " +
                         tool.screen + "\nwait 1\n",
                     std::string("tool-") + tool.screen});
    steps.push_back(
        {"tap " + std::string(tool.close) + "\nexpect UploadVideoVC\nback\nexpect EditingVC\nwait 1\n", ""});
  }
  steps.push_back({"tab Settings\nexpect SettingVC\n", "settings"});
  steps.push_back({"select table_setting 1:0\nexpect \"share sheet\"\n", "settings-share"});
  steps.push_back(
      {"close\ntab Editing\nwait 1\ntap Trim\ntap btn_upload\nexpect \"pick FILE\"\npick 0\nexpect TrimVC\n"
       "tap btn_save\nexpect \"Video saved successfully!\"\n",
       "alert"});
  steps.push_back({"tap OK\nnetwork off\nexpect InternetVC\n", "no-internet"});
  return steps;
}

TEST(ScreenCensus, EveryScreenReadsAndShowsItsPictures) {
  if (!browserInstalled()) {
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") FAIL() << "no browser installed (chromium-headless-shell)";
    GTEST_SKIP() << "no browser installed (chromium-headless-shell)";
  }
  for (const char* name :
       {"LUMORA_CONFIG_BASE_URL", "LUMORA_SEARCH_API_BASE_URL", "LUMORA_DOWNLOAD_API_BASE_URL"})
    ::unsetenv(name);
  ::testing::TempHome home;
  const fs::path snaps = home.path() / "snaps";
  fs::create_directories(snaps);
  std::string script;
  std::vector<std::string> names;
  for (const auto& step : walk()) {
    script += step.commands;
    if (step.snap.empty()) continue;
    script += "snap " + (snaps / (step.snap + ".png")).string() + "\n";
    names.push_back(step.snap);
  }
  script += "quit\n";
  e2e::Session s = e2e::runScript(LUMORA_PROGRAM, home.path().string(), script,
                                  {"--network", "on", "--quiet"}, {}, std::chrono::minutes(8));
  if (s.contains("No app delegate class"))
    GTEST_SKIP() << "no app delegate in this build, so no start-up road";
  ASSERT_FALSE(s.timedOut) << s.report();
  EXPECT_EQ(s.status, 0) << s.report();
  std::vector<std::string> failures;
  for (const auto& name : names) {
    const fs::path png = snaps / (name + ".png");
    if (!fs::exists(png)) {
      failures.push_back(name + ": not reached");
      continue;
    }
    auto found = checkSnap(name, png);
    failures.insert(failures.end(), found.begin(), found.end());
  }
  // Kept for a person to look at when asked.
  if (const char* keep = std::getenv("LUMORA_CENSUS_SNAPS"))
    fs::copy(snaps, keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::string report;
  for (const auto& f : failures) report += "  " + f + "\n";
  EXPECT_TRUE(failures.empty()) << failures.size()
                                << " faults on the screens (LUMORA_CENSUS_SNAPS=FOLDER keeps the pictures):\n"
                                << report;
}

}  // namespace
