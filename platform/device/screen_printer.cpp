/*
 * Renders the displayed window as compact text for the console, and as a full view tree for
 * debugging. renderScreen takes the layers from visibleLayers and prints, for each one, its title,
 * navigation bar, views and tab bar. It then prints the window's overlay views and the prompts it
 * is given, all in box-drawing lines. Views are filtered by isShown and placement. placement clips
 * a view to the screen and to its clipping ancestors, then looks for an opaque view drawn above
 * that hides it entirely. describe prints one line per view kind and tells printViews whether to
 * descend; lists go through printRows, which limits how many rows print.
 */
#include "platform/device/screen_printer.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <sstream>

#include "platform/ui/activity_view_controller.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/controller_hierarchy.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_engine.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/slider.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "platform/web/web_view.h"

namespace device {
namespace {

// Lists up to this long print every row; longer ones this many of the rows on screen.
constexpr size_t kRowsShown = 8;
// The longest text printed, in bytes, before clip cuts it.
constexpr size_t kTextLimit = 80;

// Replaces newlines and tabs with spaces, then cuts at kTextLimit bytes, stepping back over UTF-8
// continuation bytes. For example, if 'é' starts at byte 79, byte 80 is a continuation byte, so
// the cut moves to 79 and 'é' is dropped whole before the ellipsis.
std::string clip(const std::string& text) {
  std::string flat;
  for (char c : text) flat += (c == '\n' || c == '\t') ? ' ' : c;
  if (flat.size() <= kTextLimit) return flat;
  size_t cut = kTextLimit;
  while (cut > 0 && (static_cast<unsigned char>(flat[cut]) & 0xC0) == 0x80) --cut;  // keep UTF-8 whole
  return flat.substr(0, cut) + "…";
}

std::string inQuotes(const std::string& text) { return "\"" + clip(text) + "\""; }

// Gives the outlet name with a leading space, or nothing, so callers can append it right after the
// kind of view.
std::string named(const ui::View& view) { return view.outletName().empty() ? "" : " " + view.outletName(); }

// %g keeps numbers short: 320 prints as "320" and 0.5 as "0.5", with no trailing zeros.
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// These styles show as a sheet over the screen below. visibleLayers treats any other presentation
// that is not an alert as full-screen.
bool isSheet(const ui::ViewController& vc) {
  auto style = vc.modalPresentationStyle();
  return style == ui::ModalPresentationStyle::Automatic || style == ui::ModalPresentationStyle::PageSheet ||
         style == ui::ModalPresentationStyle::FormSheet;
}

// The title a navigation bar shows: the screen's own, its navigation item's, or the label there.
std::string barTitle(const std::shared_ptr<ui::ViewController>& vc) {
  // An empty title counts as none, so the search goes on to the navigation item and then to the
  // title view's text.
  if (vc->title() && !vc->title()->empty()) return *vc->title();
  const auto& item = vc->navigationItem();
  if (item.title() && !item.title()->empty()) return *item.title();
  if (item.titleView())
    if (std::string text = viewText(*item.titleView()); !text.empty()) return text;
  return "";
}

// The screen's title: the bar's, else its tab's when it is the tab's own first screen (a screen
// pushed over it is not the tab).
std::string title(const std::shared_ptr<ui::ViewController>& vc) {
  if (std::string t = barTitle(vc); !t.empty()) return t;
  auto nav = vc->navigationController();
  // Only the first screen of a navigation stack takes its tab's title; screens pushed above it get
  // none.
  if (nav && !nav->viewControllers().empty() && nav->viewControllers().front() != vc) return "";
  if (auto tabs = vc->tabBarController(); tabs && tabs->tabBar()) {
    int index = tabs->selectedIndex();
    const auto& items = tabs->tabBar()->items();
    // An index outside the items, or an item without a title, gives no title.
    if (index >= 0 && static_cast<size_t>(index) < items.size() && items[static_cast<size_t>(index)]->title())
      return *items[static_cast<size_t>(index)]->title();
  }
  return "";
}

// A check box's state: a tick or an empty box symbol, or a button with a look of its own when
// selected. Nothing for a plain button.
std::optional<bool> checkState(ui::Button& button) {
  // Symbol names decide first: any name containing "checkmark" is ticked, and a bare "square" or
  // "circle" is unticked.
  if (auto image = button.currentImage(); image && image->symbolName()) {
    const std::string& symbol = *image->symbolName();
    if (symbol.find("checkmark") != std::string::npos) return true;
    if (symbol == "square" || symbol == "circle") return false;
  }
  using ui::ControlStates::kNormal, ui::ControlStates::kSelected;
  // A button whose image or title differs between the selected and normal states acts as a toggle,
  // and so does one that is simply selected. Any other button is plain and gets no mark.
  bool toggles = button.image(kSelected) != button.image(kNormal) || button.title(kSelected) != button.title(kNormal);
  if (toggles || button.isSelected()) return button.isSelected();
  return std::nullopt;
}

// The texts of a list cell, joined: what a row shows.
std::string cellText(const std::shared_ptr<ui::View>& cell) {
  std::string out;
  // A view that is not shown ends the walk of its subtree. Text fields are passed over, so only
  // fixed texts describe the row.
  ui::walkViews(cell, [&](ui::View& v, int) {
    if (!isShown(v, cell.get())) return false;
    std::string text = viewText(v);
    if (!text.empty() && !dynamic_cast<ui::TextField*>(&v)) out += (out.empty() ? "" : " | ") + text;
    return true;
  });
  // A cell with no text prints "(no text)"; joined text is clipped like any other.
  return out.empty() ? "(no text)" : clip(out);
}

// The section is shown only when there are several: "[3]" with one section, "[1:3]" with more.
std::string indexText(ui::IndexPath ip, bool sections) {
  return "[" + (sections ? std::to_string(ip.section) + ":" : "") + std::to_string(ip.row) + "]";
}

// A list as the user sees it: how many rows, which of them are on screen, and their texts. Short
// lists print every row; longer ones the rows on screen, up to the same number.
template <typename List, typename Cell>
void printRows(std::ostream& out, const std::string& prefix, List& list, int sections,
               const std::function<int(int)>& count, const std::function<std::shared_ptr<Cell>(ui::IndexPath)>& cellAt,
               const std::function<ui::Rect(ui::IndexPath)>& rectAt, const char* noun) {
  // Lists every index path in order, so a row's position in `all` is its flat index across all
  // sections.
  std::vector<ui::IndexPath> all;
  for (int s = 0; s < sections; ++s)
    for (int r = 0; r < count(s); ++r) all.push_back({s, r});
  const ui::Rect seen = visibleBounds(list);
  // A row counts as on screen only when it has a cell and its rect overlaps the list's visible
  // bounds with positive width and height.
  auto onScreen = [&](ui::IndexPath ip) {
    if (!cellAt(ip)) return false;
    ui::Rect r = rectAt(ip).intersection(seen);
    return r.width() > 0 && r.height() > 0;
  };
  std::vector<size_t> visible;
  for (size_t i = 0; i < all.size(); ++i)
    if (onScreen(all[i])) visible.push_back(i);
  const bool many = sections > 1;
  const size_t total = all.size();
  const std::string plural = std::string(noun) + "s";
  out << prefix << "list" << named(list) << ": ";
  // When all rows or none are visible, only the count is printed. Otherwise the range from the
  // first to the last visible row is printed, such as "rows [12]–[25] of 40".
  if (visible.size() == total || visible.empty()) {
    out << total << " " << (total == 1 ? noun : plural.c_str());
    if (total > 0 && visible.empty()) out << ", none on screen";
  } else {
    out << plural << " " << indexText(all[visible.front()], many) << "–" << indexText(all[visible.back()], many)
        << " of " << total;
  }
  out << "\n";
  size_t first = 0, last = total;  // the rows printed: [first, last)
  // A long list prints from its first visible row, at most kRowsShown rows, and none when nothing
  // is visible. For example, 40 rows with rows 12 to 25 visible print rows 12 to 19, plus "… 12
  // above" and "… 20 more".
  if (total > kRowsShown) {
    first = visible.empty() ? 0 : visible.front();
    last = visible.empty() ? 0 : std::min(visible.back() + 1, first + kRowsShown);
  }
  if (first > 0) out << prefix << "  … " << first << " above\n";
  for (size_t i = first; i < last; ++i) {
    // A short list prints every row; rows without a visible cell show "(off screen)".
    auto cell = cellAt(all[i]);
    out << prefix << "  " << indexText(all[i], many) << " "
        << (cell && onScreen(all[i]) ? cellText(cell) : std::string("(off screen)")) << "\n";
  }
  if (last < total) out << prefix << "  … " << (total - last) << " more\n";
}

// One line for a view the user can see or use; false when the view's subviews are covered by it.
bool describe(std::ostream& out, const std::string& prefix, ui::View& view) {
  if (auto* page = dynamic_cast<web::WebView*>(&view)) {
    out << prefix << "web page" << named(view) << ": "
        << (page->url() ? page->url()->absoluteString() : std::string("(no address)"));
    if (!page->title().empty()) out << " " << inQuotes(page->title());
    if (page->isLoading()) out << " (loading)";
    out << "\n";
    return false;
  }
  if (auto* table = dynamic_cast<ui::TableView*>(&view)) {
    printRows<ui::TableView, ui::TableViewCell>(
        out, prefix, *table, table->numberOfSections(), [table](int s) { return table->numberOfRows(s); },
        [table](ui::IndexPath ip) { return table->cellForRow(ip); },
        [table](ui::IndexPath ip) { return table->rectForRow(ip); }, "row");
    return false;
  }
  if (auto* collection = dynamic_cast<ui::CollectionView*>(&view)) {
    printRows<ui::CollectionView, ui::CollectionViewCell>(
        out, prefix, *collection, collection->numberOfSections(),
        [collection](int s) { return collection->numberOfItems(s); },
        [collection](ui::IndexPath ip) { return collection->cellForItem(ip); },
        [collection](ui::IndexPath ip) { return collection->frameForItem(ip); }, "item");
    return false;
  }
  if (auto* field = dynamic_cast<ui::TextField*>(&view)) {
    out << prefix << "field" << named(view) << ": " << inQuotes(field->text());
    if (field->text().empty() && field->placeholder()) out << " (placeholder " << inQuotes(*field->placeholder()) << ")";
    if (field->isFirstResponder()) out << " ✎";
    if (!field->isEnabled()) out << " (disabled)";
    out << "\n";
    return false;
  }
  if (auto* button = dynamic_cast<ui::Button*>(&view)) {
    std::string text = viewText(view);
    out << prefix << "button" << named(view);
    if (!text.empty()) out << " " << inQuotes(text);
    // A button with neither an outlet name nor text is named by its tag, so it can still be told
    // apart from others.
    if (view.outletName().empty() && text.empty()) out << " (tag " << view.tag() << ")";
    const auto checked = checkState(*button);
    if (checked) out << (*checked ? " [x]" : " [ ]");
    // A button that is only a symbol says which (play or pause, say): it is all the user sees of it.
    auto image = button->currentImage();
    if (!checked && text.empty() && image && image->symbolName()) out << " (" << *image->symbolName() << ")";
    if (!button->isEnabled()) out << " (disabled)";
    out << "\n";
    return false;
  }
  if (auto* label = dynamic_cast<ui::Label*>(&view)) {
    std::string text = viewText(*label);
    if (!text.empty()) out << prefix << "label" << named(view) << ": " << inQuotes(text) << "\n";
    return false;
  }
  if (auto* slider = dynamic_cast<ui::Slider*>(&view)) {
    out << prefix << "slider" << named(view) << ": " << number(slider->value()) << " (" << number(slider->minimumValue())
        << "…" << number(slider->maximumValue()) << ")\n";
    return false;
  }
  if (auto* toggle = dynamic_cast<ui::Switch*>(&view)) {
    out << prefix << "switch" << named(view) << ": " << (toggle->isOn() ? "[x] on" : "[ ] off") << "\n";
    return false;
  }
  if (auto* progress = dynamic_cast<ui::ProgressView*>(&view)) {
    // Scaled to a percentage and rounded half up: a progress of 0.456 prints as 46%.
    out << prefix << "progress" << named(view) << ": " << static_cast<int>(progress->progress() * 100 + 0.5) << "%\n";
    return false;
  }
  if (auto* spinner = dynamic_cast<ui::ActivityIndicatorView*>(&view)) {
    if (spinner->isAnimating()) out << prefix << "loader" << named(view) << " (spinning)\n";
    return false;
  }
  if (auto* image = dynamic_cast<ui::ImageView*>(&view)) {
    // An animated picture (the GIF loader) is the one image worth a line.
    bool animated = image->isAnimating() || (image->image() && image->image()->images().size() > 1);
    if (animated) out << prefix << "loader" << named(view) << " (animating)\n";
    return true;
  }
  // Reached only by views of none of the kinds checked above.
  if (view.isAccessibilityAdjustable()) {
    // A self-drawn slider: its value as it reads it, and how to move it.
    out << prefix << "slider" << named(view) << ": " << inQuotes(view.accessibilityValue().value_or(""))
        << " (custom: slide it by 0 to 1 of its width)\n";
    return false;
  }
  // Only a named view with gesture recognizers gets a line; its subviews are walked either way.
  if (!view.outletName().empty() && !view.gestureRecognizers().empty())
    out << prefix << "view" << named(view) << " (tappable)\n";
  return true;
}

void printViews(std::ostream& out, const std::string& prefix, const std::shared_ptr<ui::View>& root) {
  if (!root) return;
  ui::walkViews(root, [&](ui::View& v, int depth) {
    // A hidden or transparent view, or one inside a hidden or transparent ancestor up to the root,
    // ends the walk of its subtree.
    if (!isShown(v, root.get())) return false;
    // The root, the controller's own view, is not printed.
    if (depth == 0) return true;
    // What the eye cannot see is not printed; a container's subviews may still stick out of it.
    if (placement(v).state != Placement::State::OnScreen) return !v.clipsToBounds();
    return describe(out, prefix, v);
  });
}

void printNavigationBar(std::ostream& out, const std::shared_ptr<ui::ViewController>& leaf) {
  auto nav = leaf->navigationController();
  if (!nav || nav->isNavigationBarHidden()) return;
  const auto& item = leaf->navigationItem();
  std::string line;
  // The back arrow shows when the stack holds more than one screen and the item does not hide it.
  if (nav->viewControllers().size() > 1 && !item.hidesBackButton()) line += " ‹ back";
  if (auto t = barTitle(leaf); !t.empty()) line += " · " + inQuotes(t);
  for (const auto& bar : {item.leftBarButtonItem(), item.rightBarButtonItem()}) {
    if (!bar) continue;
    // A bar button is named by its title, else by its custom view's outlet name, else as "item".
    line += " · [" + (bar->title() ? *bar->title() : bar->customView() ? bar->customView()->outletName() : "item") + "]";
  }
  if (!line.empty()) out << "│ nav:" << line << "\n";
}

void printTabBar(std::ostream& out, const std::shared_ptr<ui::ViewController>& leaf) {
  auto tabs = leaf->tabBarController();
  if (!tabs || !tabs->tabBar() || !isShown(*tabs->tabBar())) return;
  out << "│ tabs:";
  const auto& items = tabs->tabBar()->items();
  for (size_t i = 0; i < items.size(); ++i) {
    // An untitled tab is named by its screen's class. This reads the view controller at the same
    // index, so there must be one for each item.
    std::string name = items[i]->title() ? *items[i]->title() : tabs->viewControllers()[i]->className();
    bool selected = static_cast<int>(i) == tabs->selectedIndex();
    // The selected tab is bracketed, as in "tabs: 0 Home [1 Search]".
    out << " " << (selected ? "[" : "") << i << " " << name << (selected ? "]" : "");
  }
  out << "\n";
}

void printAlert(std::ostream& out, ui::AlertController& alert) {
  out << "├─ alert";
  if (alert.title()) out << " " << inQuotes(*alert.title());
  if (alert.message()) out << ": " << inQuotes(*alert.message());
  out << "\n│ ";
  // Puts all the actions on one line, each in brackets with its title.
  for (const auto& action : alert.actions()) out << " [" << action->title() << "]";
  out << "\n";
}

// Clips `r` to `area`; false when nothing is left. A view of zero width or height (a builder's
// unsized label) counts by its position.
bool clipTo(ui::Rect& r, const ui::Rect& area) {
  // Intersects the two rects. A rect with area must keep positive width and height after the cut.
  double x0 = std::max(r.minX(), area.minX()), y0 = std::max(r.minY(), area.minY());
  double x1 = std::min(r.maxX(), area.maxX()), y1 = std::min(r.maxY(), area.maxY());
  bool flat = r.width() == 0 || r.height() == 0;
  // A flat rect may shrink to a line or a point, but it must start before the area's far edges.
  // For example, a 0×20 label at x=50 in an area 0 to 100 wide survives as a rect 0 wide.
  bool gone = flat ? (x0 > x1 || y0 > y1 || x0 >= area.maxX() || y0 >= area.maxY()) : (x0 >= x1 || y0 >= y1);
  if (gone) return false;
  r = ui::Rect(x0, y0, x1 - x0, y1 - y0);
  return true;
}

// Nothing under it shows through.
bool isOpaque(const ui::View& v) {
  // Both the view's alpha and its background colour's alpha must be near 1; a view with no
  // background colour never covers anything.
  auto colour = v.backgroundColor();
  return !v.isHidden() && v.alpha() >= 0.99 && colour && colour->a >= 0.99;
}

}  // namespace

// Converts the view's bounds to root coordinates and clips them to the screen, then to every
// clipping ancestor. If nothing is left, the view is OffScreen. Otherwise the first opaque view
// drawn above it that holds the whole visible part marks it Covered.
Placement placement(ui::View& view) {
  Placement p;
  auto root = view.rootView();
  p.screen = ui::Rect(ui::Point{0, 0}, root->bounds().size);
  p.visible = view.convert(view.bounds(), nullptr);
  bool onScreen = clipTo(p.visible, p.screen);
  for (auto a = view.superview(); onScreen && a; a = a->superview())
    if (a->clipsToBounds()) onScreen = clipTo(p.visible, a->convert(a->bounds(), nullptr));
  if (!onScreen) {
    p.state = Placement::State::OffScreen;
    // An off-screen view reports its whole unclipped frame rather than the empty remainder.
    p.visible = view.convert(view.bounds(), nullptr);
    return p;
  }
  forEachViewDrawnAbove(view, [&p](const std::shared_ptr<ui::View>& above) {
    // A cover must contain all of the visible part; a partial overlap leaves the view uncovered.
    // Returning true ends the search at the first cover.
    if (!isOpaque(*above) || !above->convert(above->bounds(), nullptr).contains(p.visible)) return false;
    p.state = Placement::State::Covered;
    p.cover = above;
    return true;
  });
  return p;
}

// Visits the siblings after the view, in order, then the siblings after each ancestor up to the
// root: the views drawn over it. It stops when visit returns true or when a node is missing from
// its parent's subviews.
void forEachViewDrawnAbove(ui::View& view, const std::function<bool(const std::shared_ptr<ui::View>&)>& visit) {
  auto node = view.shared();
  for (auto parent = node->superview(); parent; node = parent, parent = parent->superview()) {
    const auto& subs = parent->subviews();
    auto it = std::find(subs.begin(), subs.end(), node);
    if (it == subs.end()) return;
    for (++it; it != subs.end(); ++it)
      if (visit(*it)) return;
  }
}

// Empty when the view is off screen; a covered view still gets its visible part.
ui::Rect visibleBounds(ui::View& view) {
  Placement p = placement(view);
  if (p.state == Placement::State::OffScreen) return ui::Rect();
  // From the root's coordinates back to the view's own (bounds) coordinates.
  ui::Point origin = view.convert(view.bounds().origin, nullptr);
  // For example, a table scrolled to y=200 whose visible part starts at its own top gets seen.y =
  // 0 + 200 = 200.
  ui::Rect seen(p.visible.origin.x - origin.x + view.bounds().origin.x,
                p.visible.origin.y - origin.y + view.bounds().origin.y, p.visible.width(),
                p.visible.height());
  // What lies under a navigation or tab bar is hidden by it.
  const ui::EdgeInsets bars = ui::layout::barInsets(view);
  const ui::Rect b = view.bounds();
  // Cuts the bars' insets from the bounds; a negative width or height is held at zero.
  const ui::Rect open(b.minX() + bars.left, b.minY() + bars.top,
                      std::max(0.0, b.width() - bars.left - bars.right),
                      std::max(0.0, b.height() - bars.top - bars.bottom));
  if (!clipTo(seen, open)) return ui::Rect();
  return seen;
}

// Walks from the view up to the root, or to the top when root is null; a hidden view or alpha of
// 0.01 or less anywhere on the way hides it.
bool isShown(const ui::View& view, const ui::View* root) {
  for (const ui::View* v = &view; v; v = v->superview().get()) {
    if (v->isHidden() || v->alpha() <= 0.01) return false;
    if (v == root) break;
  }
  return true;
}

std::string viewText(ui::View& view) {
  // Only text fields, buttons and labels have text here; a plain title is used before an
  // attributed one.
  if (auto* field = dynamic_cast<ui::TextField*>(&view)) return field->text();
  if (auto* button = dynamic_cast<ui::Button*>(&view)) {
    if (auto t = button->currentTitle()) return *t;
    if (auto a = button->currentAttributedTitle()) return a->string();
    return "";
  }
  if (auto* label = dynamic_cast<ui::Label*>(&view)) {
    if (label->text()) return *label->text();
    if (label->attributedText()) return label->attributedText()->string();
  }
  return "";
}

std::shared_ptr<ui::Window> displayedWindow() {
  auto& app = ui::Application::shared();
  // The window chosen is the front one, then the key one, then the first of all windows.
  if (auto front = app.frontWindow()) return front;
  if (auto key = app.keyWindow()) return key;
  auto windows = app.windows();
  return windows.empty() ? nullptr : windows.front();
}

// Follows navigation stacks and selected tabs down to the screen actually shown. It stops at any
// other controller or at a container with nothing to show.
std::shared_ptr<ui::ViewController> leafController(const std::shared_ptr<ui::ViewController>& controller) {
  auto vc = controller;
  while (vc) {
    if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(vc)) {
      auto top = nav->topViewController();
      if (!top) break;
      vc = top;
    } else if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(vc)) {
      auto selected = tabs->selectedViewController();
      if (!selected) break;
      vc = selected;
    } else {
      break;
    }
  }
  return vc;
}

std::vector<ScreenLayer> visibleLayers(const std::shared_ptr<ui::Window>& window) {
  std::vector<ScreenLayer> layers;
  if (!window || !window->rootViewController()) return layers;
  for (const auto& vc : ui::presentationChain(window->rootViewController())) {
    ScreenLayer layer;
    layer.controller = vc;
    layer.leaf = leafController(vc);
    // The first controller always makes a screen layer, whatever its presentation style.
    if (layers.empty()) {
      layer.kind = ScreenLayer::Kind::Screen;
    } else if (std::dynamic_pointer_cast<ui::AlertController>(vc)) {
      layer.kind = ScreenLayer::Kind::Alert;
    } else if (isSheet(*vc)) {
      layer.kind = ScreenLayer::Kind::Sheet;
    } else {
      layers.clear();  // a full-screen presentation hides what is under it
      layer.kind = ScreenLayer::Kind::Screen;
    }
    layers.push_back(layer);
  }
  return layers;
}

std::vector<std::shared_ptr<ui::View>> overlayViews(const std::shared_ptr<ui::Window>& window) {
  std::vector<std::shared_ptr<ui::View>> out;
  if (!window) return out;
  // The views of every controller in the presentation chain are not overlays.
  std::set<const ui::View*> controllerViews;
  if (auto root = window->rootViewController())
    for (const auto& vc : ui::presentationChain(root))
      if (auto v = vc->viewIfLoaded()) controllerViews.insert(v.get());
  // A controller's view still on the window while it is being dismissed is not an overlay.
  for (const auto& sub : window->subviews())
    if (!controllerViews.count(sub.get()) && !std::dynamic_pointer_cast<ui::ViewController>(sub->owningController()) &&
        isShown(*sub))
      out.push_back(sub);
  return out;
}

std::string renderScreen(const std::shared_ptr<ui::Window>& window, const std::vector<std::string>& prompts) {
  std::ostringstream out;
  auto layers = visibleLayers(window);
  if (layers.empty()) {
    // The frame still closes with the last line, so an empty result has the same shape as a full
    // one.
    out << "┌─ (no screen)\n";
  }
  for (size_t i = 0; i < layers.size(); ++i) {
    const auto& layer = layers[i];
    if (layer.kind == ScreenLayer::Kind::Alert) {
      // visibleLayers sets Alert only after a dynamic cast succeeds, so this static cast holds.
      printAlert(out, static_cast<ui::AlertController&>(*layer.controller));
      continue;
    }
    // A share sheet is not walked view by view.
    if (auto share = std::dynamic_pointer_cast<ui::ActivityViewController>(layer.controller)) {
      // The system's share sheet: what it offers, on one line.
      std::string items;
      for (const auto& text : share->itemTexts()) items += (items.empty() ? "" : " · ") + inQuotes(text);
      out << "├─ share sheet: " << (items.empty() ? "(no text or link)" : items) << "  [close]\n";
      continue;
    }
    // The title and class come from the leaf, the screen shown inside any navigation or tab
    // container.
    std::string t = title(layer.leaf);
    out << (layer.kind == ScreenLayer::Kind::Sheet ? "├─ sheet " : "┌─ ") << layer.leaf->className()
        << (t.empty() ? "" : " — " + t) << "\n";
    printNavigationBar(out, layer.leaf);
    std::ostringstream body;
    // Only the leaf's view is walked; its navigation and tab bars are printed around it.
    printViews(body, "│ ", layer.leaf->viewIfLoaded());
    out << body.str();
    printTabBar(out, layer.leaf);
  }
  for (const auto& overlay : overlayViews(window)) {
    std::ostringstream body;
    // The body is gathered first because the overlay's header line must print before it. The
    // subviews are walked only when describe returns true.
    if (describe(body, "│ ", *overlay)) printViews(body, "│ ", overlay);
    out << "├─ overlay " << overlay->className() << named(*overlay) << "\n" << body.str();
  }
  // Prompts are printed last, one line each, in the order given.
  for (const auto& prompt : prompts) out << "├─ " << prompt << "\n";
  out << "└─";
  return out.str();
}

std::string renderTree(const std::shared_ptr<ui::Window>& window) {
  std::ostringstream out;
  // A missing window gives a single line with no frame.
  if (!window) return "(no window)";
  out << "controllers: " << ui::describeControllerPath(window->rootViewController()) << "\n";
  ui::walkViews(window, [&](ui::View& v, int depth) {
    // Indents two spaces per level of depth; every view is printed, hidden ones included.
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << v.className() << named(v);
    auto f = v.frame();
    out << " (" << number(f.origin.x) << "," << number(f.origin.y) << " " << number(f.size.width) << "×"
        << number(f.size.height) << ")";
    if (v.tag() != 0) out << " tag " << v.tag();
    std::string text = viewText(v);
    if (!text.empty()) out << " " << inQuotes(text);
    if (v.isHidden()) out << " [hidden]";
    else if (v.alpha() <= 0.01) out << " [transparent]";
    else if (depth > 0) {
      // Placement is worked out only for shown views below the window itself.
      Placement where = placement(v);
      if (where.state == Placement::State::OffScreen) out << " [off screen]";
      if (where.state == Placement::State::Covered)
        out << " [covered by " << (where.cover->outletName().empty() ? where.cover->className() : where.cover->outletName()) << "]";
    }
    // Marks a view that is a controller's own view with that controller's class.
    if (auto owner = std::dynamic_pointer_cast<ui::ViewController>(v.owningController()))
      out << " ← " << owner->className();
    out << "\n";
    return true;
  });
  std::string s = out.str();
  // Drops the final newline, so the text ends without one, as renderScreen's does.
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

}  // namespace device
