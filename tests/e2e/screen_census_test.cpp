// The screen census: sessions of the real program walk every built screen in its states (after a
// tap, after a save, with ads filled, while something loads) and snap each once the screen has
// settled. Every snap is checked against what the console says it shows (the FILE.json beside
// it): each visible text reads on what is drawn beneath it, is not cut when it would fit on one
// line (an alert's never), and has a glyph for every character; each image view shows a picture
// and each control that draws itself draws something, at a size above 0 × 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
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

// Views that draw themselves: sliders, the slide-to-mute track, the dashed area, a spinning loader.
bool drawsItself(const nlohmann::json& item) {
  const std::string cls = item["class"], outlet = item["outlet"];
  return cls == "UISlider" || cls == "SwiftlySlider" || cls == "RectangularDashedView" ||
         cls == "UIActivityIndicatorView" || outlet == "view_slider";
}

bool within(const nlohmann::json& inner, const nlohmann::json& outer) {
  constexpr int kSlack = 1;  // pixels lost to rounding
  return inner[0].get<int>() >= outer[0].get<int>() - kSlack &&
         inner[1].get<int>() >= outer[1].get<int>() - kSlack &&
         inner[0].get<int>() + inner[2].get<int>() <= outer[0].get<int>() + outer[2].get<int>() + kSlack &&
         inner[1].get<int>() + inner[3].get<int>() <= outer[1].get<int>() + outer[3].get<int>() + kSlack;
}

bool overlaps(const nlohmann::json& a, const nlohmann::json& b) {
  return a[0].get<int>() < b[0].get<int>() + b[2].get<int>() &&
         b[0].get<int>() < a[0].get<int>() + a[2].get<int>() &&
         a[1].get<int>() < b[1].get<int>() + b[3].get<int>() &&
         b[1].get<int>() < a[1].get<int>() + a[3].get<int>();
}

// What a snap must show besides what it shows well: the filled native-ad cards and the banner that
// were waited for, and rows of a list (at least `count` views of the class).
struct Needs {
  int cards = 0;
  bool banner = false;
  const char* rowClass = "";
  int rows = 0;
};

// The native-ad cards of a snap: each one seen at all, its slot, and its content (texts, "Learn
// More", pictures) shown whole inside the slot, under no bar (the tab bar and any opaque bar hide
// what they cover, so a covered part shows as a frame smaller than its view) and clear of the
// banner.
std::vector<std::string> checkCards(const std::string& screen, const nlohmann::json& items,
                                    const Needs& needs) {
  std::vector<std::string> failures;
  const nlohmann::json* banner = nullptr;
  for (const auto& item : items)
    if (item["outlet"] == "banner") banner = &item;
  int cards = 0, rows = 0;
  const nlohmann::json* slot = nullptr;
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    if (*needs.rowClass && item["class"] == needs.rowClass) ++rows;
    if (item["kind"] == "view" && item["outlet"] == "native") slot = &item;
    if (item["class"] != "GoogleNativeAdsCustomeView4") continue;
    ++cards;
    const std::string card = screen + ": native card " + std::to_string(cards);
    if (!slot || !within(item["whole"], (*slot)["whole"]))
      failures.push_back(card + " lies outside its slot");
    bool headline = false, action = false, icon = false;
    // The card's views follow it in the list, until the next view that is not one of them.
    static const std::vector<std::string> kContent = {"adUIView", "img_icon",   "lbl_headline",
                                                      "lbl_body", "view_media", "btn_action"};
    for (size_t j = i + 1; j < items.size(); ++j) {
      const auto& part = items[j];
      const std::string outlet = part["outlet"];
      if (std::find(kContent.begin(), kContent.end(), outlet) == kContent.end()) break;
      if (outlet == "adUIView") continue;
      const std::string view =
          card + " " + outlet + (part["text"] == "" ? "" : " \"" + part["text"].get<std::string>() + "\"");
      headline |= outlet == "lbl_headline";
      action |= outlet == "btn_action" && part["text"] == "Learn More";
      icon |= outlet == "img_icon";
      if (slot && !within(part["whole"], (*slot)["whole"]))
        failures.push_back(view + " lies outside its slot");
      if (part["frame"] != part["whole"])
        failures.push_back(view + " shows " + part["frame"].dump() + " of " + part["whole"].dump() +
                           " (cut or under a bar)");
      if (banner && overlaps(part["whole"], (*banner)["whole"]))
        failures.push_back(view + " lies under the banner");
    }
    if (!headline) failures.push_back(card + " shows no headline");
    if (!action) failures.push_back(card + " shows no \"Learn More\"");
    if (!icon) failures.push_back(card + " shows no icon");
  }
  if (cards < needs.cards)
    failures.push_back(screen + ": " + std::to_string(needs.cards) + " filled native card(s) waited for, " +
                       std::to_string(cards) + " seen");
  if (needs.banner && !banner) failures.push_back(screen + ": the filled banner is not seen");
  if (rows < needs.rows)
    failures.push_back(screen + ": " + std::to_string(needs.rows) + " or more " + needs.rowClass +
                       " rows expected, " + std::to_string(rows) + " shown");
  return failures;
}

// The failures of one snap, each naming the screen, the view and what was found.
std::vector<std::string> checkSnap(const std::string& name, const fs::path& png, const Needs& needs) {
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
  failures = checkCards(screen, shown["items"], needs);
  for (const auto& item : shown["items"]) {
    const std::string view = item["class"].get<std::string>() + " " + item["outlet"].get<std::string>();
    const std::string kind = item["kind"];
    const nlohmann::json& whole = item["whole"];
    // A picture or a self-drawn control the console places on screen must have a size to show.
    if ((kind == "image" || ((kind == "control" || kind == "view") && drawsItself(item))) &&
        (whole[2].get<int>() <= 0 || whole[3].get<int>() <= 0)) {
      failures.push_back(screen + ": " + view + " is " + std::to_string(whole[2].get<int>()) + " x " +
                         std::to_string(whole[3].get<int>()));
      continue;
    }
    const Area area = clipped(item["frame"], px);
    if (area.empty()) continue;
    // A view is judged by what shows of it when at least half of it does (a row going under the
    // tab bar may show a sliver).
    if (2 * (area.x1 - area.x0) * (area.y1 - area.y0) < whole[2].get<int>() * whole[3].get<int>()) continue;
    if (kind == "text") {
      const std::string text = item["text"];
      const double ratio = textContrast(px, area);
      if (ratio < 3) {
        char found[32];
        std::snprintf(found, sizeof found, "%.2f", ratio);
        failures.push_back(screen + ": " + view + " \"" + text + "\" contrast " + found + ":1");
      }
      // A text that would fit on one line across the screen at its font is never cut; an alert's
      // texts are shown whole, however long.
      const int margins = static_cast<int>(32 * shown["scale"].get<double>());
      const bool alert = item["class"] == "alert";
      if (item["cut"].get<bool>() && (alert || item["lineWidth"].get<int>() <= px.width - margins))
        failures.push_back(screen + ": " + view + " \"" + text + "\" is cut");
      if (item.value("missingGlyphs", 0) > 0)
        failures.push_back(screen + ": " + view + " \"" + text + "\" draws " +
                           std::to_string(item["missingGlyphs"].get<int>()) + " missing glyph(s)");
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

// Findings that are reported but do not fail the run. An entry is a piece of a snap's name and a
// piece of the failure line.
struct KnownFault {
  const char* snap;
  const char* fault;
};
const KnownFault kKnownFaults[] = {
    // The busy overlay dims the whole tool while it works, the save button under it included: a
    // button that cannot be used then need not read.
    {"tool-RepeatVC-busy", "btn_save \"Reverse Video\" contrast"},
    {"tool-RepeatVC-saving", "btn_save \"Download Video\" contrast"},
    {"tool-ClearityVC-saving", "btn_save \"Save Video\" contrast"},
    // Split's loader shows while its parts export (the save is tapped meanwhile and waits for them).
    {"tool-SplitVideoVC-tapped", "btn_save \"Save Parts\" contrast"},
    {"tool-SplitVideoVC-saving", "btn_save \"Save Parts\" contrast"},
};

bool isKnown(const std::string& failure) {
  const std::string snap = failure.substr(0, failure.find(" ("));
  for (const auto& known : kKnownFaults)
    if (snap.find(known.snap) != std::string::npos && failure.find(known.fault) != std::string::npos) return true;
  return false;
}

// The walk: the console commands that reach each state, then `settle` (unless the state is one
// in motion) and `snap NAME`.
struct Step {
  std::string commands;
  std::string snap;  // empty: no picture after these commands
  bool settle = true;
  // With ads filled: the native cards and the banner the screen shows, waited for before the snap.
  int cards = 0;
  bool banner = false;
  // Rows the snap must show (a list that may come back empty).
  const char* rowClass = "";
  int rows = 0;
};

enum class Ads { None, Filled };

// Each tool: how it is opened and closed, its first tap (with what shows once the work it starts
// has ended), and its save with what that shows.
struct Tool {
  const char* option;
  const char* screen;
  const char* close;     // empty when the tool closes itself after its save
  const char* firstTap;  // empty when the first tap is the save
  const char* ready;     // empty when the first tap starts no work
  const char* save;
  const char* saved;     // what the save shows when it has ended
  const char* answer;    // how that is closed: an alert's button, or a wait for toasts (2 s if empty)
};
const Tool kTools[] = {
    {"Trim", "TrimVC", "btn_dismiss", "slide slider_start 2", "", "tap btn_save", "Video saved successfully!",
     "tap OK"},
    // Saved while its three parts export: the save waits for them, then one toast for the save.
    {"Split", "SplitVideoVC", "btn_dismiss", "tap btn_1by3", "", "tap btn_save", "Saved video successfully", ""},
    // The first tap reverses (busy meanwhile), the second saves.
    {"Reverse", "RepeatVC", "btn_back", "tap btn_save", "Download Video", "tap btn_save",
     "Reversed video saved to Photos!", ""},
    {"Rotate", "RotateVC", "btn_dismiss", "tap btn_rotate", "", "tap btn_save", "Video saved to Photo Library", ""},
    {"Mute", "MuteVideoVC", "btn_dismiss", "slide view_slider 1", "", "tap btn_save", "The muted video has been saved",
     "tap OK"},
    {"Frame", "FrameVC", "btn_dismiss", "tap \"4:5\"", "", "tap btn_save", "Video saved to Photos!", ""},
    // The speed, compress and re-save tools close themselves once they have saved.
    {"Speed", "SpeedVC", "", "slide speedSlider 0.8", "", "tap btn_save", "Video saved to Photos!", ""},
    {"Compress", "CompareVC", "", "", "", "tap btn_comprase", "Video saved successfully!", ""},
    {"Re-save", "ClearityVC", "", "", "", "tap btn_save", "Video saved successfully!", ""},
};

std::vector<Step> walk(Ads ads) {
  const bool filled = ads == Ads::Filled;
  std::vector<Step> steps;
  // A screen that shows filled native cards (and the banner) once its ads have loaded.
  const auto withAds = [filled](Step step, int cards, bool banner = false) {
    if (filled) {
      step.cards = cards;
      step.banner = banner;
    }
    return step;
  };
  // With ads filled, an answered question makes the app active again and brings the app-open
  // screen, which loads its ad (5 s, as the pass sets) and shows it over itself.
  const std::string appOpenAd = "expect OpenAdVC\nexpect FullScreenAdVC\nsettle\nclose\nsettle\n";
  if (filled) {
    // The app-open ad the splash shows, under the notification question; the answer brings a
    // second one over it.
    steps.push_back({"expect FullScreenAdVC 30\n", "notification-question"});
    steps.push_back({"allow\nexpect OpenAdVC\n", "app-open-screen"});
    steps.push_back({"expect FullScreenAdVC\n", "app-open-ad"});
    steps.push_back(withAds({"close\nsettle\nclose\nexpect OnboardVC\n", "onboarding-download"}, 1));
  } else {
    steps.push_back({"expect OnboardVC\n", "notification-question"});
    steps.push_back({"allow\nexpect OnboardVC\n", "onboarding-download"});
  }
  steps.insert(steps.end(),
               {
                   withAds({"tap Next\n", "onboarding-edit"}, 1),
                   {"tap \"Get Started\"\nexpect PolicyVC\n", "policy"},
                   {"tap btn_privacy\ntap btn_terms\n", "policy-accepted"},
                   {"tap Continue\nexpect HomeVC\nexpect \"permission: tracking\" 10\n", "tracking-question"},
               });
  // An answered question makes the app active again: with ads filled the app-open screen comes up.
  steps.push_back({"allow\n" + (filled ? appOpenAd : "") + "expect HomeVC\nwait 1\n", "home"});
  // The player's controls hide 5 s after a tap, which a loaded machine may spend on a snap: once
  // they surely have, a tap on the player shows them again.
  const std::string kShowControls = "wait 5\ntap playerView\n";
  const std::vector<Step> road = {
      // The end of Home's scroll, its native card included, above the tab bar.
      withAds({"scroll scroll_home down 3\n", "home-end"}, 1),
      {"scroll scroll_home up 3\npaste https://www.youtube.com/watch?v=standin\ntap btn_paste\n",
       "home-pasted"},
      withAds({"tap btn_search\nexpect DownloadVC\n", "download-sheet"}, 1),
      {"tap btn_download\nexpect \"Would Like to Access Your Photos\"\n", "photos-question"},
      // The finished download closes its sheet, and with it the app-open screen still loading its ad.
      {"allow\nexpect \"Saved successfully!\"\n", "download-toast"},
      withAds({"wait 3\ntap btn_video\nexpect PopularVideoVC\nwait 2\n", "popular"}, 1),
      withAds({"back\nexpect HomeVC\ntap btn_seeMore\nexpect TrendingVC\nwait 2\n", "trending"}, 1),
      {"tab Home\ntype tf_search cats\nreturn\nexpect WebVC\nwait 3\n", "web-page"},
      {"back\nexpect HomeVC\nselect collection_shorts 0\nexpect DefultShortsVC\nwait 5\n", "home-short"},
      {"tap btn_back\nexpect HomeVC\ntab Trending\nexpect \" views | \" 20\nselect table_trending 0\n"
       "expect PlayerVC\n",
       "player-loading"},
      {"expect \"Stand-in video\" 60\nwait 6\ntap playerView\nexpect 00:0 10\n", "player"},
      {kShowControls + "tap btn_fullScreen\nexpect AVFullScreenViewController 10\nwait 1\n",
       "player-full-screen"},
      // Back from full screen, the player keeps its related videos.
      {"close\nexpect PlayerVC 10\nwait 1\ntap playerView\n", "player-after-full-screen", true, 0, false,
       "TrendingTCV", 2},
      {kShowControls + "tap btn_dismiss\ntab Shorts\nexpect \"Stand-in short\" 60\n"
                       "expect \"#lumora #offline\" 10\n",
       "shorts"},
      {"scroll webView down\nexpect \"Three-minute pasta\" 10\n", "shorts-swiped"},
      withAds({"tab Editing\nexpect EditingVC\n", "hub"}, 2),
      {"tap Trim\nexpect UploadVideoVC\n", "picker"},
      {"back\nexpect EditingVC\nwait 1\n", ""},
  };
  steps.insert(steps.end(), road.begin(), road.end());
  for (const auto& tool : kTools) {
    const std::string name = std::string("tool-") + tool.screen;
    steps.push_back({"tap " + std::string(tool.option) +
                         "\nexpect UploadVideoVC\ntap btn_upload\nexpect \"pick FILE\"\n"
                         "pick 0\nexpect " +
                         tool.screen + "\nwait 1\n",
                     name});
    if (*tool.ready) {
      steps.push_back({std::string(tool.firstTap) + "\n", name + "-busy", false});
      steps.push_back({"expect \"" + std::string(tool.ready) + "\" 60\n", name + "-tapped"});
    } else if (*tool.firstTap) {
      steps.push_back({std::string(tool.firstTap) + "\n", name + "-tapped"});
    }
    // A save that exports shows its busy state at once; it is snapped as it is then.
    steps.push_back({std::string(tool.save) + "\n", name + "-saving", false});
    steps.push_back({"expect \"" + std::string(tool.saved) + "\" 60\n", name + "-saved"});
    // An alert is answered; toasts hide by themselves.
    const std::string answer = *tool.answer ? std::string(tool.answer) + "\nsettle\n" : "wait 2\n";
    const std::string close = *tool.close ? "tap " + std::string(tool.close) + "\n" : "";
    steps.push_back({answer + close + "expect UploadVideoVC\nback\nexpect EditingVC\nwait 1\n", ""});
  }
  steps.push_back(withAds({"tab Settings\nexpect SettingVC\nwait 2\n", "settings"}, 1));
  // With ads the banner follows the card down the page: scrolled to its end, it shows above the
  // tab bar. Without them the page fits the screen and does not scroll.
  if (filled) steps.push_back(withAds({"scroll scroll_setting down\n", "settings-end"}, 0, true));
  steps.push_back({std::string(filled ? "scroll scroll_setting up\n" : "") +
                       "select table_setting 1:0\nexpect \"share sheet\"\n",
                   "settings-share"});
  steps.push_back({"close\nnetwork off\nexpect InternetVC\n", "no-internet"});
  return steps;
}

// Runs the steps in one session on `home` and returns the census's findings; known faults go to
// `known`.
std::vector<std::string> runCensus(const std::vector<Step>& steps, const fs::path& home,
                                   std::vector<std::string> env, std::vector<std::string>& known,
                                   const std::string& prefix = "") {
  const fs::path snaps = home / "snaps";
  fs::create_directories(snaps);
  std::string script;
  std::vector<std::pair<std::string, Needs>> names;
  for (const auto& step : steps) {
    script += step.commands;
    if (step.snap.empty()) continue;
    // The ads load in their own time: waited for, not slept for.
    if (step.cards > 0) script += "expect \"Learn More\" 30\n";
    // Slots of one screen ask together and their cards come in the same moment; a second is let in.
    if (step.cards > 1) script += "wait 1\n";
    if (step.banner) script += "expect \"Test Ad · banner\" 30\n";
    if (step.settle) script += "settle\n";
    script += "snap " + (snaps / (prefix + step.snap + ".png")).string() + "\n";
    names.push_back({prefix + step.snap, Needs{step.cards, step.banner, step.rowClass, step.rows}});
  }
  script += "quit\n";
  e2e::Session s = e2e::runScript(LUMORA_PROGRAM, home.string(), script, {"--network", "on", "--quiet"},
                                  std::move(env), std::chrono::minutes(9));
  if (s.contains("No app delegate class")) return {"no app delegate in this build, so no start-up road"};
  EXPECT_FALSE(s.timedOut) << s.report();
  EXPECT_EQ(s.status, 0) << s.report();
  std::vector<std::string> failures;
  for (const auto& [name, needs] : names) {
    const fs::path png = snaps / (name + ".png");
    if (!fs::exists(png)) {
      failures.push_back(name + ": not reached");
      continue;
    }
    for (auto& found : checkSnap(name, png, needs))
      (isKnown(found) ? known : failures).push_back(std::move(found));
  }
  // Kept for a person to look at when asked.
  if (const char* keep = std::getenv("LUMORA_CENSUS_SNAPS"))
    fs::copy(snaps, keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  return failures;
}

bool readyToRun() {
  for (const char* name :
       {"LUMORA_CONFIG_BASE_URL", "LUMORA_SEARCH_API_BASE_URL", "LUMORA_DOWNLOAD_API_BASE_URL"})
    ::unsetenv(name);
  return e2e::browserInstalled();
}

void skipWithoutBrowser() {
  const char* ci = std::getenv("CI");
  if (ci && std::string(ci) == "true") FAIL() << "no browser installed (chromium-headless-shell)";
  GTEST_SKIP() << "no browser installed (chromium-headless-shell)";
}

std::string listed(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += "  " + line + "\n";
  return out;
}

void report(const std::vector<std::string>& failures, const std::vector<std::string>& known) {
  if (!known.empty()) std::cout << known.size() << " known faults being mended elsewhere:\n" << listed(known);
  EXPECT_TRUE(failures.empty()) << failures.size()
                                << " faults on the screens (LUMORA_CENSUS_SNAPS=FOLDER keeps the pictures):\n"
                                << listed(failures);
}

TEST(ScreenCensus, EveryScreenReadsAndShowsItsPictures) {
  if (!readyToRun()) return skipWithoutBrowser();
  ::testing::TempHome home;
  std::vector<std::string> known;
  const auto failures = runCensus(walk(Ads::None), home.path(), {}, known);
  report(failures, known);
}

// The same road with every ad filled: the app-open ads (the splash's and the app-open screen's after
// each answered question), the native-ad cards in their slots and the settings banner.
// Interstitials stay unfilled so the road's tab taps are not interrupted.
TEST(ScreenCensus, EveryScreenWithAdsFilled) {
  if (!readyToRun()) return skipWithoutBrowser();
  ::testing::TempHome home;
  std::vector<std::string> known;
  const auto failures = runCensus(walk(Ads::Filled), home.path(),
                                  {"LUMORA_ADS_OUTCOME=fill", "LUMORA_ADS_OUTCOME_INTERSTITIAL=no_fill",
                                   "LUMORA_ADS_LOAD_DELAY=5", "LUMORA_STANDIN_NATIVE_COUNT=1"},
                                  known, "ads-");
  report(failures, known);
}

// A user who has been here before and refuses every question: the long alert that leads to the
// photo-library settings; then a launch with nothing over the splash, snapped while it animates,
// and the update prompt of a configuration that names a later version.
TEST(ScreenCensus, QuestionsRefusedThenALaunchWithAnUpdate) {
  if (!readyToRun()) return skipWithoutBrowser();
  ::testing::TempHome home;
  fs::create_directories(home.path() / "Library" / "Preferences");
  std::ofstream(home.path() / "Library" / "Preferences" / "defaults.json") << R"({"isLogin": true})";
  std::vector<std::string> known;
  auto failures = runCensus(
      {
          {"expect \"permission: notifications\"\ndeny\nexpect HomeVC\nexpect \"permission: tracking\" 10\n"
           "deny\nexpect HomeVC\nwait 1\n",
           "home-refused"},
          {"tab Editing\nexpect EditingVC\nwait 1\ntap Trim\nexpect UploadVideoVC\ntap btn_upload\n"
           "expect \"permission: photos\"\ndeny\nexpect \"Gallery Access Needed\"\n",
           "alert-gallery"},
          {"tap Cancel\n", ""},
      },
      home.path(), {}, known, "first-");
  // The splash shows no question now: its picture is snapped while it animates, once its name has
  // faded in (0.6 s; a text half-way in is drawn faint, as the phone draws it, and would fail the
  // contrast check in a fast build). This launch's configuration names a later version, so Home
  // asks for the update (a long alert, two buttons).
  auto again = runCensus({{"expect SplashVC\nwait 0.7\n", "splash", false},
                          {"expect HomeVC\nexpect \"Update Available\"\n", "update-prompt"},
                          {"tap Later\n", ""}},
                         home.path(), {"LUMORA_STANDIN_LATEST_VERSION=99.0"}, known, "second-");
  failures.insert(failures.end(), again.begin(), again.end());
  report(failures, known);
}

}  // namespace
