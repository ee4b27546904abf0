/*
 * Turns HTML bytes into attributed text by parsing them with libxml2 and walking the node tree
 * depth-first. The walk passes down a set of text attributes that elements such as b, headings and
 * a refine for their children. A Builder turns text nodes into attributed runs. It collapses
 * whitespace and inserts line breaks at block elements and br.
 */
#include "platform/ui/html_importer.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <cstring>
#include <mutex>
#include <string>

#include "platform/ui/text_measurer.h"

namespace ui {
namespace {

// A run of blanks becomes one space that is written only when the next visible character arrives
// on the same line. Blanks at the start of a line or at the end of the text are dropped. For
// example, "  a \n b " gives "a b".
struct Builder {
  MutableAttributedString out;
  bool pendingSpace = false;
  bool atLineStart = true;
  TextAttributes spaceAttributes;

  void text(const std::string& s, const TextAttributes& attrs) {
    std::string run;
    for (unsigned char c : s) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        // A collapsed blank keeps the attributes of the text it came from.
        if (!pendingSpace) spaceAttributes = attrs;
        pendingSpace = true;
        continue;
      }
      // The pending space is written after the text gathered so far, so the space sits between the
      // two words.
      if (pendingSpace && !atLineStart) {
        flush(run, attrs);
        out.append(AttributedString(std::string(" "), spaceAttributes));
      }
      pendingSpace = false;
      atLineStart = false;
      run += static_cast<char>(c);
    }
    flush(run, attrs);
  }
  void flush(std::string& run, const TextAttributes& attrs) {
    if (!run.empty()) out.append(AttributedString(run, attrs));
    run.clear();
  }
  // Always appends a break, even at a line start, so two br elements leave an empty line.
  void lineBreak(const TextAttributes& attrs) {
    out.append(AttributedString("\n", attrs));
    pendingSpace = false;
    atLineStart = true;
  }
  // Only breaks when the line has text, so nested or adjacent blocks such as div then p give one
  // break.
  void blockBoundary(const TextAttributes& attrs) {
    if (!atLineStart) lineBreak(attrs);
  }
};

bool isBlock(const char* n) {
  static const char* kBlocks[] = {"p", "div", "li", "ul", "ol", "h1", "h2", "h3", "h4", "h5", "h6",
                                  "tr", "table", "blockquote", "section", "article", "header", "footer"};
  for (const char* b : kBlocks) {
    if (std::strcmp(n, b) == 0) return true;
  }
  return false;
}

double headingSize(const char* n) {
  // Matches exactly h1 to h6: h1 gives 24 points and h6 gives 8. Anything else gives 0, which the
  // caller reads as false.
  if (n[0] == 'h' && n[1] >= '1' && n[1] <= '6' && n[2] == 0) {
    static const double kSizes[] = {24, 18, 14, 12, 10, 8};
    return kSizes[n[1] - '1'];
  }
  return 0;
}

void walk(xmlNode* node, Builder& b, const TextAttributes& attrs) {
  for (xmlNode* n = node; n; n = n->next) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      if (n->content) b.text(reinterpret_cast<const char*>(n->content), attrs);
      continue;
    }
    if (n->type != XML_ELEMENT_NODE) continue;
    const char* name = reinterpret_cast<const char*>(n->name);
    // Skipped elements drop their whole subtree, including any text inside.
    if (!std::strcmp(name, "script") || !std::strcmp(name, "style") || !std::strcmp(name, "head") ||
        !std::strcmp(name, "title")) {
      continue;
    }
    if (!std::strcmp(name, "br")) {
      b.lineBreak(attrs);
      continue;
    }
    TextAttributes inner = attrs;
    // Bold keeps the size it inherits, or 12 when no font is set. A heading then replaces the font
    // with its own size.
    const double size = inner.font ? inner.font->pointSize() : 12;
    if (!std::strcmp(name, "b") || !std::strcmp(name, "strong")) inner.font = Font::boldSystemFont(size);
    if (double h = headingSize(name)) inner.font = Font::boldSystemFont(h);
    if (!std::strcmp(name, "a")) {
      if (xmlChar* href = xmlGetProp(n, reinterpret_cast<const xmlChar*>("href"))) {
        const std::string target(reinterpret_cast<const char*>(href));
        xmlFree(href);
        if (auto url = foundation::URL::fromString(target)) {
          inner.link = LinkValue(*url);
        } else {
          // An href that does not parse as a URL is still kept as a link with the raw string.
          inner.link = LinkValue(target);
        }
      }
    }
    const bool block = isBlock(name);
    // Breaks use the outer attributes, so a link or bold font does not spread onto the newline.
    if (block) b.blockBoundary(attrs);
    walk(n->children, b, inner);
    if (block) b.blockBoundary(attrs);
  }
}

}  // namespace

std::optional<AttributedString> HtmlImporter::import(const Bytes& html, core::Error* error) {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  auto fail = [&] {
    if (error) *error = core::Error{"NSCocoaErrorDomain", 259, "The file couldn’t be opened because it isn’t in the correct format."};
    return std::nullopt;
  };
  // Input that is empty or larger than 64 × 2^20 bytes is rejected before parsing.
  if (html.empty() || html.size() > (64u << 20)) return fail();
  // NONET stops network fetches. NOERROR and NOWARNING silence the parser's reports. NOIMPLIED
  // stops it adding html and body elements that the source lacks.
  const int options = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NOIMPLIED;
  htmlDocPtr doc = htmlReadMemory(reinterpret_cast<const char*>(html.data()), static_cast<int>(html.size()),
                                  nullptr, "UTF-8", options);
  if (!doc) return fail();
  Builder b;
  TextAttributes base;
  base.font = TextMeasurer::defaultFont();
  base.foregroundColor = Color::black();
  // Walks from the document's first child, and only when a root element exists.
  walk(xmlDocGetRootElement(doc) ? doc->children : nullptr, b, base);
  xmlFreeDoc(doc);
  return AttributedString(b.out);
}

}  // namespace ui
