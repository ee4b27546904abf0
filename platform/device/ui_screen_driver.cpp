#include "platform/device/ui_screen_driver.h"

#include <algorithm>
#include <cstdlib>

#include "platform/device/prompt_board.h"
#include "platform/device/screen_printer.h"
#include "platform/network/host_network.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/controller_hierarchy.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/slider.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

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

// A view of type T named by outlet, or by its shown text (a button title, a field's placeholder).
template <typename T>
std::shared_ptr<T> findNamed(const std::vector<std::shared_ptr<ui::View>>& views, const std::string& name) {
  for (const auto& v : views)
    if (auto t = std::dynamic_pointer_cast<T>(v); t && v->outletName() == name) return t;
  for (const auto& v : views) {
    auto t = std::dynamic_pointer_cast<T>(v);
    if (!t) continue;
    if (sameName(v->outletName(), name) || (!viewText(*v).empty() && sameName(viewText(*v), name))) return t;
    if (auto field = std::dynamic_pointer_cast<ui::TextField>(v); field && field->placeholder() &&
                                                                  sameName(*field->placeholder(), name))
      return t;
  }
  return nullptr;
}

bool isTappable(const ui::View& v) {
  return dynamic_cast<const ui::Control*>(&v) || !v.gestureRecognizers().empty();
}

// Taps like a finger when the view is really under its centre; otherwise straight at the view, so
// a frame left at zero by a builder does not make a control unusable.
std::string tapView(const std::shared_ptr<ui::View>& view) {
  auto root = view->rootView();
  if (view->isUserInteractionEnabled()) {
    auto b = view->bounds();
    auto centre = view->convert(ui::Point{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2}, root.get());
    auto hit = root->hitTest(centre);
    if (hit && (hit == view || hit->isDescendant(*view))) {
      ui::tap(root, centre);
      return "";
    }
  }
  if (auto control = std::dynamic_pointer_cast<ui::Control>(view)) {
    if (!control->isEnabled()) return "'" + (view->outletName().empty() ? viewText(*view) : view->outletName()) + "' is disabled";
    control->handleTap();
    return "";
  }
  for (const auto& recognizer : view->gestureRecognizers())
    if (recognizer->fire()) return "";
  return "'" + view->outletName() + "' does not respond to taps";
}

std::string runTap(const std::string& name) {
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
  std::vector<std::string> candidates;
  // Outlet names first, then titles and texts of things that take taps.
  for (const auto& v : views)
    if (v->outletName() == name && isTappable(*v)) return tapView(v);
  for (const auto& v : views)
    if (isTappable(*v) && (sameName(v->outletName(), name) || (!viewText(*v).empty() && sameName(viewText(*v), name))))
      return tapView(v);
  for (const auto& v : views)
    if (v->outletName() == name) return tapView(v);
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

std::string runType(const std::string& name, const std::string& text) {
  auto views = shownViews(reach());
  auto field = findNamed<ui::TextField>(views, name);
  if (!field) return unknownNameMessage("text field", name, namesOf<ui::TextField>(views));
  if (!field->isEnabled()) return "'" + name + "' is disabled";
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
  return "no text field is being edited";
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
    bool done = table ? table->tapRow(ui::IndexPath{section, row}) : collection->tapItem(ui::IndexPath{section, row});
    return done ? "" : "row " + std::to_string(row) + " of '" + name + "' cannot be selected";
  }
  return unknownNameMessage("list", name, names);
}

std::string runTab(int index) {
  Reach r = reach();
  auto top = r.top();
  auto tabs = top ? top->tabBarController() : nullptr;
  if (!tabs) return "there is no tab bar on this screen";
  int count = static_cast<int>(tabs->tabBar()->items().size());
  if (index >= count) return "the tab bar has tabs 0 to " + std::to_string(count - 1);
  return tabs->tabBar()->tapItem(static_cast<size_t>(index)) ? "" : "tab " + std::to_string(index) + " is disabled";
}

// A view that slides by touch (a custom slider or a slide-to-act track): a finger goes down on
// its first pan-handled subview (else the view itself) and moves along the view's middle line to
// `fraction` of its width.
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
  const ui::Rect gb = grip->bounds();
  const ui::Point from = grip->convert(ui::Point{gb.origin.x + gb.size.width / 2, gb.origin.y + gb.size.height / 2}, root.get());
  const ui::Rect vb = view->bounds();
  ui::Point to = view->convert(ui::Point{vb.origin.x + vb.size.width * fraction, vb.origin.y + vb.size.height / 2}, root.get());
  to.y = from.y;
  ui::drag(root, from, to, 4);
  return "";
}

std::string runSlide(const std::string& name, double value) {
  auto views = shownViews(reach());
  auto slider = findNamed<ui::Slider>(views, name);
  if (!slider) {
    for (const auto& v : views)
      if (v->outletName() == name) return slideByTouch(v, value);
  }
  if (!slider) return unknownNameMessage("slider", name, namesOf<ui::Slider>(views));
  if (!slider->isEnabled()) return "'" + name + "' is disabled";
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

std::string runClose() {
  Reach r = reach();
  if (r.alert()) return "an alert is showing: tap one of its buttons";
  if (r.layers.size() < 2 && (r.layers.empty() || !r.layers.back().controller->presentingViewController()))
    return "nothing to close: no sheet or ad is showing";
  r.layers.back().controller->dismiss(true);
  return "";
}

}  // namespace

std::string UiScreenDriver::screen() { return renderScreen(displayedWindow(), PromptBoard::shared().waiting()); }

std::string UiScreenDriver::tree() { return renderTree(displayedWindow()); }

std::string UiScreenDriver::run(const Command& c) {
  if (c.name == "tap") return runTap(c.args[0]);
  if (c.name == "type") return runType(c.args[0], c.args[1]);
  if (c.name == "return") return runReturn();
  if (c.name == "select") return runSelect(c.args[0], std::atoi(c.args[1].c_str()), std::atoi(c.args[2].c_str()));
  if (c.name == "tab") return runTab(std::atoi(c.args[0].c_str()));
  if (c.name == "slide") return runSlide(c.args[0], std::strtod(c.args[1].c_str(), nullptr));
  if (c.name == "back") return runBack();
  if (c.name == "close") return runClose();
  if (c.name == "network") {
    network::setForcedState(c.args[0] == "on");
    return "";
  }
  if (c.name == "paste") {
    ui::Pasteboard::general().setString(c.args[0]);
    return "";
  }
  if (c.name == "allow" || c.name == "deny")
    return PromptBoard::shared().answer(c.name == "allow") ? "" : "nothing is asking for a permission";
  if (c.name == "pick") return PromptBoard::shared().pick(c.args[0]);
  return "'" + c.name + "' does nothing here";
}

}  // namespace device
