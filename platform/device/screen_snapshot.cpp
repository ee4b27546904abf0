/*
 * Paints the displayed window into a kept cairo surface and adds what the system draws itself:
 * centred alert panels, the share sheet and a pending permission question. The image, alert hit
 * testing, PNG snapshots and motion reports all build on that. drawScreen paints black, then the
 * system background, then the window's views with the alert painter installed, then the share
 * sheet and the permission panel. Texts drawn here are appended to the caller's item list as they
 * are drawn. layoutAlert is shared by drawing and alertActionAt, so a tap lands on the button that
 * was drawn there.
 */
#include "platform/device/screen_snapshot.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <fstream>

#include "platform/device/media_pictures.h"
#include "platform/device/prompt_board.h"
#include "platform/device/screen_printer.h"
#include "platform/device/snap_sidecar.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/animation.h"
#include "platform/ui/cairo_drawing.h"
#include "platform/ui/controller_hierarchy.h"
#include "platform/ui/graphics_context.h"
#include "platform/ui/layer.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/view_drawing.h"
#include "platform/ui/window.h"
#include "platform/web/web_view.h"

namespace device {
namespace {

// One action of a drawn alert; destructive titles are drawn in system red instead of blue.
struct AlertButton {
  std::string title;
  bool destructive = false;
};

// Where the platform's centred alert puts its panel, texts and buttons: one row for two actions,
// else a column, under the title and the message, each wrapped whole. The panel is as tall as its
// texts; only a message too long for the screen is cut, at its last whole line.
struct AlertLayout {
  // Centred on the screen, in points.
  ui::Rect panel;
  ui::Rect title;
  ui::Rect message;
  // Set when the message was shortened to whole lines that fit; it is passed on as the listed
  // message's cut flag.
  bool messageCut = false;
  // One rect per action, in the actions' order.
  std::vector<ui::Rect> buttons;
};

// Panel width in points; with the 16-point insets, texts wrap at 270 - 32 = 238.
constexpr double kAlertWidth = 270;
constexpr double kAlertTextInset = 16;
constexpr double kAlertButtonHeight = 44;

ui::TextAttributes alertTitleStyle() {
  ui::TextAttributes a;
  a.font = ui::Font::systemFont(17, ui::Font::Weight::Semibold);
  a.foregroundColor = ui::Color::label();
  return a;
}

ui::TextAttributes alertMessageStyle() {
  ui::TextAttributes a;
  a.font = ui::Font::systemFont(13);
  a.foregroundColor = ui::Color::label();
  return a;
}

ui::TextAttributes alertButtonStyle(bool destructive) {
  ui::TextAttributes a;
  a.font = ui::Font::systemFont(17);
  a.foregroundColor = destructive ? ui::Color::systemRed() : ui::Color::systemBlue();
  return a;
}

// Centred, word-wrapped text in `rect`; every alert text and button starts from this box.
ui::draw::TextBox alertTextBox(const ui::Rect& rect) {
  ui::draw::TextBox box;
  box.alignment = ui::TextAlignment::Center;
  box.lineBreak = ui::LineBreakMode::ByWordWrapping;
  box.rect = rect;
  return box;
}

// Height the text needs when wrapped at `width`, measured in a box of that width and zero height.
double wrappedHeight(const std::string& text, const ui::TextAttributes& style, double width) {
  return ui::draw::measure(ui::AttributedString(text), style, alertTextBox(ui::Rect(0, 0, width, 0))).height;
}

AlertLayout layoutAlert(const std::string& title, const std::optional<std::string>& message, size_t actions,
                        ui::Size screen) {
  constexpr double kTop = 19, kGap = 3, kBottom = 18;
  AlertLayout l;
  const bool row = actions == 2;
  // One action or two take a single 44-point row; three take 132, stacked.
  const double buttons = actions == 0 ? 0 : (row ? kAlertButtonHeight : kAlertButtonHeight * static_cast<double>(actions));
  const double textWidth = kAlertWidth - 2 * kAlertTextInset;
  const double titleHeight = title.empty() ? 0 : wrappedHeight(title, alertTitleStyle(), textWidth);
  double messageHeight = message && !message->empty() ? wrappedHeight(*message, alertMessageStyle(), textWidth) : 0;
  // The panel stays inside the safe area; a message that cannot fit keeps the lines that do.
  const double room = screen.height - 2 * 56;
  const double fixed = kTop + titleHeight + (messageHeight > 0 ? kGap : 0) + kBottom + buttons;
  // Example: a 22-point title and two actions give fixed = 19 + 22 + 3 + 18 + 44 = 106. With
  // 16-point lines the message keeps floor(626 / 16) × 16 = 624 points.
  if (fixed + messageHeight > room) {
    const double lineHeight = wrappedHeight("X", alertMessageStyle(), textWidth);
    // The max keeps at least one line even when the fixed parts alone overflow the room, so the
    // panel can then be taller than the room.
    messageHeight = std::max(lineHeight, std::floor((room - fixed) / lineHeight) * lineHeight);
    l.messageCut = true;
  }
  // Everything above the buttons; the gap counted in `fixed` matches the one used for the message
  // rect, since a cut message is never shorter than a line.
  const double textHeight = fixed - buttons + messageHeight;
  const double height = textHeight + buttons;
  // Example: a 200-point panel on a 390 × 844 screen sits at x 60, y 322.
  l.panel = ui::Rect((screen.width - kAlertWidth) / 2, (screen.height - height) / 2, kAlertWidth, height);
  l.title = ui::Rect(l.panel.minX() + kAlertTextInset, l.panel.minY() + kTop, textWidth, titleHeight);
  l.message = ui::Rect(l.panel.minX() + kAlertTextInset, l.title.maxY() + (messageHeight > 0 ? kGap : 0), textWidth,
                       messageHeight);
  // In a row the two cells are 135 points wide, side by side; in a column each is full width and
  // 44 points below the last.
  for (size_t i = 0; i < actions; ++i) {
    const double w = row ? kAlertWidth / 2 : kAlertWidth;
    l.buttons.emplace_back(l.panel.minX() + (row ? w * static_cast<double>(i) : 0),
                           l.panel.minY() + textHeight + (row ? 0 : kAlertButtonHeight * static_cast<double>(i)), w,
                           kAlertButtonHeight);
  }
  return l;
}

// One text the picture draws itself, listed as the views' texts are: its frame, whether it shows
// whole, its length on one line and the characters no font can draw.
SnapItem drawnText(const std::string& owner, const std::string& outlet, const std::string& text,
                   const ui::TextAttributes& style, const ui::Rect& frame, bool cut) {
  // The item's length is measured on one unwrapped line, so a check can compare it with the
  // frame's width.
  SnapItem item{"text", owner, outlet, text, frame, frame};
  ui::draw::TextBox line;
  line.wrap = false;
  item.lineWidth = ui::draw::measure(ui::AttributedString(text), style, line).width;
  item.cut = cut;
  item.missingGlyphs = ui::draw::missingGlyphs(ui::AttributedString(text), style);
  return item;
}

// The platform's centred alert: a rounded panel, title, message, buttons.
void alertPanel(cairo_t* cr, const std::string& title, const std::optional<std::string>& message,
                const std::vector<AlertButton>& actions, ui::Size screen, std::vector<SnapItem>* items) {
  // Records only when a list was given and the text is non-empty, so an alert without a title
  // lists no title.
  const auto shown = [items](const std::string& outlet, const std::string& text,
                             const ui::TextAttributes& style, const ui::Rect& frame, bool cut) {
    if (items && !text.empty()) items->push_back(drawnText("alert", outlet, text, style, frame, cut));
  };
  const AlertLayout l = layoutAlert(title, message, actions.size(), screen);
  ui::draw::roundedRect(cr, l.panel, 14);
  ui::draw::setColor(cr, ui::Color(0.97, 0.97, 0.97, 1));
  cairo_fill(cr);
  ui::draw::text(cr, ui::AttributedString(title), alertTitleStyle(), alertTextBox(l.title));
  shown("title", title, alertTitleStyle(), l.title, false);
  if (message && !message->empty()) {
    ui::draw::TextBox box = alertTextBox(l.message);
    box.fitHeight = true;
    ui::draw::text(cr, ui::AttributedString(*message), alertMessageStyle(), box);
    shown("message", *message, alertMessageStyle(), l.message, l.messageCut);
  }
  for (size_t i = 0; i < actions.size(); ++i) {
    const ui::Rect& cell = l.buttons[i];
    ui::draw::setColor(cr, ui::Color::systemGray4());
    // A half-point separator along the top edge of each button cell.
    cairo_rectangle(cr, cell.minX(), cell.minY(), cell.width(), 0.5);
    cairo_fill(cr);
    const ui::TextAttributes style = alertButtonStyle(actions[i].destructive);
    ui::draw::TextBox box = alertTextBox(cell);
    // Buttons draw on one line, truncated at the tail.
    box.lineBreak = ui::LineBreakMode::ByTruncatingTail;
    box.maxLines = 1;
    box.centreVertically = true;
    ui::draw::text(cr, ui::AttributedString(actions[i].title), style, box);
    ui::draw::TextBox line;
    line.wrap = false;
    const double width = ui::draw::measure(ui::AttributedString(actions[i].title), style, line).width;
    // A title counts as cut when its one-line width passes the cell less 8 points a side, with 0.5
    // to spare. In a 135-point row cell that is above 119.5.
    shown("button", actions[i].title, style, cell, width > cell.width() - 2 * 8 + 0.5);
  }
}

// The system's share sheet, drawn by the system rather than by the app's views: a panel at the
// bottom naming what is shared, with its close button.
void shareSheet(cairo_t* cr, const std::vector<std::string>& texts, ui::Size screen, std::vector<SnapItem>* items) {
  const auto shown = [items](const std::string& outlet, const std::string& text, const ui::TextAttributes& style,
                             const ui::Rect& frame, bool cut = false) {
    if (items && !text.empty()) items->push_back(drawnText("share sheet", outlet, text, style, frame, cut));
  };
  // The panel reaches 20 points below the screen, so only its top corners show rounded.
  const double height = 300;
  const ui::Rect panel(0, screen.height - height, screen.width, height + 20);
  ui::draw::roundedRect(cr, panel, 12);
  ui::draw::setColor(cr, ui::Color(0.95, 0.95, 0.97, 1));
  cairo_fill(cr);
  ui::TextAttributes titleStyle = alertTitleStyle(), itemStyle, closeStyle;
  itemStyle.font = ui::Font::systemFont(15);
  itemStyle.foregroundColor = ui::Color::label();
  closeStyle.font = ui::Font::systemFont(17, ui::Font::Weight::Semibold);
  closeStyle.foregroundColor = ui::Color::systemBlue();
  ui::draw::TextBox box;
  box.alignment = ui::TextAlignment::Center;
  box.maxLines = 1;
  box.rect = ui::Rect(20, panel.minY() + 16, screen.width - 40, 24);
  ui::draw::text(cr, ui::AttributedString("Share"), titleStyle, box);
  shown("title", "Share", titleStyle, box.rect);
  box.alignment = ui::TextAlignment::Left;
  box.maxLines = 2;
  double y = panel.minY() + 56;
  for (const auto& text : texts) {
    // Rows are 48 apart from 56 below the panel's top and stop above the close button. On an
    // 844-point screen rows start at 600, 648 and 696; 744 passes 714, so three are drawn.
    if (y > screen.height - 130) break;
    box.rect = ui::Rect(20, y, screen.width - 40, 40);
    ui::draw::text(cr, ui::AttributedString(text), itemStyle, box);
    ui::draw::TextBox whole = box;
    whole.maxLines = 0;
    // Cut means the text needs more than the 40-point box when its line count is not capped.
    shown("item", text, itemStyle, box.rect,
          ui::draw::measure(ui::AttributedString(text), itemStyle, whole).height > box.rect.height() + 0.5);
    y += 48;
  }
  // Close button, 50 points tall, 90 points above the screen's bottom.
  const ui::Rect close(20, screen.height - 34 - 56, screen.width - 40, 50);
  ui::draw::roundedRect(cr, close, 12);
  ui::draw::setColor(cr, ui::Color::white());
  cairo_fill(cr);
  box.rect = close;
  box.alignment = ui::TextAlignment::Center;
  box.maxLines = 1;
  box.centreVertically = true;
  ui::draw::text(cr, ui::AttributedString("Close"), closeStyle, box);
  shown("close", "Close", closeStyle, close);
}

// Where the alert panels drawn during a picture list their texts (nothing: not listed).
std::vector<SnapItem>*& alertTexts() {
  // Null except while drawScreen paints the window's views, so the alert painter lists texts only
  // during a picture that asked for them.
  static std::vector<SnapItem>* items = nullptr;
  return items;
}

// The view drawing dims the screen under an app's alert at the alert's place among the screens,
// so a screen presented over the alert covers both; the panel is the system's, drawn here.
void installAlertPanels() {
  // The function-local static runs the lambda once, so the painter is registered a single time
  // however often pictures are drawn.
  static const bool kInstalled = [] {
    ui::setAlertPainter([](cairo_t* cr, ui::AlertController& a, ui::Size screen) {
      std::vector<AlertButton> buttons;
      for (const auto& action : a.actions())
        buttons.push_back({action->title(), action->style() == ui::AlertAction::Style::Destructive});
      alertPanel(cr, a.title().value_or(""), a.message(), buttons, screen, alertTexts());
    });
    return true;
  }();
  (void)kInstalled;
}

// The alert only when it is the topmost visible layer; a screen presented over it yields null.
std::shared_ptr<ui::AlertController> topAlert(const std::shared_ptr<ui::Window>& window) {
  const auto layers = visibleLayers(window);
  return layers.empty() ? nullptr : std::dynamic_pointer_cast<ui::AlertController>(layers.back().controller);
}

// One kept surface a scale (the window draws at 2, `snap` at the screen's own).
struct Canvas {
  // Owned by the canvas and destroyed with it or when the size changes.
  cairo_surface_t* surface = nullptr;
  // Describes the surface's bytes; drawScreen returns a reference to it.
  ScreenPixels pixels;
  ~Canvas() {
    if (surface) cairo_surface_destroy(surface);
  }
};

// One canvas per scale, remade only when the pixel size changes. The 1e-9 keeps a product such as
// 390 × 3 from rounding up a pixel; 390 × 844 at 3 gives 1170 × 2532. The surface is at least 1 ×
// 1, while the recorded size keeps the computed values.
Canvas& canvasFor(double scale, ui::Size size) {
  static std::map<double, Canvas> canvases;
  Canvas& c = canvases[scale];
  const int w = static_cast<int>(std::ceil(size.width * scale - 1e-9));
  const int h = static_cast<int>(std::ceil(size.height * scale - 1e-9));
  if (!c.surface || c.pixels.width != w || c.pixels.height != h) {
    if (c.surface) cairo_surface_destroy(c.surface);
    c.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, w), std::max(1, h));
    c.pixels = {cairo_image_surface_get_data(c.surface), w, h, cairo_image_surface_get_stride(c.surface), scale};
  }
  return c;
}

}  // namespace

// A scale other than 2 or 3 (snapCommand passes 0) becomes the screen's own. The returned pixels
// stay valid until the next picture at the same scale redraws the canvas.
const ScreenPixels& drawScreen(double scale, std::vector<SnapItem>* items) {
  installMediaPictures();
  auto& screen = ui::Screen::main();
  if (scale != 2 && scale != 3) scale = screen.scale();
  const ui::Size size = screen.bounds().size;
  Canvas& canvas = canvasFor(scale, size);
  cairo_t* cr = cairo_create(canvas.surface);
  // From here on drawing is in points, the same units as the views and the alert layout.
  cairo_scale(cr, scale, scale);
  // The last frame is painted over whole; a background with alpha lies over black, as on the glass.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  ui::draw::setColor(cr, ui::Color::systemBackground());
  cairo_paint(cr);
  if (auto window = displayedWindow()) {
    installAlertPanels();
    // Items are handed to the painter only for this paint and cleared right after.
    alertTexts() = items;
    ui::paintView(*window, cr, false);
    alertTexts() = nullptr;
    const auto layers = visibleLayers(window);
    // The share sheet is drawn over the views, and only when the activity controller is the top
    // layer.
    if (!layers.empty())
      if (auto share = std::dynamic_pointer_cast<ui::ActivityViewController>(layers.back().controller))
        shareSheet(cr, share->itemTexts(), size, items);
  }
  // A permission question covers everything until it is answered.
  if (auto question = PromptBoard::shared().permissionAsked()) {
    // The board's line starts with the permission's name ("notifications — ...").
    const std::string dash = " \u2014 ";
    // For "notifications — Allow …?" the panel shows the text after the dash; a line without the
    // dash is shown whole.
    const auto at = question->find(dash);
    cairo_rectangle(cr, 0, 0, size.width, size.height);
    ui::draw::setColor(cr, ui::Color(0, 0, 0, ui::kAlertDimming));
    cairo_fill(cr);
    // Two actions, so both buttons share one row, Don't Allow on the left.
    alertPanel(cr, at == std::string::npos ? *question : question->substr(at + dash.size()), std::nullopt,
               {{"Don\u2019t Allow"}, {"Allow"}}, size, items);
  }
  cairo_destroy(cr);
  // Flushed so the pixel data read afterwards holds everything drawn.
  cairo_surface_flush(canvas.surface);
  return canvas.pixels;
}

// Converts the canvas to an RGBA image. Each RGB24 pixel is read as a 32-bit word: bits 16–23 are
// red, 8–15 green and 0–7 blue. Alpha is set to 255 because that format leaves the top byte
// unused.
ui::ImagePtr snapScreen(double scale, std::vector<SnapItem>* items) {
  const ScreenPixels& shown = drawScreen(scale, items);
  ui::PixelBuffer px(shown.width, shown.height);
  for (int y = 0; y < shown.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(shown.data + static_cast<size_t>(y) * shown.stride);
    uint8_t* out = px.at(0, y);
    for (int x = 0; x < shown.width; ++x, out += 4) {
      out[0] = static_cast<uint8_t>(row[x] >> 16);
      out[1] = static_cast<uint8_t>(row[x] >> 8);
      out[2] = static_cast<uint8_t>(row[x]);
      out[3] = 255;
    }
  }
  return ui::Image::withPixels(std::move(px), shown.scale);
}

std::shared_ptr<ui::AlertController> alertShown() { return topAlert(displayedWindow()); }

// Lays the alert out again at the current screen size, so its button rects match the drawn cells;
// returns the title of the button containing the point. The permission panel is not an app alert
// and never matches.
std::optional<std::string> alertActionAt(ui::Point at) {
  auto a = alertShown();
  if (!a) return std::nullopt;
  const auto l = layoutAlert(a->title().value_or(""), a->message(), a->actions().size(),
                             ui::Screen::main().bounds().size);
  for (size_t i = 0; i < l.buttons.size(); ++i)
    if (l.buttons[i].contains(at)) return a->actions()[i]->title();
  return std::nullopt;
}

// Lists what is still moving, such as "2 animations, a list scrolling"; an empty string means
// nothing is.
std::string screenMotion() {
  size_t transitions = 0, scrolling = 0, fading = 0;
  // Many views share one controller, so the set makes each controller count once.
  std::set<const ui::ViewController*> moving;
  if (auto window = displayedWindow()) {
    ui::walkViews(window, [&](ui::View& v, int) {
      // A screen's view stays on the window until its transition has ended. A dismissal that
      // starts while the screen still comes in outlasts its appearance calls (the presentation's
      // end already says it has gone), so being presented or dismissed counts too.
      if (auto owner = std::dynamic_pointer_cast<ui::ViewController>(v.owningController())) {
        const auto state = owner->appearanceState();
        if ((state == ui::ViewController::AppearanceState::Appearing ||
             state == ui::ViewController::AppearanceState::Disappearing || owner->isBeingPresented() ||
             owner->isBeingDismissed()) &&
            moving.insert(owner.get()).second)
          ++transitions;
      }
      if (auto* scroll = dynamic_cast<ui::ScrollView*>(&v); scroll && (scroll->isDecelerating() || scroll->isDragging()))
        ++scrolling;
      // Counted per view, so one view with a running layer transition adds one.
      if (v.layer()->hasTransitionRunning()) ++fading;
      return true;
    });
  }
  std::string out;
  // One item reads "a list scrolling", several read "3 lists scrolling"; zero adds nothing.
  const auto add = [&out](size_t n, const char* one, const char* many) {
    if (n == 0) return;
    out += (out.empty() ? "" : ", ") + (n == 1 ? std::string(one) : std::to_string(n) + " " + many);
  };
  add(ui::animation::endingCount(), "an animation", "animations");
  add(transitions, "a screen in transition", "screens in transition");
  add(scrolling, "a list scrolling", "lists scrolling");
  add(fading, "a layer transition", "layer transitions");
  return out;
}

// Walks the displayed window depth first, skipping hidden or nearly transparent subtrees. An open
// web view is asked for a fresh snapshot, and its subviews are not searched.
PagePicturesRequest PagePicturesRequest::forVisiblePages() {
  PagePicturesRequest request;
  std::vector<std::shared_ptr<ui::View>> pending;
  if (auto window = displayedWindow()) pending.push_back(window);
  while (!pending.empty()) {
    auto view = pending.back();
    pending.pop_back();
    if (view->isHidden() || view->alpha() < 0.01) continue;
    if (auto* page = dynamic_cast<web::WebView*>(view.get()); page && !page->isClosed()) {
      request.asked_.push_back(view);
      page->refreshSnapshot();
      continue;
    }
    for (const auto& sub : view->subviews()) pending.push_back(sub);
  }
  return request;
}

// True when each asked page has gone, closed or has no snapshot pending; a request that asked
// nothing has arrived at once.
bool PagePicturesRequest::arrived() const {
  return std::all_of(asked_.begin(), asked_.end(), [](const std::weak_ptr<ui::View>& asked) {
    auto view = asked.lock();
    auto* page = dynamic_cast<web::WebView*>(view.get());
    return !page || page->isClosed() || !page->isSnapshotPending();
  });
}

// Uses the given name, else the first free "snap-N.png". The static counter keeps rising across
// calls, so if snap-1.png exists the next try is snap-2.png.
std::string snapCommand(const std::vector<std::string>& args) {
  std::string file;
  if (!args.empty() && !args[0].empty()) {
    file = args[0];
  } else {
    static int count = 0;
    do file = "snap-" + std::to_string(++count) + ".png";
    while (std::filesystem::exists(file));
  }
  // Starts from the views' texts; drawScreen appends the texts the picture draws itself.
  std::vector<SnapItem> items = visibleSnapItems();
  auto image = snapScreen(0, &items);
  auto png = image ? image->pngData() : std::nullopt;
  if (!png) return "error: the screen could not be drawn";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  out.close();
  // Checked after close, so a failure while flushing the data is also reported.
  if (!out) return "error: cannot write '" + file + "'";
  // What the picture shows, beside it, for checks by machine.
  std::ofstream sidecar(file + ".json", std::ios::trunc);
  // The sidecar shares the picture's name plus ".json" and gets the image's scale, so checks can
  // map the items' frames onto pixels.
  sidecar << snapItemsJson(items, image->scale());
  sidecar.close();
  if (!sidecar) return "error: cannot write '" + file + ".json'";
  const auto& px = image->pixels();
  // For example "snapped snap-1.png (1170 x 2532 pixels)".
  return "snapped " + file + " (" + std::to_string(px.width) + " x " + std::to_string(px.height) + " pixels)";
}

}  // namespace device
