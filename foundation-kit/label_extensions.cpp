/*
 * Gives labels HTML content and tappable links. setHTMLText replaces the label's text with the
 * imported HTML. enableLinkDetection stores each detected link as a link attribute and attaches a
 * tap recogniser. That recogniser's handler holds the label weakly and calls openURLFromLabel.
 * openURLFromLabel lays the text out again to find the tapped character, reads that character's
 * link and presents it from the nearest screen in the responder chain.
 */
#include "foundation-kit/label_extensions.h"

#include "platform/ui/data_detector.h"
#include "platform/ui/html_importer.h"
#include "platform/ui/safari_view_controller.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/view_controller.h"

namespace lumora {

void setHTMLText(ui::Label& label, const std::string& html, std::optional<ui::Color> color) {
  auto imported = ui::HtmlImporter::import(ui::Bytes(html.begin(), html.end()));
  if (!imported) return;
  ui::MutableAttributedString text(*imported);
  if (color) text.addForegroundColor(*color, text.fullRange());
  label.setAttributedText(text);
}

void enableLinkDetection(const std::shared_ptr<ui::Label>& label) {
  if (!label || !label->text()) return;
  const std::u16string text = ui::toUtf16(*label->text());
  ui::MutableAttributedString attributed(text);
  // If no detector can be made, the label still gets the plain attributed text and the tap
  // handler.
  if (auto detector = ui::DataDetector::make(ui::DataDetector::CheckingType::Link)) {
    for (const auto& match : detector->matches(text, ui::TextRange{0, text.size()})) {
      if (match.url) attributed.addLink(ui::LinkValue(*match.url), match.range);
    }
  }
  label->setAttributedText(attributed);
  label->setUserInteractionEnabled(true);
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  // The label is held weakly because the recogniser is stored on the label, and a strong capture
  // in its own handler would keep the label alive.
  std::weak_ptr<ui::Label> weakLabel = label;
  tap->addTarget(std::weak_ptr<const void>(label), "openURLFromLabel:", [weakLabel](ui::GestureRecognizer& g) {
    if (auto l = weakLabel.lock()) openURLFromLabel(*l, g);
  });
  label->addGestureRecognizer(tap);
}

void openURLFromLabel(ui::Label& label, const ui::GestureRecognizer& recognizer) {
  const auto& attributed = label.attributedText();
  if (!attributed) return;
  // Lay the text out as the label shows it: the label's font where the text names none.
  auto storage = std::make_shared<ui::TextStorage>(*attributed);
  for (const auto& run : attributed->runs()) {
    if (!run.attributes.font) storage->addFont(label.font(), run.range);
  }
  auto container = std::make_shared<ui::TextContainer>(label.bounds().size);
  // Zero padding, together with the label's line limit and break mode, makes this layout match
  // what is drawn, so the index found is the character under the finger.
  container->lineFragmentPadding = 0;
  container->maximumNumberOfLines = label.numberOfLines();
  container->lineBreakMode = label.lineBreakMode();
  ui::LayoutManager layout;
  layout.addTextContainer(container);
  layout.setTextStorage(storage);

  const size_t index = layout.characterIndex(recognizer.location(&label));
  // A tap past the end of the text gives an index at or beyond the length and is ignored.
  if (index >= attributed->length()) return;
  const auto url = attributed->attributes(index).linkURL();
  if (!url) return;

  std::shared_ptr<ui::ViewController> screen;
  // Walks up the responder chain to the first view controller, which is the screen that presents
  // the page.
  for (auto responder = label.nextResponder(); responder; responder = responder->nextResponder()) {
    if ((screen = std::dynamic_pointer_cast<ui::ViewController>(responder))) break;
  }
  if (!screen) return;
  // The in-app page shows web pages only; other schemes are refused there and do nothing here.
  auto page = ui::SafariViewController::make(*url);
  if (!page) return;
  screen->present(page, true);
}

}  // namespace lumora
