#include "platform/device/snap_sidecar.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/device/prompt_board.h"
#include "platform/device/screen_printer.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/cairo_drawing.h"
#include "platform/ui/controller_hierarchy.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/progress_view.h"
#include "platform/ui/slider.h"
#include "platform/ui/switch.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/view_drawing.h"
#include "platform/ui/window.h"

namespace device {
namespace {

// Views the app defines draw something of their own; the platform's plain containers do not. A
// spinning loader draws its spokes.
bool isOwnControl(const ui::View& view) {
  if (dynamic_cast<const ui::Slider*>(&view) || dynamic_cast<const ui::Switch*>(&view) ||
      dynamic_cast<const ui::ProgressView*>(&view))
    return true;
  if (auto* spinner = dynamic_cast<const ui::ActivityIndicatorView*>(&view)) return spinner->isAnimating();
  return view.className().rfind("UI", 0) != 0;
}

// Drawn over everything behind it: an opaque background, or a bar that paints its own.
bool coversWhatIsBehind(const ui::View& view) {
  if (!isShown(view, nullptr)) return false;
  if (dynamic_cast<const ui::TabBar*>(&view)) return true;
  const auto colour = view.backgroundColor();
  return view.alpha() >= 0.99 && colour && colour->a >= 0.99;
}

// The part of a view's bounds its clipping containers leave, in screen points.
ui::Rect clippedOnScreen(ui::View& view) {
  ui::Rect r = view.convert(view.bounds(), nullptr);
  for (auto a = view.superview(); a && !r.isEmpty(); a = a->superview())
    if (a->clipsToBounds()) r = r.intersection(a->convert(a->bounds(), nullptr));
  return r;
}

// Every opaque view the picture paints after `view` and over it, in painting order: later siblings
// of the view and of its containers, with everything inside them. `visit` gets each one's part on
// screen.
void forEachCoverPaintedAbove(ui::View& view, const std::function<void(const ui::Rect&)>& visit) {
  forEachViewDrawnAbove(view, [&visit](const std::shared_ptr<ui::View>& above) {
    ui::walkViews(above, [&visit](ui::View& v, int) {
      if (!isShown(v, nullptr)) return false;
      if (coversWhatIsBehind(v)) visit(clippedOnScreen(v));
      return true;
    });
    return false;
  });
}

// The part of `frame` that no later opaque view hides: nothing when one hides all of it; a cover
// across its whole width takes off its top or bottom (a list row going under the tab bar keeps
// the part above it).
std::optional<ui::Rect> uncovered(ui::View& view, ui::Rect frame) {
  bool hidden = false;
  forEachCoverPaintedAbove(view, [&frame, &hidden](const ui::Rect& cover) {
    if (hidden || cover.isEmpty()) return;
    if (cover.contains(frame)) {
      hidden = true;
      return;
    }
    if (cover.minX() > frame.minX() || cover.maxX() < frame.maxX()) return;
    if (cover.maxY() <= frame.minY() || cover.minY() >= frame.maxY()) return;
    double top = frame.minY(), bottom = frame.maxY();
    if (cover.minY() <= top)
      top = std::min(bottom, cover.maxY());
    else
      bottom = std::max(top, cover.minY());
    frame = ui::Rect(frame.minX(), top, frame.width(), bottom - top);
  });
  if (hidden) return std::nullopt;
  return frame;
}

// How the text is drawn (as the drawing lays it out): its length on one line, and whether the view
// has room for all of it. Labels wrap up to their line limit within their height; a button's title
// is one line beside its picture.
void measureText(ui::View& v, SnapItem& item) {
  ui::AttributedString text;
  ui::TextAttributes base;
  ui::draw::TextBox box;
  box.rect = ui::Rect(0, 0, v.bounds().width(), 0);
  double room = v.bounds().width();
  if (auto* label = dynamic_cast<ui::Label*>(&v)) {
    text =
        label->attributedText() ? *label->attributedText() : ui::AttributedString(label->text().value_or(""));
    base.font = label->font();
    box.maxLines = label->numberOfLines();
  } else if (auto* button = dynamic_cast<ui::Button*>(&v)) {
    const auto state = button->state();
    if (auto attributed = button->attributedTitle(state))
      text = *attributed;
    else
      text = ui::AttributedString(button->title(state).value_or(""));
    base.font = ui::Font::systemFont(15);
    for (const auto& sub : button->subviews())
      if (auto* inner = dynamic_cast<ui::Label*>(sub.get())) base.font = inner->font();
    if (auto picture = button->image(state)) room -= picture->size().width + 4;
    box.maxLines = 1;
  } else if (auto* field = dynamic_cast<ui::TextField*>(&v)) {
    base.font = field->font;
    item.missingGlyphs = ui::draw::missingGlyphs(ui::AttributedString(item.text), base);
    return;
  } else {
    return;
  }
  item.missingGlyphs = ui::draw::missingGlyphs(text, base);
  ui::draw::TextBox line;
  line.wrap = false;
  item.lineWidth = ui::draw::measure(text, base, line).width;
  if (box.maxLines == 1) {
    item.cut = item.lineWidth > room + 0.5;
  } else {
    box.maxLines = 0;
    const ui::Size wrapped = ui::draw::measure(text, base, box);
    const double lineHeight = base.font ? base.font->lineHeight() : 0;
    const int limit = dynamic_cast<ui::Label*>(&v)->numberOfLines();
    item.cut = wrapped.height > v.bounds().height() + 0.5 ||
               (limit > 0 && lineHeight > 0 && wrapped.height > limit * lineHeight + 0.5);
  }
}

void collect(std::vector<SnapItem>& items, const std::shared_ptr<ui::View>& root) {
  if (!root) return;
  ui::walkViews(root, [&](ui::View& v, int depth) {
    if (!isShown(v, nullptr)) return false;
    const Placement where = placement(v);
    if (where.state != Placement::State::OnScreen) return depth == 0 || !v.clipsToBounds();
    SnapItem item;
    item.className = v.className();
    item.outlet = v.outletName();
    // What shows and what covers it go by where the views rest; mid-animation the item is listed
    // where the picture draws it at this instant.
    const ui::Rect rests = v.convert(v.bounds(), nullptr);
    item.whole = ui::presentedOnScreen(v);
    const auto seen = uncovered(v, where.visible);
    if (!seen) return true;  // hidden whole by views painted over it
    item.frame = seen->offsetBy(item.whole.minX() - rests.minX(), item.whole.minY() - rests.minY());
    // A picture or control with no size is listed where the console places it, so a check can
    // tell it shows nothing.
    const bool sizeless = item.whole.width() <= 0 || item.whole.height() <= 0;
    if (item.frame.height() <= 0 && !sizeless) return true;
    if (auto* field = dynamic_cast<ui::TextField*>(&v)) {
      item.kind = "text";
      item.text = field->text().empty() ? field->placeholder().value_or("") : field->text();
    } else if (auto* label = dynamic_cast<ui::Label*>(&v)) {
      // A clear text colour hides the text on purpose.
      if (label->textColor().a > 0.01) item.kind = "text";
      item.text = viewText(v);
    } else if (auto* button = dynamic_cast<ui::Button*>(&v)) {
      auto colour = button->titleColor(button->state());
      if (!colour) colour = button->titleColor(ui::ControlStates::kNormal);
      if (!colour || colour->a > 0.01) item.kind = "text";
      item.text = viewText(v);
    } else if (auto* image = dynamic_cast<ui::ImageView*>(&v)) {
      if (image->image()) item.kind = "image";
    } else if (depth > 0 && isOwnControl(v)) {
      item.kind = "control";
    } else if (depth > 0 && !v.outletName().empty()) {
      item.kind = "view";  // a named container, such as a track the app builds from plain views
    }
    if (item.kind == "text" && (item.text.empty() || sizeless)) item.kind.clear();
    if (item.kind == "text") measureText(v, item);
    if (!item.kind.empty()) items.push_back(std::move(item));
    return true;
  });
}

}  // namespace

std::vector<SnapItem> visibleSnapItems() {
  std::vector<SnapItem> items;
  auto window = displayedWindow();
  if (!window || PromptBoard::shared().permissionAsked()) return items;
  const auto layers = visibleLayers(window);
  if (!layers.empty() && layers.back().kind == ScreenLayer::Kind::Alert) return items;
  // A sheet dims the screen beneath it: only the sheet on top is there to be read.
  for (size_t i = 0; i < layers.size(); ++i) {
    const auto& layer = layers[i];
    if (i + 1 < layers.size() && layers[i + 1].kind == ScreenLayer::Kind::Sheet) continue;
    if (std::dynamic_pointer_cast<ui::ActivityViewController>(layer.controller)) continue;
    collect(items, layer.controller->viewIfLoaded());
  }
  for (const auto& overlay : overlayViews(window)) collect(items, overlay);
  return items;
}

std::string snapItemsJson(const std::vector<SnapItem>& items, double scale) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  std::string screen;
  if (auto window = displayedWindow()) {
    for (const auto& layer : visibleLayers(window))
      if (layer.leaf) screen += (screen.empty() ? "" : " > ") + layer.leaf->className();
  }
  out["screen"] = screen;
  out["scale"] = scale;
  out["items"] = nlohmann::ordered_json::array();
  // Text from outside may hold anything; the JSON escapes it and never fails on bad UTF-8.
  const auto dump = [](const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  };
  std::string text = dump(out);
  text.erase(text.size() - 2);  // the empty list's "[]}", refilled one item a line
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    const auto px = [scale](double v) { return static_cast<long>(std::lround(v * scale)); };
    nlohmann::ordered_json entry = {
        {"kind", item.kind},
        {"class", item.className},
        {"outlet", item.outlet},
        {"text", item.text},
        {"frame",
         {px(item.frame.minX()), px(item.frame.minY()), px(item.frame.width()), px(item.frame.height())}},
        {"whole",
         {px(item.whole.minX()), px(item.whole.minY()), px(item.whole.width()), px(item.whole.height())}}};
    if (item.kind == "text") {
      entry["cut"] = item.cut;
      entry["lineWidth"] = px(item.lineWidth);
      entry["missingGlyphs"] = item.missingGlyphs;
    }
    text += (i == 0 ? "\n " : ",\n ") + dump(entry);
  }
  return text + "\n]}\n";
}

}  // namespace device
