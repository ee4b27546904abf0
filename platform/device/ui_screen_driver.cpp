#include "platform/device/ui_screen_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>

#include "platform/ads/ad_screen.h"
#include "platform/device/prompt_board.h"
#include "platform/device/screen_printer.h"
#include "platform/device/screen_snapshot.h"
#include "platform/device/system_switches.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/audio_services.h"
#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/controller_hierarchy.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/haptics.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/list_cell.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/slider.h"
#include "platform/ui/store_review_controller.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "platform/web/engine.h"
#include "platform/web/full_screen_player.h"
#include "platform/web/web_view.h"

namespace device {
namespace {

bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// What the user can reach with a finger now: the top layer's screen and the overlays.
struct Reach {
  std::shared_ptr<ui::Window> window;
  std::vector<ScreenLayer> layers;
  std::vector<std::shared_ptr<ui::View>> roots;  // views to search, top first

  std::shared_ptr<ui::AlertController> alert() const {
    if (layers.empty()) return nullptr;
    return std::dynamic_pointer_cast<ui::AlertController>(layers.back().controller);
  }
  std::shared_ptr<ui::ViewController> top() const { return layers.empty() ? nullptr : layers.back().leaf; }
};

Reach reach() {
  Reach r;
  r.window = displayedWindow();
  r.layers = visibleLayers(r.window);
  for (const auto& overlay : overlayViews(r.window)) r.roots.insert(r.roots.begin(), overlay);
  if (auto top = r.top(); top && !r.alert())
    if (auto v = top->viewIfLoaded()) r.roots.push_back(v);
  return r;
}

// Shown views of the reachable trees, in search order.
std::vector<std::shared_ptr<ui::View>> shownViews(const Reach& r) {
  std::vector<std::shared_ptr<ui::View>> out;
  for (const auto& root : r.roots) {
    ui::walkViews(root, [&](ui::View& v, int) {
      if (!isShown(v, root.get())) return false;
      out.push_back(v.shared());
      return true;
    });
  }
  return out;
}

template <typename T>
std::vector<std::string> namesOf(const std::vector<std::shared_ptr<ui::View>>& views) {
  std::vector<std::string> names;
  for (const auto& v : views) {
    if (!dynamic_cast<T*>(v.get())) continue;
    if (!v->outletName().empty()) names.push_back(v->outletName());
    if (std::string t = viewText(*v); !t.empty() && !dynamic_cast<ui::TextField*>(v.get())) names.push_back(t);
  }
  return names;
}

std::string unreachable(const std::shared_ptr<ui::View>& view, const std::string& name);

// A view of type T named by outlet, or by its shown text (a button title, a field's placeholder);
// one a finger can reach before one it cannot.
template <typename T>
std::shared_ptr<T> findNamed(const std::vector<std::shared_ptr<ui::View>>& views, const std::string& name) {
  std::vector<std::shared_ptr<T>> found;
  for (const auto& v : views)
    if (auto t = std::dynamic_pointer_cast<T>(v); t && v->outletName() == name) found.push_back(t);
  for (const auto& v : views) {
    auto t = std::dynamic_pointer_cast<T>(v);
    if (!t || std::find(found.begin(), found.end(), t) != found.end()) continue;
    auto field = std::dynamic_pointer_cast<ui::TextField>(v);
    if (sameName(v->outletName(), name) || (!viewText(*v).empty() && sameName(viewText(*v), name)) ||
        (field && field->placeholder() && sameName(*field->placeholder(), name)))
      found.push_back(t);
  }
  for (const auto& t : found)
    if (unreachable(t, name).empty()) return t;
  return found.empty() ? nullptr : found.front();
}

bool isTappable(const ui::View& v) {
  return dynamic_cast<const ui::Control*>(&v) || !v.gestureRecognizers().empty();
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// How the console names a view in a message: its outlet, else its text, else its class.
std::string nameOf(ui::View& v) {
  if (!v.outletName().empty()) return v.outletName();
  if (std::string text = viewText(v); !text.empty()) return "\"" + text + "\"";
  return v.className();
}

// One line that tells apart views of the same name; a view without text of its own is named by
// the text shown beside it (a row's caption), which `tap` also takes.
std::string describeView(ui::View& v) {
  std::string line = v.className() + (v.outletName().empty() ? "" : " " + v.outletName());
  if (std::string text = viewText(v); !text.empty()) {
    line += " \"" + text + "\"";
  } else if (auto parent = v.superview()) {
    for (const auto& sibling : parent->subviews())
      if (std::string beside = viewText(*sibling); sibling.get() != &v && !beside.empty() && isShown(*sibling)) {
        line += " by \"" + beside + "\"";
        break;
      }
  }
  auto at = v.convert(ui::Point{0, 0}, nullptr);
  return line + " at " + number(at.x) + "," + number(at.y);
}

// Why a finger on the view would not reach it, or "" when it does.
std::string unreachable(const std::shared_ptr<ui::View>& view, const std::string& name) {
  for (auto v = view; v; v = v->superview())
    if (!v->isUserInteractionEnabled()) return "'" + name + "' does not take touches";
  if (auto control = std::dynamic_pointer_cast<ui::Control>(view); control && !control->isEnabled())
    return "'" + name + "' is disabled";
  Placement where = placement(*view);
  if (where.state == Placement::State::OffScreen)
    return "'" + name + "' is off the screen (at " + number(where.visible.minX()) + "," +
           number(where.visible.minY()) + "; the screen is " + number(where.screen.width()) + " × " +
           number(where.screen.height()) + ")";
  if (where.state == Placement::State::Covered) return "'" + name + "' is covered by " + nameOf(*where.cover);
  if (view->bounds().isEmpty()) return "'" + name + "' has no size on the screen";
  auto root = view->rootView();
  auto hit = root->hitTest(ui::Point{where.visible.midX(), where.visible.midY()});
  if (hit && (hit == view || hit->isDescendant(*view))) return "";
  if (!hit || view->isDescendant(*hit)) return "'" + name + "' lies outside its container, out of a finger's reach";
  return "'" + name + "' is covered by " + nameOf(*hit);
}

// Whether a finger that lands on `hit` does something: a control, a tap recogniser on the way up,
// or a list cell that selects its row.
bool takesTap(const std::shared_ptr<ui::View>& hit) {
  for (auto v = hit; v; v = v->superview()) {
    if (dynamic_cast<ui::Control*>(v.get()) || dynamic_cast<ui::ListCell*>(v.get())) return true;
    for (const auto& r : v->gestureRecognizers())
      if (r->isEnabled && dynamic_cast<ui::TapGestureRecognizer*>(r.get())) return true;
  }
  return false;
}

// Why a finger on a shown text (a caption over its row's button) would do nothing, or "".
std::string unreachableText(const std::shared_ptr<ui::View>& view, const std::string& name) {
  Placement where = placement(*view);
  if (where.state == Placement::State::OffScreen) return "'" + name + "' is off the screen";
  if (where.state == Placement::State::Covered) return "'" + name + "' is covered by " + nameOf(*where.cover);
  auto hit = view->rootView()->hitTest(ui::Point{where.visible.midX(), where.visible.midY()});
  if (!hit || !takesTap(hit)) return "'" + name + "' is a text with nothing under it that takes a tap";
  return "";
}

// Why a finger on the view would not reach what the name means, or "".
std::string unreachableTarget(const std::shared_ptr<ui::View>& view, const std::string& name) {
  if (isTappable(*view) || viewText(*view).empty()) return unreachable(view, name);
  return unreachableText(view, name);
}

// Taps like a finger: at the centre of the view's visible part, through the window's hit test.
std::string tapView(const std::shared_ptr<ui::View>& view, const std::string& name) {
  if (std::string why = unreachableTarget(view, name); !why.empty()) return why;
  Placement where = placement(*view);
  ui::tap(view->rootView(), ui::Point{where.visible.midX(), where.visible.midY()});
  return "";
}

// The views a name means: outlet names exactly, else outlet names or texts in any case; views
// that take taps first.
std::vector<std::shared_ptr<ui::View>> matching(const std::vector<std::shared_ptr<ui::View>>& views,
                                                const std::string& name) {
  using Test = std::function<bool(ui::View&)>;
  const Test tests[] = {
      [&](ui::View& v) { return isTappable(v) && v.outletName() == name; },
      [&](ui::View& v) {
        return isTappable(v) && (sameName(v.outletName(), name) || (!viewText(v).empty() && sameName(viewText(v), name)));
      },
      [&](ui::View& v) { return v.outletName() == name; },
      // A text shown on screen: a finger on it taps what lies under it.
      [&](ui::View& v) { return !viewText(v).empty() && sameName(viewText(v), name); },
  };
  for (const auto& test : tests) {
    std::vector<std::shared_ptr<ui::View>> found;
    for (const auto& v : views)
      if (test(*v)) found.push_back(v);
    if (!found.empty()) return found;
  }
  return {};
}

// While the system asks for a permission, its prompt covers the app.
std::string promptBlocks() {
  if (auto asked = PromptBoard::shared().permissionAsked())
    return "the " + asked->substr(0, asked->find(" — ")) + " prompt is showing: answer it with 'allow' or 'deny'";
  return "";
}

// `position` picks one of several views of the name, counted from 0 in the order they are listed;
// `whole` is the name and the number as typed, for a title that ends in a number.
std::string runTap(const std::string& name, std::optional<size_t> position = std::nullopt,
                   const std::string& whole = "") {
  if (std::string blocked = promptBlocks(); !blocked.empty()) return blocked;
  Reach r = reach();
  if (auto alert = r.alert()) {
    std::vector<std::string> titles;
    for (const auto& action : alert->actions()) {
      titles.push_back(action->title());
      if (sameName(action->title(), name)) {
        alert->tapAction(action->title());
        return "";
      }
    }
    return unknownNameMessage("alert button", name, titles);
  }
  auto views = shownViews(r);
  if (auto found = matching(views, name); !found.empty()) {
    // A name may also stand for views the eye cannot see; only the reachable ones count then.
    std::vector<std::shared_ptr<ui::View>> reachable;
    for (const auto& v : found)
      if (unreachableTarget(v, name).empty()) reachable.push_back(v);
    if (reachable.empty()) return unreachableTarget(found.front(), name);
    const size_t count = reachable.size();
    if (position) {
      if (*position < count) return tapView(reachable[*position], name);
      return "'" + name + "' matches " + std::to_string(count) + (count == 1 ? " view" : " views") +
             " on screen: pick 0" + (count > 1 ? " to " + std::to_string(count - 1) : "");
    }
    if (count == 1) return tapView(reachable.front(), name);
    std::string list;
    for (size_t i = 0; i < count; ++i) list += (i ? "; " : "") + std::to_string(i) + ": " + describeView(*reachable[i]);
    return "'" + name + "' matches " + std::to_string(count) + " views: " + list + "; pick one with 'tap " +
           name + " N' (N from 0 to " + std::to_string(count - 1) + ")";
  }
  if (position && !whole.empty()) return runTap(whole);
  std::vector<std::string> candidates;
  for (const auto& v : views) {
    if (!isTappable(*v)) continue;
    if (!v->outletName().empty()) candidates.push_back(v->outletName());
    if (auto t = viewText(*v); !t.empty()) candidates.push_back(t);
  }
  if (auto top = r.top()) {
    const auto& item = top->navigationItem();
    for (const auto& bar : {item.leftBarButtonItem(), item.rightBarButtonItem()}) {
      if (!bar || !bar->title()) continue;
      candidates.push_back(*bar->title());
      if (sameName(*bar->title(), name)) return bar->tap() ? "" : "'" + name + "' is disabled";
    }
    if (auto tabs = top->tabBarController()) {
      const auto& items = tabs->tabBar()->items();
      for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i]->title()) continue;
        candidates.push_back(*items[i]->title());
        if (sameName(*items[i]->title(), name)) return tabs->tabBar()->tapItem(i) ? "" : "tab '" + name + "' is disabled";
      }
    }
  }
  return unknownNameMessage("name", name, candidates);
}

// A finger on one point of a view (its own points), through the window's hit test: whatever
// lies on top there takes the touch.
std::string runTapAt(const std::string& name, double x, double y) {
  if (std::string blocked = promptBlocks(); !blocked.empty()) return blocked;
  Reach r = reach();
  if (r.alert()) return "an alert is showing: tap one of its buttons";
  auto views = shownViews(r);
  auto found = matching(views, name);
  if (found.empty()) return unknownNameMessage("name", name, namesOf<ui::View>(views));
  std::shared_ptr<ui::View> view = found.front();
  for (const auto& v : found)
    if (unreachable(v, name).empty()) {
      view = v;
      break;
    }
  const ui::Rect b = view->bounds();
  if (x < 0 || y < 0 || x > b.width() || y > b.height())
    return "the point " + number(x) + "," + number(y) + " lies outside '" + name + "' (" + number(b.width()) +
           " × " + number(b.height()) + " points)";
  for (auto v = view; v; v = v->superview())
    if (!v->isUserInteractionEnabled()) return "'" + name + "' does not take touches";
  auto root = view->rootView();
  const ui::Point at = view->convert(ui::Point{b.origin.x + x, b.origin.y + y}, root.get());
  auto hit = root->hitTest(at);
  if (!hit) return "nothing at " + number(x) + "," + number(y) + " of '" + name + "' takes a touch";
  if (hit != view && !hit->isDescendant(*view) && !view->isDescendant(*hit))
    return "the point " + number(x) + "," + number(y) + " of '" + name + "' is covered by " + nameOf(*hit);
  ui::tap(root, at);
  return "";
}

// The web page of that name a finger can reach, or nothing.
std::shared_ptr<web::WebView> namedPage(const std::vector<std::shared_ptr<ui::View>>& views, const std::string& name) {
  return findNamed<web::WebView>(views, name);
}

std::string runType(const std::string& name, const std::string& text) {
  auto views = shownViews(reach());
  auto field = findNamed<ui::TextField>(views, name);
  if (!field) {
    if (auto page = namedPage(views, name)) {
      if (std::string why = unreachable(page, name); !why.empty()) return why;
      // Typing goes to the element the page has focused (a tap on a field focuses it).
      page->becomeFirstResponder();
      page->typeText(text);
      return "";
    }
  }
  if (!field) return unknownNameMessage("text field", name, namesOf<ui::TextField>(views));
  if (std::string why = unreachable(field, name); !why.empty()) return why;
  // Replaces what is there, as select-all and typing would.
  if (!field->becomeFirstResponder() && !field->isFirstResponder()) return "'" + name + "' does not take text now";
  if (!field->text().empty()) field->clear();
  if (!text.empty()) field->typeText(text);
  return "";
}

std::string runReturn() {
  for (const auto& v : shownViews(reach()))
    if (auto field = std::dynamic_pointer_cast<ui::TextField>(v); field && field->isFirstResponder()) {
      field->pressReturn();
      return "";
    }
  for (const auto& v : shownViews(reach()))
    if (auto page = std::dynamic_pointer_cast<web::WebView>(v); page && page->isFirstResponder()) {
      page->pressKey(web::PageKey::Return);
      return "";
    }
  return "no text field or web page is being edited";
}

// A finger drag on `scroll` that brings `offset` about, released at rest.
void dragTo(ui::ScrollView& scroll, ui::Point offset) {
  ui::Point at = scroll.contentOffset();
  ui::Point move{at.x - offset.x, at.y - offset.y};
  if (std::fabs(move.x) < 0.5 && std::fabs(move.y) < 0.5) return;
  double distance = std::max(std::fabs(move.x), std::fabs(move.y));
  scroll.drag(move, std::max(1, static_cast<int>(std::ceil(distance / 100))));
}

// Scrolls a row that is not on screen into view as a finger would: the list itself, then every
// scroll view around it, each by a drag that moves it the least.
void scrollIntoView(ui::ScrollView& list, ui::Rect rect) {
  ui::View* inner = &list;
  ui::Rect r = rect;
  for (ui::View* v = &list; v; v = v->superview().get()) {
    if (v != &list) r = inner->convert(r, v);
    inner = v;
    auto* scroll = dynamic_cast<ui::ScrollView*>(v);
    if (!scroll || !scroll->isScrollEnabled || !scroll->isUserInteractionEnabled()) continue;
    // The rectangle is in this view's content, so later conversions see the new offset.
    dragTo(*scroll, scroll->offsetShowing(r));
  }
}

bool rowOnScreen(ui::View& list, ui::Rect rect) {
  ui::Rect seen = visibleBounds(list);
  return seen.width() > 0 && rect.minY() >= seen.minY() - 0.5 && rect.maxY() <= seen.maxY() + 0.5 &&
         rect.minX() >= seen.minX() - 0.5 && rect.maxX() <= seen.maxX() + 0.5;
}

// How many flicks a swipe of PAGES on a web page makes.
int flickCount(double pages) { return std::max(1, static_cast<int>(std::lround(pages))); }

// Flicks of a finger over a web page: each one across the middle three fifths of the page,
// quickly, so the page moves on as a phone's page does (a snapping feed by one item, even when
// the browser does not take the lift for a flick).
std::string swipePage(const std::shared_ptr<web::WebView>& page, const std::string& name,
                      const std::string& direction, double pages) {
  if (std::string why = unreachable(page, name); !why.empty()) return why;
  auto root = page->rootView();
  const ui::Rect b = page->bounds();
  const bool vertical = direction == "up" || direction == "down";
  // Showing what is further down takes a finger moving up.
  const double sign = (direction == "down" || direction == "right") ? -1 : 1;
  const double span = (vertical ? b.height() : b.width()) * 0.6;
  for (int i = 0, flicks = flickCount(pages); i < flicks; ++i) {
    ui::Point from{b.midX(), b.midY()};
    if (vertical) {
      from.y -= sign * span / 2;
    } else {
      from.x -= sign * span / 2;
    }
    const ui::Point to = vertical ? ui::Point{from.x, from.y + sign * span} : ui::Point{from.x + sign * span, from.y};
    ui::drag(root, page->convert(from, root.get()), page->convert(to, root.get()), 10);
  }
  return "";
}

std::string runScroll(const std::string& name, const std::string& direction, double pages) {
  auto views = shownViews(reach());
  if (auto page = namedPage(views, name)) return swipePage(page, name, direction, pages);
  std::vector<std::string> names;
  std::shared_ptr<ui::ScrollView> scroll;
  for (const auto& v : views) {
    auto s = std::dynamic_pointer_cast<ui::ScrollView>(v);
    if (!s) continue;
    if (!v->outletName().empty()) names.push_back(v->outletName());
    if (!scroll && (v->outletName() == name || sameName(v->outletName(), name))) scroll = s;
  }
  if (!scroll) return unknownNameMessage("list or scroll view", name, names);
  scroll->layoutIfNeeded();
  bool vertical = direction == "up" || direction == "down";
  bool canMove = vertical ? scroll->canScrollVertically() : scroll->canScrollHorizontally();
  if (!scroll->isScrollEnabled || !scroll->isUserInteractionEnabled() || !canMove)
    return "'" + name + "' does not scroll " + (vertical ? "up or down" : "left or right");
  // Showing what is further down takes a finger moving up.
  double sign = (direction == "down" || direction == "right") ? -1 : 1;
  double page = vertical ? scroll->bounds().height() : scroll->bounds().width();
  if (scroll->isPagingEnabled) {
    // A flick per swipe: the finger goes most of the way and the release settles on the page.
    double finger = sign * (pages - 0.5) * page;
    double velocity = sign * 1000;
    scroll->drag(vertical ? ui::Point{0, finger} : ui::Point{finger, 0}, 10,
                 vertical ? ui::Point{0, velocity} : ui::Point{velocity, 0});
    return "";
  }
  double finger = sign * pages * page;
  scroll->drag(vertical ? ui::Point{0, finger} : ui::Point{finger, 0},
               std::max(1, static_cast<int>(std::ceil(pages * 10))));
  return "";
}

std::string runSelect(const std::string& name, int section, int row) {
  auto views = shownViews(reach());
  std::vector<std::string> names;
  for (const auto& v : views) {
    auto table = std::dynamic_pointer_cast<ui::TableView>(v);
    auto collection = std::dynamic_pointer_cast<ui::CollectionView>(v);
    if (!table && !collection) continue;
    if (!v->outletName().empty()) names.push_back(v->outletName());
    if (!sameName(v->outletName(), name)) continue;
    int sections = table ? table->numberOfSections() : collection->numberOfSections();
    int rows = section < sections ? (table ? table->numberOfRows(section) : collection->numberOfItems(section)) : 0;
    if (row >= rows)
      return "'" + name + "' has " + std::to_string(rows) + " rows in section " + std::to_string(section) +
             "; there is no row " + std::to_string(row);
    ui::IndexPath ip{section, row};
    ui::Rect rect = table ? table->rectForRow(ip) : collection->frameForItem(ip);
    if (!rowOnScreen(*v, rect)) scrollIntoView(*std::static_pointer_cast<ui::ScrollView>(v), rect);
    bool done = table ? table->tapRow(ip) : collection->tapItem(ip);
    return done ? "" : "row " + std::to_string(row) + " of '" + name + "' cannot be selected";
  }
  return unknownNameMessage("list", name, names);
}

std::string runTab(const std::string& which) {
  if (std::string blocked = promptBlocks(); !blocked.empty()) return blocked;
  Reach r = reach();
  if (r.alert()) return "an alert is showing: tap one of its buttons";
  auto top = r.top();
  auto tabs = top ? top->tabBarController() : nullptr;
  if (!tabs) return "there is no tab bar on this screen";
  const auto& items = tabs->tabBar()->items();
  int count = static_cast<int>(items.size());
  int index = -1;
  if (!which.empty() && std::all_of(which.begin(), which.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    index = which.size() > 6 ? count : std::atoi(which.c_str());
    if (index >= count) return "the tab bar has tabs 0 to " + std::to_string(count - 1);
  } else {
    std::vector<std::string> titles;
    for (int i = 0; i < count; ++i) {
      if (!items[static_cast<size_t>(i)]->title()) continue;
      titles.push_back(*items[static_cast<size_t>(i)]->title());
      if (sameName(titles.back(), which)) index = i;
    }
    if (index < 0) return unknownNameMessage("tab", which, titles);
  }
  return tabs->tabBar()->tapItem(static_cast<size_t>(index)) ? "" : "tab " + which + " is disabled";
}

// A view that slides by touch (a custom slider or a slide-to-act track): a finger goes down on
// its thumb (a self-drawn slider's activation point, else its first pan-handled subview, else the
// view's middle) and moves along that line to `fraction` of the view's width.
std::string slideByTouch(const std::shared_ptr<ui::View>& view, double fraction) {
  if (!(fraction >= 0 && fraction <= 1)) return "a slide over '" + view->outletName() + "' takes a value from 0 to 1";
  auto root = view->rootView();
  std::shared_ptr<ui::View> grip = view;
  for (const auto& sub : view->subviews()) {
    bool pans = false;
    for (const auto& r : sub->gestureRecognizers()) pans = pans || dynamic_cast<ui::PanGestureRecognizer*>(r.get());
    if (pans && !sub->isHidden()) {
      grip = sub;
      break;
    }
  }
  const ui::Point from = grip->convert(grip->accessibilityActivationPoint(), root.get());
  const ui::Rect vb = view->bounds();
  ui::Point to = view->convert(ui::Point{vb.origin.x + vb.size.width * fraction, vb.origin.y + vb.size.height / 2}, root.get());
  to.y = from.y;
  ui::drag(root, from, to, 4);
  return "";
}

std::string runSlide(const std::string& name, double value) {
  Reach r = reach();
  if (auto alert = r.alert()) {
    // A slider under the alert is there but out of the finger's reach, as a covered button is.
    auto beneath = r.layers.size() > 1 ? r.layers[r.layers.size() - 2].leaf : nullptr;
    auto root = beneath ? beneath->viewIfLoaded() : nullptr;
    bool under = false;
    if (root)
      ui::walkViews(root, [&](ui::View& v, int) {
        under =
            under || (v.outletName() == name || sameName(v.outletName(), name) ||
                      (dynamic_cast<ui::Slider*>(&v) && !viewText(v).empty() && sameName(viewText(v), name)));
        return !under;
      });
    const std::string shown =
        alert->title() ? "the alert \"" + *alert->title() + "\"" : std::string("the alert");
    if (under) return "'" + name + "' is covered by " + shown;
    return "an alert is showing: tap one of its buttons";
  }
  auto views = shownViews(r);
  auto slider = findNamed<ui::Slider>(views, name);
  if (!slider) {
    for (const auto& v : views) {
      if (v->outletName() != name) continue;
      // A finger cannot reach a covered track any more than a covered button.
      if (std::string why = unreachable(v, name); !why.empty()) return why;
      return slideByTouch(v, value);
    }
  }
  if (!slider) return unknownNameMessage("slider", name, namesOf<ui::Slider>(views));
  if (std::string why = unreachable(slider, name); !why.empty()) return why;
  slider->slide(static_cast<float>(value));
  return "";
}

std::string runBack() {
  auto top = reach().top();
  auto nav = top ? top->navigationController() : nullptr;
  if (!nav || nav->viewControllers().size() < 2 || top->navigationItem().hidesBackButton())
    return "there is no back button on this screen";
  nav->tapBackButton();
  return "";
}

// Closes what a phone lets the user close this way: a sheet (the share sheet too) or an ad.
std::string runClose() {
  Reach r = reach();
  if (r.alert()) return "an alert is showing: tap one of its buttons";
  if (r.layers.empty()) return "nothing to close: no sheet or ad is showing";
  const ScreenLayer& top = r.layers.back();
  if (auto player = std::dynamic_pointer_cast<web::FullScreenPlayer>(top.controller)) {
    player->done();
    return "";
  }
  if (auto share = std::dynamic_pointer_cast<ui::ActivityViewController>(top.controller)) {
    share->finish(std::nullopt, false);
    return "";
  }
  if (auto ad = std::dynamic_pointer_cast<ads::AdScreen>(top.controller)) {
    ad->close();
    return "";
  }
  // The picker's Cancel: its delegate hears it and takes the picker away.
  if (auto picker = std::dynamic_pointer_cast<ui::ImagePickerController>(top.controller)) {
    picker->cancel();
    return "";
  }
  if (top.kind == ScreenLayer::Kind::Sheet) {
    top.controller->dismiss(true);
    return "";
  }
  if (top.controller->presentingViewController())
    return "'" + top.leaf->className() + "' is not a sheet or an ad: close takes only those";
  return "nothing to close: no sheet or ad is showing";
}

// The web page a finger command names, reachable or not.
std::shared_ptr<web::WebView> namedTouchPage(const Command& c) {
  if ((c.name != "tap" && c.name != "scroll") || c.args.empty()) return nullptr;
  Reach r = reach();
  if (r.alert() || !promptBlocks().empty()) return nullptr;
  return namedPage(shownViews(r), c.args[0]);
}

// The web page a finger command lands on, when it lands on one a finger can reach.
std::shared_ptr<web::WebView> touchedPage(const Command& c) {
  auto page = namedTouchPage(c);
  return page && unreachable(page, c.args[0]).empty() ? page : nullptr;
}

// Where a swipe's finger passes: the page's middle.
ui::Point middleOf(web::WebView& page) { return {page.bounds().midX(), page.bounds().midY()}; }

}  // namespace

struct UiScreenDriver::SwipeLook {
  std::weak_ptr<web::WebView> page;
  std::string name;
  int lifts = 0;  // the swipe's touch sequences
  bool reading = false;
  bool before = false;  // the state before the swipe has been read
  bool swiped = false;
  std::optional<web::ScrollState> was, now;

  static void read(const std::shared_ptr<SwipeLook>& look, web::WebView& page) {
    look->reading = true;
    std::weak_ptr<SwipeLook> weak = look;
    page.readScrollState(middleOf(page), [weak](std::optional<web::ScrollState> state) {
      auto self = weak.lock();
      if (!self) return;
      self->reading = false;
      if (!self->before) {
        self->before = true;
        self->was = std::move(state);
      } else {
        self->now = std::move(state);
      }
    });
  }

  // Nothing under the finger moved, the page has seen every lift of the swipe and is at rest since.
  bool stillAfterwards() const {
    return now && now->positions == was->positions && now->atRest &&
           now->touchesEnded >= was->touchesEnded + lifts;
  }
};

std::string UiScreenDriver::awaits(const Command& c) {
  auto page = namedTouchPage(c);
  if (page && !unreachable(page, c.args[0]).empty()) {
    // A sheet on its way out still lies over the page the screen already shows without it.
    if (screenMotion().find("transition") != std::string::npos)
      return "'" + c.args[0] + "' is still covered by a screen on its way out";
    page = nullptr;
  }
  if (!page) {
    look_.reset();
    return "";
  }
  const std::string& name = c.args[0];
  if (!page->hasDrawnPage()) {
    // Asking for a picture makes the browser draw the page.
    if (!page->isSnapshotPending()) page->refreshSnapshot();
    return "'" + name + "' has not drawn its page";
  }
  if (c.name != "scroll") {
    look_.reset();
    return "";
  }
  if (!look_ || look_->page.lock() != page || look_->swiped) {
    look_ = std::make_shared<SwipeLook>();
    look_->page = page;
    look_->name = name;
    SwipeLook::read(look_, *page);
  }
  return look_->before ? "" : "'" + name + "' has not told where it is scrolled";
}

std::optional<std::string> UiScreenDriver::outcome(bool timeUp) {
  auto look = look_;
  auto page = look ? look->page.lock() : nullptr;
  if (!look || !look->swiped || !look->was || !page || page->isClosed()) {
    look_.reset();
    return "";
  }
  if (look->now && look->now->positions != look->was->positions) {
    look_.reset();
    return "";
  }
  if (timeUp || look->stillAfterwards()) {
    look_.reset();
    return "the swipe moved nothing under the finger on '" + look->name + "'";
  }
  if (!look->reading) SwipeLook::read(look, *page);
  return std::nullopt;
}

std::string UiScreenDriver::screen() { return renderScreen(displayedWindow(), PromptBoard::shared().waiting()); }

std::string UiScreenDriver::tree() { return renderTree(displayedWindow()); }

std::string UiScreenDriver::run(const Command& c) {
  // What a finger does on the app waits until a permission prompt over it is answered.
  static const std::set<std::string> kTouches = {"type", "return", "select", "scroll", "slide", "back", "close"};
  if (kTouches.count(c.name))
    if (std::string blocked = promptBlocks(); !blocked.empty()) return blocked;
  if (c.name == "tap") {
    if (c.args.size() == 4 && c.args[1] == "at")
      return runTapAt(c.args[0], std::strtod(c.args[2].c_str(), nullptr), std::strtod(c.args[3].c_str(), nullptr));
    if (c.args.size() < 3) return runTap(c.args[0]);
    return runTap(c.args[0], static_cast<size_t>(std::strtoul(c.args[1].c_str(), nullptr, 10)), c.args[2]);
  }
  if (c.name == "type") return runType(c.args[0], c.args[1]);
  if (c.name == "return") return runReturn();
  if (c.name == "select") return runSelect(c.args[0], std::atoi(c.args[1].c_str()), std::atoi(c.args[2].c_str()));
  if (c.name == "scroll") {
    std::string error = runScroll(c.args[0], c.args[1], std::strtod(c.args[2].c_str(), nullptr));
    // What moved is looked at only for the page whose positions were read just before.
    if (look_ && error.empty() && look_->before && look_->page.lock() == touchedPage(c)) {
      look_->swiped = true;
      look_->lifts = flickCount(std::strtod(c.args[2].c_str(), nullptr));
    } else {
      look_.reset();
    }
    return error;
  }
  if (c.name == "tab") return runTab(c.args[0]);
  if (c.name == "slide") return runSlide(c.args[0], std::strtod(c.args[1].c_str(), nullptr));
  if (c.name == "back") return runBack();
  if (c.name == "close") return runClose();
  if (c.name == "network") {
    switchDeviceNetwork(c.args[0] == "on");
    return "";
  }
  if (c.name == "background" || c.name == "foreground") return moveApp(c.name == "foreground");
  if (c.name == "paste") {
    ui::Pasteboard::general().setString(c.args[0]);
    return "";
  }
  if (c.name == "allow" || c.name == "deny")
    return PromptBoard::shared().answer(c.name == "allow") ? "" : "nothing is asking for a permission";
  if (c.name == "pick") return PromptBoard::shared().pick(c.args[0]);
  return "'" + c.name + "' does nothing here";
}

std::vector<std::string> UiScreenDriver::takeSystemReactions() {
  std::vector<std::string> lines;
  size_t reviews = ui::StoreReviewController::requestCount();
  auto haptics = ui::haptics::events();
  auto sounds = ui::playedSystemSounds();
  // The records start again when a test resets the platform.
  reviewsSeen_ = std::min(reviewsSeen_, reviews);
  hapticsSeen_ = std::min(hapticsSeen_, haptics.size());
  soundsSeen_ = std::min(soundsSeen_, sounds.size());
  for (; reviewsSeen_ < reviews; ++reviewsSeen_)
    lines.push_back("system: review request (the store's rating prompt)");
  for (; hapticsSeen_ < haptics.size(); ++hapticsSeen_) {
    const auto& e = haptics[hapticsSeen_];
    const char* kind = e.kind == ui::HapticEvent::Kind::Impact         ? "impact"
                       : e.kind == ui::HapticEvent::Kind::Notification ? "notification"
                                                                       : "selection";
    lines.push_back(std::string("system: haptic feedback (") + kind + (e.style.empty() ? "" : ", " + e.style) + ")");
  }
  for (; soundsSeen_ < sounds.size(); ++soundsSeen_)
    lines.push_back(sounds[soundsSeen_] == ui::kSystemSoundIDVibrate ? "system: vibration"
                                                                      : "system: sound " + std::to_string(sounds[soundsSeen_]));
  return lines;
}

}  // namespace device
